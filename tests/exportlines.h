#pragma once
// The lines of an exported list, as a reader of the file sees them: byte-order mark dropped, lines
// split at CR LF.
#include <QFile>
#include <QString>
#include <QStringList>

inline QStringList exportedLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    return QString::fromUtf8(bytes).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}
