#include "actions/filedrop.h"
#include "platform/desktoppaths.h"

#include <QFile>
#include <QtEndian>

namespace {

// The filled slots as a reader of the block sees them: up to the first empty entry.
QStringList readableEntries(const FileDropTable &table)
{
    QStringList entries;
    for (const QString &slot : table) {
        if (slot.isEmpty())
            break;
        entries.append(slot);
    }
    return entries;
}

void putUint32(char *at, quint32 value)
{
    qToLittleEndian(value, at);
}

} // namespace

FileDropTable makeFileDropTable(const QStringList &paths)
{
    FileDropTable table = paths;
    while (table.size() < kFileDropSlots)
        table.append(QString());
    return table;
}

QString MakeFileDropList(const FileDropTable &table)
{
    qsizetype length = 1;
    for (const QString &slot : table)
        length += slot.size() + 1;
    QString list;
    list.reserve(length);
    for (const QString &slot : table) {
        list.append(slot);
        list.append(QChar(0));
    }
    list.append(QChar(0));
    return list;
}

QByteArray makeFileDropBlock(const QString &fileList)
{
    const qsizetype textBytes = 2 * fileList.size();
    QByteArray block(kFileDropHeaderSize + textBytes, '\0');
    char *data = block.data();
    putUint32(data + 0, kFileDropHeaderSize); // offset of the file list
    // offsets 4..15: drop point x, y and the non-client flag stay 0
    putUint32(data + 16, 0xFFFFFFFFu); // the list is UTF-16
    char *text = data + kFileDropHeaderSize;
    for (qsizetype i = 0; i < fileList.size(); ++i)
        qToLittleEndian(fileList.at(i).unicode(), text + 2 * i);
    return block;
}

namespace {

// The file URLs of the readable entries, made once for both URL formats; from the paths' bytes where
// they are given.
QList<QByteArray> fileUrls(const FileDropTable &table, const QList<QByteArray> &pathBytes)
{
    QList<QByteArray> urls;
    const QStringList entries = readableEntries(table);
    for (qsizetype i = 0; i < entries.size(); ++i)
        urls.append(platform::fileUrl(i < pathBytes.size() ? pathBytes.at(i) : QFile::encodeName(entries.at(i))));
    return urls;
}

QByteArray uriListOf(const QList<QByteArray> &urls)
{
    QByteArray list;
    for (const QByteArray &url : urls)
        list += url + "\r\n";
    return list;
}

QByteArray gnomeCopiedFilesOf(const QList<QByteArray> &urls)
{
    QByteArray list("copy");
    for (const QByteArray &url : urls)
        list += '\n' + url;
    return list;
}

} // namespace

QByteArray makeUriList(const FileDropTable &table, const QList<QByteArray> &pathBytes)
{
    return uriListOf(fileUrls(table, pathBytes));
}

QByteArray makeGnomeCopiedFiles(const FileDropTable &table, const QList<QByteArray> &pathBytes)
{
    return gnomeCopiedFilesOf(fileUrls(table, pathBytes));
}

ClipboardFormats fileDropFormats(const FileDropTable &table, const QList<QByteArray> &pathBytes)
{
    const QList<QByteArray> urls = fileUrls(table, pathBytes);
    return {{kFileDropMime, makeFileDropBlock(MakeFileDropList(table))},
            {kUriListMime, uriListOf(urls)},
            {kGnomeCopiedFilesMime, gnomeCopiedFilesOf(urls)}};
}
