/*
 * Builds the opening and closing tags from the tag name and cuts out whatever lies between them
 * when they frame the line exactly.
 */
#include "online/extracttag.h"
#include "common/asciicase.h"

QString ExtractTag(const QString &line, const QString &tag)
{
    if (line.isEmpty() || tag.isEmpty())
        return QString();
    // Only the tag is lower-cased: "<A>x</A>" with tag "a" gives empty.
    const QString name = asciiLower(tag);
    const QString open = QLatin1Char('<') + name + QLatin1Char('>');
    const QString close = QStringLiteral("</") + name + QLatin1Char('>');
    // "<a></a>" must not match on a line shorter than both tags together.
    if (line.size() < open.size() + close.size())
        return QString();
    if (!line.startsWith(open, Qt::CaseSensitive) || !line.endsWith(close, Qt::CaseSensitive))
        return QString();
    return line.mid(open.size(), line.size() - open.size() - close.size());
}
