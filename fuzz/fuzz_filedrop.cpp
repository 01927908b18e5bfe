// The file-drop block and the URL lists built for copied files, from arbitrary path bytes (one path a
// line of the input, made absolute; names need not be valid UTF-8). A reader of the block must find
// the paths in order, and a reader of text/uri-list or x-special/gnome-copied-files must find the
// very bytes of each path again after percent-decoding, so a paste reaches the same files.
#include "actions/filedrop.h"
#include "fuzzfiles.h"

#include <QtEndian>

namespace {

QList<QByteArray> pathsOf(const QByteArray &input)
{
    QList<QByteArray> paths;
    for (QByteArray line : input.split('\n')) {
        line.replace('\0', "");
        if (!line.startsWith('/'))
            line.prepend('/');
        paths.append(line);
    }
    return paths;
}

// The entries of a block up to the first empty one, as a reader of the layout finds them.
QStringList readBlock(const QByteArray &block)
{
    FUZZ_CHECK(block.size() >= kFileDropHeaderSize && block.size() % 2 == 0);
    FUZZ_CHECK(qFromLittleEndian<quint32>(block.constData()) == quint32(kFileDropHeaderSize));
    FUZZ_CHECK(qFromLittleEndian<quint32>(block.constData() + 16) == 0xFFFFFFFFu);
    QStringList entries;
    QString entry;
    for (qsizetype at = kFileDropHeaderSize; at + 1 < block.size(); at += 2) {
        const char16_t unit = qFromLittleEndian<char16_t>(block.constData() + at);
        if (unit != 0) {
            entry.append(QChar(unit));
            continue;
        }
        if (entry.isEmpty())
            return entries;
        entries.append(entry);
        entry.clear();
    }
    FUZZ_CHECK(false); // the closing NUL is missing
    return entries;
}

void checkUrl(const QByteArray &url, const QByteArray &path)
{
    FUZZ_CHECK(url.startsWith("file:///"));
    FUZZ_CHECK(!url.contains('\r') && !url.contains('\n'));
    // Leading slashes beyond the first name the same file; the URL keeps one.
    QByteArray local = path;
    while (local.startsWith("//"))
        local.remove(0, 1);
    FUZZ_CHECK(QByteArray::fromPercentEncoding(url.mid(7)) == local);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<QByteArray> paths = pathsOf(inputBytes(data, size));
    QStringList names;
    for (const QByteArray &path : paths)
        names.append(QFile::decodeName(path));

    const FileDropTable table = makeFileDropTable(names);
    FUZZ_CHECK(table.size() == std::max(kFileDropSlots, names.size()));
    FUZZ_CHECK(readBlock(makeFileDropBlock(MakeFileDropList(table))) == names);

    const QList<QByteArray> uris = makeUriList(table, paths).split('\n');
    FUZZ_CHECK(uris.size() == paths.size() + 1 && uris.last().isEmpty());
    for (qsizetype i = 0; i < paths.size(); ++i) {
        FUZZ_CHECK(uris[i].endsWith('\r'));
        checkUrl(uris[i].chopped(1), paths[i]);
    }
    const QList<QByteArray> copied = makeGnomeCopiedFiles(table, paths).split('\n');
    FUZZ_CHECK(copied.size() == paths.size() + 1 && copied.first() == "copy");
    for (qsizetype i = 0; i < paths.size(); ++i)
        FUZZ_CHECK(copied[i + 1] == uris[i].chopped(1));
    return 0;
}
