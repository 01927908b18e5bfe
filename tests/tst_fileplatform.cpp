// The platform steps of the file actions on real files: rename without replacing, delete of one
// file only, the trash (where the file and its .trashinfo land) and the folder of a path. Showing a
// file in the file manager: tst_desktophandoff.
#include "testenv.h"
#include "testfiles.h"

#include "platform/desktoppaths.h"
#include "platform/fileops.h"
#include "platform/trash.h"
#include "platform/userfolders.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// m_dir is shared by the tests below, so each test writes under its own subfolder name ("exist",
// "to trash", "t1", "t2", "keep me") to keep them from meeting.
class TestFilePlatform : public QObject {
    Q_OBJECT
private slots:
    void existence();
    void startFolder_data();
    void startFolder();
    void rename_data();
    void rename();
    void deleteOneFileOnly();
    void trashLandsInHomeTrash();
    void trashKeepsBothOfTwoEqualNames();
    void trashRefusesFoldersAndBareNames();
    void containingFolder_data();
    void containingFolder();

private:
    QTemporaryDir m_dir;
};

// One real file and its folder, each checked with both predicates, so neither answers true for the
// other kind; a missing path and an empty string must both give false.
void TestFilePlatform::existence()
{
    const QString file = m_dir.filePath(QStringLiteral("exist/file.txt"));
    writeFile(file, "x");
    const QString folder = m_dir.filePath(QStringLiteral("exist"));
    QVERIFY(platform::isExistingFile(file));
    QVERIFY(!platform::isExistingFolder(file));
    QVERIFY(platform::isExistingFolder(folder));
    QVERIFY(!platform::isExistingFile(folder));
    QVERIFY(!platform::isExistingFile(file + QStringLiteral(".gone")));
    QVERIFY(!platform::isExistingFile(QString()));
}

// A search starts in the desktop folder where there is one, otherwise in the home folder.
void TestFilePlatform::startFolder_data()
{
    // Each row decides what stands at the desktop path before the lookup: a folder, a plain file,
    // or nothing, so only a real folder counts as the desktop.
    QTest::addColumn<QString>("desktopIs"); // "folder", "file" or "missing"
    QTest::addColumn<bool>("startsOnDesktop");
    QTest::newRow("desktop folder") << "folder" << true;
    QTest::newRow("no desktop folder") << "missing" << false;
    QTest::newRow("a file named like the desktop") << "file" << false;
}

void TestFilePlatform::startFolder()
{
    QFETCH(QString, desktopIs);
    QFETCH(bool, startsOnDesktop);
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // These checks make sure the removals below only ever touch a path inside the test's home and
    // never the home itself.
    QVERIFY(!desktop.isEmpty());
    QVERIFY(desktop != QDir::homePath());
    QVERIFY(desktop.startsWith(QDir::homePath())); // inside the test's own home
    // Both removals are needed because an earlier row may have left a folder or a plain file at
    // this path.
    QDir(desktop).removeRecursively();
    QFile::remove(desktop);
    if (desktopIs == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(desktop));
    else if (desktopIs == QLatin1String("file"))
        writeFile(desktop, "x");
    QCOMPARE(platform::desktopFolder(), startsOnDesktop ? desktop : QDir::homePath());
    // Cleaned up again so the next row and later tests start with no desktop entry.
    QDir(desktop).removeRecursively();
    QFile::remove(desktop);
}

void TestFilePlatform::rename_data()
{
    // Each file is written with its own relative name as content, so a moved file can be
    // recognised: after "new name", b.txt must read "a.txt".
    QTest::addColumn<QStringList>("existing"); // files made first, relative to a fresh folder
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("renamed");
    QTest::newRow("new name") << QStringList{"a.txt"} << "a.txt"
                              << "b.txt" << true;
    // Both names exist, so the rename must refuse instead of overwriting b.txt, which still reads
    // "b.txt" afterwards.
    QTest::newRow("name taken") << QStringList{"a.txt", "b.txt"} << "a.txt"
                                << "b.txt" << false;
    QTest::newRow("same name") << QStringList{"a.txt"} << "a.txt"
                               << "a.txt" << false;
    QTest::newRow("old file gone") << QStringList{} << "a.txt"
                                   << "b.txt" << false;
    QTest::newRow("into a subfolder") << QStringList{"a.txt", "sub/x"} << "a.txt"
                                      << "sub/a.txt" << true;
    QTest::newRow("subfolder missing") << QStringList{"a.txt"} << "a.txt"
                                       << "sub/a.txt" << false;
    // The "d/x" entry is there to make "d" a folder holding one file.
    QTest::newRow("old is a folder") << QStringList{"d/x"} << "d"
                                     << "e" << false;
    QTest::newRow("onto a folder") << QStringList{"a.txt", "d/x"} << "a.txt"
                                   << "d" << false;
    // The target becomes the fresh folder's own path with a trailing slash, which is a folder and
    // not a new file name.
    QTest::newRow("empty new name") << QStringList{"a.txt"} << "a.txt"
                                    << "" << false;
}

void TestFilePlatform::rename()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(bool, renamed);
    QTemporaryDir dir;
    for (const QString &name : existing)
        writeFile(dir.filePath(name), name.toUtf8());
    // Paths are joined by hand here so that an empty `to` gives the folder path with its slash,
    // rather than being normalised away.
    const QString folder = dir.path() + QLatin1Char('/');
    QCOMPARE(platform::renameNoReplace(folder + from, folder + to), renamed);
    if (renamed) {
        QVERIFY(!QFileInfo::exists(folder + from));
        QCOMPARE(readAll(folder + to), from.toUtf8());
    } else {
        for (const QString &name : existing) // every file keeps its content and place
            QCOMPARE(readAll(dir.filePath(name)), name.toUtf8());
    }
}

void TestFilePlatform::deleteOneFileOnly()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("a.txt"));
    const QString target = dir.filePath(QStringLiteral("target.txt"));
    const QString link = dir.filePath(QStringLiteral("link.txt"));
    const QString folder = dir.filePath(QStringLiteral("empty"));
    writeFile(file, "a");
    writeFile(target, "t");
    // A symbolic link to a second file, to show that deleting the link leaves the file it points
    // to alone.
    QVERIFY(QFile::link(target, link));
    QVERIFY(QDir().mkdir(folder));

    QVERIFY(platform::deleteFileOnly(file));
    QVERIFY(!QFileInfo::exists(file));
    QVERIFY(platform::deleteFileOnly(link));
    // isSymLink is checked instead of exists, because exists follows the link and would report the
    // still-present target.
    QVERIFY(!QFileInfo(link).isSymLink());
    QCOMPARE(readAll(target), QByteArray("t")); // the link goes, its target stays
    QVERIFY(!platform::deleteFileOnly(folder));
    QVERIFY(QFileInfo(folder).isDir());
    // The file was already deleted above, so a second delete of the same path must report failure.
    QVERIFY(!platform::deleteFileOnly(file));
}

void TestFilePlatform::trashLandsInHomeTrash()
{
    // The private home has no ~/.local/share yet: the trash must still land there, not in the
    // working folder.
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    QVERIFY(!dataHome.isEmpty());
    // The data folder must not exist yet, so this shows the trash path is derived from the
    // variable, not found on disk.
    QVERIFY(!QFileInfo::exists(dataHome));
    QCOMPARE(platform::homeTrashFolder(), dataHome + QStringLiteral("/Trash"));

    // Accented letters, a space and a '#' make the name need percent-encoding in the .trashinfo
    // Path line.
    const QString file = m_dir.filePath(QStringLiteral("to trash/r\u00e9sum\u00e9 #1.txt"));
    writeFile(file, "content");
    QString trashedAs;
    QVERIFY(platform::moveToTrash(file, &trashedAs));
    QVERIFY(!QFileInfo::exists(file));
    const QString trash = dataHome + QStringLiteral("/Trash");
    QCOMPARE(trashedAs, trash + QStringLiteral("/files/r\u00e9sum\u00e9 #1.txt"));
    QCOMPARE(readAll(trashedAs), QByteArray("content"));

    const QByteArray info = readAll(trash + QStringLiteral("/info/r\u00e9sum\u00e9 #1.txt.trashinfo"));
    const QList<QByteArray> lines = info.split('\n');
    QCOMPARE(lines.value(0), QByteArray("[Trash Info]"));
    // The Path line holds the file name's local 8-bit bytes, percent-encoded with '/' left as it
    // is.
    QCOMPARE(lines.value(1), "Path=" + QFile::encodeName(file).toPercentEncoding("/"));
    // In UTF-8, 'é' is the two bytes C3 A9, and space and '#' encode as %20 and %23, so "résumé
    // #1.txt" becomes "r%C3%A9sum%C3%A9%20%231.txt".
    QVERIFY(lines.value(1).contains("r%C3%A9sum%C3%A9%20%231.txt"));
    // The deletion time is local time in the form 2024-01-31T13:05:09, with no zone and no
    // fractions of a second.
    QVERIFY(QRegularExpression(QStringLiteral("^DeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d$"))
                .match(QString::fromLatin1(lines.value(2)))
                .hasMatch());
    // No files or info folder may appear in the working folder, which would happen if the trash
    // path were taken as relative.
    QVERIFY(!QFileInfo::exists(QDir::currentPath() + QStringLiteral("/files")));
    QVERIFY(!QFileInfo::exists(QDir::currentPath() + QStringLiteral("/info")));
    // The trash folder must not be readable by group or others.
    QCOMPARE(QFileInfo(trash).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
             QFileDevice::Permissions());
}

void TestFilePlatform::trashKeepsBothOfTwoEqualNames()
{
    const QString one = m_dir.filePath(QStringLiteral("t1/same.txt"));
    const QString two = m_dir.filePath(QStringLiteral("t2/same.txt"));
    writeFile(one, "1");
    writeFile(two, "2");
    QString first, second;
    QVERIFY(platform::moveToTrash(one, &first));
    QVERIFY(platform::moveToTrash(two, &second));
    // Both originals are named same.txt, so the second must be stored under a different name
    // rather than replacing the first.
    QVERIFY(first != second);
    QCOMPARE(readAll(first), QByteArray("1"));
    QCOMPARE(readAll(second), QByteArray("2"));
    const QString infoOfSecond = platform::homeTrashFolder() + QStringLiteral("/info/") + QFileInfo(second).fileName()
                                 + QStringLiteral(".trashinfo");
    // The info file is named after the name the file was stored under, and the trailing '\n' makes
    // the Path match the whole original path, not a prefix of it.
    QVERIFY(readAll(infoOfSecond).contains("Path=" + QFile::encodeName(two).toPercentEncoding("/") + '\n'));
}

void TestFilePlatform::trashRefusesFoldersAndBareNames()
{
    const QString folder = m_dir.filePath(QStringLiteral("keep me"));
    QVERIFY(QDir().mkpath(folder));
    // A folder is refused and must still be in place afterwards.
    QVERIFY(!platform::moveToTrash(folder));
    QVERIFY(QFileInfo(folder).isDir());
    // A bare name is never resolved against the working folder.
    writeFile(QDir::current().filePath(QStringLiteral("bare.txt")), "b");
    // bare.txt really exists in the working folder, so a refusal here shows that relative names
    // are rejected, not merely missing.
    QVERIFY(!platform::moveToTrash(QStringLiteral("bare.txt")));
    QVERIFY(QFileInfo::exists(QDir::current().filePath(QStringLiteral("bare.txt"))));
    QFile::remove(QDir::current().filePath(QStringLiteral("bare.txt")));
    // A path that never existed must also be refused.
    QVERIFY(!platform::moveToTrash(m_dir.filePath(QStringLiteral("never there.txt"))));
}

void TestFilePlatform::containingFolder_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("folder");
    // A file in the root gives "/" as its folder, not an empty string.
    QTest::newRow("in the root folder") << "/a.txt"
                                        << "/";
    QTest::newRow("deeper") << "/some folder/a b.txt"
                            << "/some folder";
    // A name without any folder part gives no folder.
    QTest::newRow("bare name") << "a.txt" << QString();
}

void TestFilePlatform::containingFolder()
{
    QFETCH(QString, path);
    QFETCH(QString, folder);
    QCOMPARE(platform::containingFolder(path), folder);
}

ORVENDALE_TEST_MAIN(TestFilePlatform)
#include "tst_fileplatform.moc"
