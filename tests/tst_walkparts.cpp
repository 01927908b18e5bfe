// The walk's reading parts: a folder read in blocks of any size gives every entry once, bytes
// intact; rows built on several threads (some waiting, as for a cold disk) come back in walk order.
#include "testenv.h"

#include "search/folderlisting.h"
#include "search/orderedrowbuilder.h"

#include <QSet>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Makes `count` empty files named by number in the folder open as fd, plus the given extra names.
QList<QByteArray> makeFiles(int fd, int count, const QList<QByteArray> &extra = {})
{
    QList<QByteArray> names = extra;
    for (int i = 0; i < count; ++i)
        names.append("file-" + QByteArray::number(i) + ".pdf");
    for (const QByteArray &name : names) {
        const int file = ::openat(fd, name.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (file >= 0)
            ::close(file);
    }
    return names;
}

int openFolder(const QString &path)
{
    return ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

} // namespace

class TestWalkParts : public QObject {
    Q_OBJECT
private slots:
    void listingGivesEveryEntryOnce_data();
    void listingGivesEveryEntryOnce();
    void listingOfRemovedFolderEnds();
    void builderKeepsWalkOrder_data();
    void builderKeepsWalkOrder();
};

void TestWalkParts::listingGivesEveryEntryOnce_data()
{
    QTest::addColumn<int>("files");
    QTest::addColumn<int>("bufferBytes");
    QTest::newRow("empty folder") << 0 << 4096;
    QTest::newRow("one file") << 1 << 4096;
    QTest::newRow("many reads of a small buffer") << 500 << 512;
    QTest::newRow("one large read") << 3000 << 256 * 1024;
}

void TestWalkParts::listingGivesEveryEntryOnce()
{
    QFETCH(int, files);
    QFETCH(int, bufferBytes);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const int fd = openFolder(dir.path());
    QVERIFY(fd >= 0);
    // A name that is not valid UTF-8, a dot file and a subfolder come back like the rest.
    QList<QByteArray> expected = makeFiles(
        fd, files, files > 0 ? QList<QByteArray>{"\xff\xfe.pdf", ".hidden"} : QList<QByteArray>{});
    QCOMPARE(::mkdirat(fd, "sub", 0700), 0);
    expected.append("sub");

    FolderListing listing{std::size_t(bufferBytes)};
    listing.start(fd);
    QSet<QByteArray> seen;
    QByteArray subType;
    const char *name = nullptr;
    unsigned char type = DT_UNKNOWN;
    while (listing.next(name, type)) {
        QVERIFY2(!seen.contains(name), name);
        seen.insert(name);
        if (QByteArray(name) == "sub")
            subType = QByteArray::number(type);
    }
    ::close(fd);
    QCOMPARE(seen, QSet<QByteArray>(expected.cbegin(), expected.cend()));
    // File systems that do not give the type say DT_UNKNOWN; the walk then asks for it.
    QVERIFY(subType == QByteArray::number(DT_DIR) || subType == QByteArray::number(DT_UNKNOWN));
    QVERIFY(!listing.next(name, type)); // stays at the end
}

void TestWalkParts::listingOfRemovedFolderEnds()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString sub = dir.filePath(QStringLiteral("gone"));
    QVERIFY(QDir().mkdir(sub));
    const int fd = openFolder(sub);
    QVERIFY(fd >= 0);
    QVERIFY(QDir().rmdir(sub));
    FolderListing listing(4096);
    listing.start(fd);
    const char *name = nullptr;
    unsigned char type = DT_UNKNOWN;
    QVERIFY(!listing.next(name, type));
    ::close(fd);
}

void TestWalkParts::builderKeepsWalkOrder_data()
{
    QTest::addColumn<int>("folders");
    QTest::addColumn<int>("filesPerFolder");
    QTest::addColumn<int>("maxHelpers");
    QTest::addColumn<bool>("waiting"); // each row waits a little, as on a disk with nothing cached
    QTest::newRow("one helper, quick") << 40 << 50 << 1 << false;
    QTest::newRow("many helpers, quick") << 40 << 50 << 8 << false;
    QTest::newRow("folders across chunk sizes, quick") << 6 << 700 << 8 << false;
    QTest::newRow("one helper, waiting") << 12 << 30 << 1 << true;
    QTest::newRow("many helpers, waiting") << 40 << 30 << 8 << true;
    QTest::newRow("folders across chunk sizes, waiting") << 3 << 520 << 8 << true;
}

void TestWalkParts::builderKeepsWalkOrder()
{
    QFETCH(int, folders);
    QFETCH(int, filesPerFolder);
    QFETCH(int, maxHelpers);
    QFETCH(bool, waiting);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());

    QList<QString> expected;
    QList<ResultRow> rows;
    {
        OrderedRowBuilder builder(
            [waiting](int folderFd, const WalkFolderPath &folder, const char *name, unsigned char) {
                ResultRow row;
                row.setName(folder, name, qsizetype(std::strlen(name)));
                struct stat st { };
                row.size = ::fstatat(folderFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 ? qint64(st.st_size) : -1;
                if (waiting) // uneven waits, so that later chunks often finish first
                    std::this_thread::sleep_for(std::chrono::microseconds(20 + (std::strlen(name) * 37) % 200));
                return row;
            },
            std::size_t(maxHelpers));
        for (int f = 0; f < folders; ++f) {
            const QString folderName = QStringLiteral("folder-%1").arg(f);
            QVERIFY(QDir(dir.path()).mkdir(folderName));
            const QString folderPath = dir.filePath(folderName) + QLatin1Char('/');
            const int fd = openFolder(folderPath);
            QVERIFY(fd >= 0);
            const QList<QByteArray> names = makeFiles(fd, filesPerFolder);
            const WalkFolderPath path = makeRowFolder(folderPath, QFile::encodeName(folderPath));
            // Reading ahead (done only while the disk is the limit) never changes the rows, also for a
            // folder that is gone by then.
            builder.readAhead(path->bytes);
            builder.readAhead(path->bytes + "missing");
            for (const QByteArray &name : names) {
                builder.add(fd, path, name.constData(), DT_REG);
                expected.append(folderPath + QString::fromUtf8(name));
            }
            ::close(fd); // the builder keeps its own handle while the folder's rows wait
            builder.endFolder();
            if (f % 5 == 0)
                builder.takeFinished(rows, false);
        }
        builder.takeFinished(rows, true);
        QVERIFY(builder.helperCount() >= 1);
        QVERIFY(builder.helperCount() <= std::size_t(maxHelpers));
    }
    QCOMPARE(rows.size(), expected.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        QCOMPARE(rows[i].path(), expected[i]);
        QCOMPARE(rows[i].size, qint64(0)); // read through the folder's handle after the walk closed its own
    }
}

ORVENDALE_TEST_MAIN(TestWalkParts)
#include "tst_walkparts.moc"
