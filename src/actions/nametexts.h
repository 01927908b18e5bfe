#pragma once
#include <QString>
#include <QStringList>

// The file-name texts that "Copy to Clipboard" and "Copy to Clipboard (Include Paths)" place (the
// placing: actions/clipboard.h).

// The part after the last "/" (the whole text when it has none).
QString fileNamePart(const QString &text);
// The lines joined, each one ended by CR LF, the last one too.
QString joinCrLfLines(const QStringList &lines);
