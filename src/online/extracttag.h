#pragma once
#include <QString>

// The content of a line of the form "<tag>content</tag>", or empty. The tag is lower-cased (ASCII
// only) before the comparison, the line is compared exactly: the tags must enclose the whole line,
// nothing is trimmed and nothing is searched for inside it. Empty line or tag gives empty.
QString ExtractTag(const QString &line, const QString &tag);
