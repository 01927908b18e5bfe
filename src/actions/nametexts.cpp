/*
 * Builds the texts for copying names: the part after the last slash, and lines each ended by CR
 * LF.
 */
#include "actions/nametexts.h"

QString fileNamePart(const QString &text)
{
    // With no slash lastIndexOf gives -1, so mid(0) keeps the whole text.
    return text.mid(text.lastIndexOf(QLatin1Char('/')) + 1);
}

QString joinCrLfLines(const QStringList &lines)
{
    static const QString crLf = QStringLiteral("\r\n");
    qsizetype length = 0;
    for (const QString &line : lines)
        length += line.size() + 2;
    QString text;
    text.reserve(length);
    for (const QString &line : lines) {
        text.append(line);
        text.append(crLf);
    }
    return text;
}
