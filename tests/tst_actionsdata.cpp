// The data the file actions produce without a window: the file-drop block and its companion
// formats, the name texts, CSV quoting and the exported bytes. Placing them on the clipboard:
// tst_desktophandoff.
#include "testenv.h"
#include "bytefixtures.h"

#include "actions/filedrop.h"
#include "actions/listexport.h"
#include "actions/nametexts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Writes each UTF-16 code unit low byte first, with no closing NUL. For example, "é" (U+00E9)
// becomes E9 00.
QByteArray utf16le(const QString &text)
{
    QByteArray bytes;
    for (QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

// The 20 bytes every file-drop block starts with; the path text follows at offset 20.
QByteArray expectedHeader()
{
    return QByteArray("\x14\0\0\0", 4) + QByteArray(12, '\0') + QByteArray("\xFF\xFF\xFF\xFF", 4);
}

// A failed open returns a marker text, so it cannot match any expected content, including an empty
// one.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Lists hidden entries too, so a leftover temporary file whose name starts with a dot is still
// caught.
QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

class TestActionsData : public QObject {
    Q_OBJECT
private slots:
    void fileDropBlockForOneFile();
    void fileDropBlockForThreeFiles();
    void fileDropTableGrowsBeyondItsSlots();
    void fileDropClipboardFormats();
    void emptySlotEndsTheUrlLists();
    void urlListNamesTheSameFile_data();
    void urlListNamesTheSameFile();
    void nameTexts_data();
    void nameTexts();
    void csvQuote_data();
    void csvQuote();
    void exportBytes_data();
    void exportBytes();
    void exportReplacesWholeFile();
    void exportErrors_data();
    void exportErrors();
    void exportThroughLink_data();
    void exportThroughLink();
    void exportInPlaceWhenFolderTakesNoNewFile();
};

void TestActionsData::fileDropBlockForOneFile()
{
    const QString list = MakeFileDropList(makeFileDropTable({QStringLiteral("/a.txt")}));
    // "/a.txt" and its NUL make 7 characters, then 999 empty slots, then the closing NUL: 1007 in
    // all.
    QCOMPARE(list.size(), 7 + 999 + 1);
    const QByteArray block = makeFileDropBlock(list);
    // The block is the 20-byte header plus 2 bytes per character: 20 + 2*1007 = 2034.
    QCOMPARE(block.size(), 2034);
    // The path literal is 12 bytes with no NUL. The 1001 zero characters that follow are the
    // path's NUL, the 999 empty slots and the closing NUL.
    const QByteArray expected = expectedHeader() + QByteArray("/\0a\0.\0t\0x\0t\0", 12) + QByteArray(2 * 1001, '\0');
    QCOMPARE(block, expected);
}

void TestActionsData::fileDropBlockForThreeFiles()
{
    const QStringList paths{QStringLiteral("/docs/a.docx"), QStringLiteral("/b c/d.pdf"),
                            QStringLiteral("/x/\u00e9t\u00e9.txt")};
    const QString list = MakeFileDropList(makeFileDropTable(paths));
    // Path lengths plus NULs: 12+1, 10+1 and 10+1. Then 997 empty slots and the closing NUL
    // follow. In both this test and the one above, used and empty slots add up to 1000.
    QCOMPARE(list.size(), 13 + 11 + 11 + 997 + 1);
    const QByteArray block = makeFileDropBlock(list);
    QCOMPARE(block.size(), 20 + 2 * list.size());
    QCOMPARE(block.left(20), expectedHeader());
    QByteArray text;
    for (const QString &path : paths)
        text += utf16le(path) + QByteArray(2, '\0');
    QCOMPARE(block.mid(20, text.size()), text);
    QCOMPARE(block.mid(20 + text.size()), QByteArray(2 * 998, '\0')); // empty entry, empty slots, closing NUL
}

// 1001 paths are more than the 1000 slots. The table grows to hold exactly the paths, so no empty
// slot is left, and the list ends with the last path's NUL and the closing NUL.
void TestActionsData::fileDropTableGrowsBeyondItsSlots()
{
    QStringList paths;
    for (int i = 0; i < 1001; ++i)
        paths.append(QStringLiteral("/f%1").arg(i));
    const FileDropTable table = makeFileDropTable(paths);
    QCOMPARE(table.size(), 1001);
    const QString list = MakeFileDropList(table);
    // Split on NUL, the first 1001 parts are the paths in their given order.
    QCOMPARE(list.split(QChar(0)).mid(0, 1001), paths);
    QVERIFY(list.endsWith(QStringLiteral("/f1000") + QChar(0) + QChar(0)));
    // The URI list ends every path with CRLF, so it holds 1001 line ends.
    QCOMPARE(makeUriList(table).count("\r\n"), 1001);
}

// What a copy of the files places: the block first, then the URL lists made from the same entries.
void TestActionsData::fileDropClipboardFormats()
{
    // In both URL lists a space becomes %20 and '#' becomes %23. The URI list ends each line with
    // CRLF. The GNOME format starts with "copy" and separates lines with LF, with none after the
    // last.
    const FileDropTable table = makeFileDropTable({QStringLiteral("/a.txt"), QStringLiteral("/my docs/b#1.pdf")});
    const ClipboardFormats expected{
        {kFileDropMime, makeFileDropBlock(MakeFileDropList(table))},
        {kUriListMime, QByteArray("file:///a.txt\r\nfile:///my%20docs/b%231.pdf\r\n")},
        {kGnomeCopiedFilesMime, QByteArray("copy\nfile:///a.txt\nfile:///my%20docs/b%231.pdf")}};
    QCOMPARE(fileDropFormats(table), expected);
    // Giving the paths as raw bytes that match the texts yields the same three formats.
    const QList<QByteArray> bytes{"/a.txt", "/my docs/b#1.pdf"};
    QCOMPARE(fileDropFormats(table, bytes), expected);
}

void TestActionsData::emptySlotEndsTheUrlLists()
{
    // An empty path ends both URL lists, so "/c" after it is left out.
    const FileDropTable table = makeFileDropTable({QStringLiteral("/a"), QString(), QStringLiteral("/c")});
    QCOMPARE(makeUriList(table), QByteArray("file:///a\r\n"));
    QCOMPARE(makeGnomeCopiedFiles(table), QByteArray("copy\nfile:///a"));
}

void TestActionsData::urlListNamesTheSameFile_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("url");
    QTest::newRow("plain") << QByteArray("/a b/c#1.pdf") << QByteArray("file:///a%20b/c%231.pdf");
    // A byte that is not UTF-8 is percent-encoded as itself: FF becomes %FF.
    QTest::newRow("not UTF-8") << QByteArray("/bad\xFF.txt") << QByteArray("file:///bad%FF.txt");
    // "//srv/x" is the file /srv/x; as "file://srv/x" it would name the host "srv".
    QTest::newRow("two leading slashes") << QByteArray("//srv/x") << QByteArray("file:///srv/x");
    // Three leading slashes also come out as the single-slash file URL.
    QTest::newRow("three, not UTF-8") << QByteArray("///bad\xFF") << QByteArray("file:///bad%FF");
}

void TestActionsData::urlListNamesTheSameFile()
{
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, url);
    // The table holds the decoded text, while the raw bytes are passed beside it to makeUriList.
    const FileDropTable table = makeFileDropTable({QFile::decodeName(path)});
    QCOMPARE(makeUriList(table, {path}), url + "\r\n");
    // The check from text alone runs only when encoding the decoded name gives back the same
    // bytes.
    if (QFile::encodeName(QFile::decodeName(path)) == path) // the text alone gives the same URL
        QCOMPARE(makeUriList(table), url + "\r\n");
}

// fileNamePart keeps what follows the last '/', and ':' and '\' count as name characters.
// joinCrLfLines puts CRLF after every line, the last one included. So one empty caption gives a
// lone CRLF, and no captions give empty text.
void TestActionsData::nameTexts_data()
{
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QString>("names");
    QTest::addColumn<QString>("withPaths");
    QTest::newRow("two files") << QStringList{"/docs/a.docx", "/docs/b.pdf"} << "a.docx\r\nb.pdf\r\n"
                               << "/docs/a.docx\r\n/docs/b.pdf\r\n";
    QTest::newRow("bare names") << QStringList{"a", "b.tar"} << "a\r\nb.tar\r\n"
                                << "a\r\nb.tar\r\n";
    QTest::newRow("colon and backslash are name characters") << QStringList{"/x/c:d\\e.txt"} << "c:d\\e.txt\r\n"
                                                             << "/x/c:d\\e.txt\r\n";
    QTest::newRow("empty caption") << QStringList{""} << "\r\n"
                                   << "\r\n";
    QTest::newRow("nothing") << QStringList{} << ""
                             << "";
}

void TestActionsData::nameTexts()
{
    QFETCH(QStringList, captions);
    QFETCH(QString, names);
    QFETCH(QString, withPaths);
    QStringList parts;
    for (const QString &caption : captions)
        parts.append(fileNamePart(caption));
    QCOMPARE(joinCrLfLines(parts), names);
    QCOMPARE(joinCrLfLines(captions), withPaths);
}

// A field is wrapped in double quotes when it holds the separator, a double quote, CR or LF, and
// inner quotes are doubled. For example, a,"b becomes "a,""b". Blanks alone, or a comma under a
// ";" separator, leave the field bare.
void TestActionsData::csvQuote_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "a.docx"
                           << ","
                           << "a.docx";
    QTest::newRow("size with comma separator") << "12,345"
                                               << ","
                                               << "\"12,345\"";
    QTest::newRow("size with semicolon separator") << "12,345"
                                                   << ";"
                                                   << "12,345";
    QTest::newRow("name holding the separator") << "/d/a,b.docx"
                                                << ","
                                                << "\"/d/a,b.docx\"";
    QTest::newRow("semicolon name") << "/d/a;b.docx"
                                    << ";"
                                    << "\"/d/a;b.docx\"";
    QTest::newRow("double quote, no separator") << "say \"hi\".txt"
                                                << ","
                                                << "\"say \"\"hi\"\".txt\"";
    QTest::newRow("both") << "a,\"b"
                          << ","
                          << "\"a,\"\"b\"";
    QTest::newRow("line feed") << " a\nb "
                               << ","
                               << "\" a\nb \"";
    QTest::newRow("carriage return") << "a\rb"
                                     << ";"
                                     << "\"a\rb\"";
    QTest::newRow("CR LF and a quote") << "a\r\n\"b"
                                       << ","
                                       << "\"a\r\n\"\"b\"";
    QTest::newRow("blanks stay bare") << " a b "
                                      << ","
                                      << " a b ";
    QTest::newRow("empty") << ""
                           << ","
                           << "";
}

void TestActionsData::csvQuote()
{
    QFETCH(QString, field);
    QFETCH(QString, separator);
    QFETCH(QString, expected);
    QCOMPARE(CsvQuote(field, separator), expected);
}

// The exported bytes are the UTF-8 mark EF BB BF, then each line followed by CRLF. An empty list
// gives the mark alone. csvLine joins the quoted name and size with the separator.
void TestActionsData::exportBytes_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("empty list") << QStringList{} << QByteArray("\xEF\xBB\xBF");
    QTest::newRow("two rows") << QStringList{"/d/a.txt", "/d/b.txt"}
                              << QByteArray("\xEF\xBB\xBF/d/a.txt\r\n/d/b.txt\r\n");
    QTest::newRow("utf-8") << QStringList{"/d/\u00fc\u20ac.txt"}
                           << QByteArray("\xEF\xBB\xBF/d/\xC3\xBC\xE2\x82\xAC.txt\r\n");
    QTest::newRow("csv comma") << QStringList{csvLine("/d/a.txt", "12,345", ","), csvLine("/d/a,b.docx", "-", ",")}
                               << QByteArray("\xEF\xBB\xBF/d/a.txt,\"12,345\"\r\n\"/d/a,b.docx\",-\r\n");
    QTest::newRow("csv semicolon") << QStringList{csvLine("/d/a.txt", "12,345", ";"), csvLine("q\"x", "1", ";")}
                                   << QByteArray("\xEF\xBB\xBF/d/a.txt;12,345\r\n\"q\"\"x\";1\r\n");
    // A line break inside a quoted name stays a bare LF; only the ends of rows are CRLF.
    QTest::newRow("csv name with a line break")
        << QStringList{csvLine("/d/a\nb.txt", "1", ","), csvLine("/d/c.txt", "2", ",")}
        << QByteArray("\xEF\xBB\xBF\"/d/a\nb.txt\",1\r\n/d/c.txt,2\r\n");
}

void TestActionsData::exportBytes()
{
    QFETCH(QStringList, lines);
    QFETCH(QByteArray, expected);
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("list.txt"));
    // exportLines takes the line count and a callback that returns line i.
    exportLines(target, lines.size(), [&](qsizetype i) { return lines.at(i); });
    QCOMPARE(readAll(target), expected);
    QCOMPARE(entriesOf(dir.path()), QStringList{QStringLiteral("list.txt")}); // no temporary file left
}

// An older 5000-byte file must be replaced whole, not only overwritten at its start, and the owner
// keeps read permission.
void TestActionsData::exportReplacesWholeFile()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("list.csv"));
    {
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(5000, 'x'));
    }
    exportLines(target, 1, [](qsizetype) { return QStringLiteral("a"); });
    QCOMPARE(readAll(target), QByteArray("\xEF\xBB\xBF"
                                         "a\r\n"));
    QVERIFY(QFileInfo(target).permissions() & QFileDevice::ReadOwner);
    QCOMPARE(entriesOf(dir.path()), QStringList{QStringLiteral("list.csv")});
}

// Both rows fail at creation, and the expected message ends with the system's error text for that
// case.
void TestActionsData::exportErrors_data()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<QString>("systemText");
    QTest::newRow("missing folder") << "no such folder/list.txt"
                                    << "No such file or directory";
    QTest::newRow("target is a folder") << "folder"
                                        << "Is a directory";
}

void TestActionsData::exportErrors()
{
    QFETCH(QString, relative);
    QFETCH(QString, systemText);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    const QString target = dir.filePath(relative);
    try {
        exportLines(target, 1, [](qsizetype) { return QStringLiteral("a"); });
        QFAIL("no failure raised");
    } catch (const std::runtime_error &error) {
        // Failure is reported as std::runtime_error with the text: Cannot create file "<target>".
        // <system text>.
        QCOMPARE(QString::fromUtf8(error.what()),
                 QStringLiteral("Cannot create file \"%1\". %2").arg(target, systemText));
    }
    // A failed export leaves the folder as it was, holding only the folder made above.
    QCOMPARE(entriesOf(dir.path()), QStringList{QStringLiteral("folder")});
}

// The link is written through: it stays a link, the file it leads to gets the list and keeps its
// permissions, and no temporary file is left in either folder.
void TestActionsData::exportThroughLink_data()
{
    QTest::addColumn<QByteArray>("linkText");    // relative to the link's folder "links"
    QTest::addColumn<QByteArray>("finalTarget"); // relative to the temporary folder
    QTest::addColumn<bool>("targetExists");
    QTest::newRow("relative link") << QByteArray("../files/list.csv") << QByteArray("files/list.csv") << true;
    // "<abs>" is replaced with the temporary folder's path before the link is made.
    QTest::newRow("absolute link") << QByteArray("<abs>/files/list.csv") << QByteArray("files/list.csv") << true;
    // "step" is itself a link to list.csv beside it, so the export follows two links.
    QTest::newRow("chain of two links") << QByteArray("../files/step") << QByteArray("files/list.csv") << true;
    QTest::newRow("link to a missing file") << QByteArray("../files/new.csv") << QByteArray("files/new.csv") << false;
    QTest::newRow("link to a name that is not UTF-8")
        << QByteArray("../files/\xff.csv") << QByteArray("files/\xff.csv") << true;
}

void TestActionsData::exportThroughLink()
{
    QFETCH(QByteArray, linkText);
    QFETCH(QByteArray, finalTarget);
    QFETCH(bool, targetExists);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("links")) && QDir(dir.path()).mkdir(QStringLiteral("files")));
    const QByteArray root = QFile::encodeName(dir.path());
    const QByteArray finalPath = root + '/' + finalTarget;
    linkText.replace("<abs>", root);
    if (targetExists) {
        // Fills the target with 34 bytes, more than the list, with mode 0640. The chmod after
        // closing sets that mode exactly, whatever the umask removed when the file was created.
        const int fd = ::open(finalPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0640);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, "old contents, longer than the list", 34), ssize_t(34));
        ::close(fd);
        ::chmod(finalPath.constData(), 0640);
    }
    // "step" is made in every row, so the files folder always holds it next to the final file.
    QVERIFY(::symlink("list.csv", (root + "/files/step").constData()) == 0);
    const QByteArray link = root + "/links/list.csv";
    QVERIFY(::symlink(linkText.constData(), link.constData()) == 0);

    exportLines(QFile::decodeName(link), 1, [](qsizetype) { return QStringLiteral("a,1"); });

    // lstat does not follow links. The link must still be a link, and the final path must be a
    // regular file.
    struct stat info { };
    QVERIFY(::lstat(link.constData(), &info) == 0);
    QVERIFY(S_ISLNK(info.st_mode));
    QVERIFY(::lstat(finalPath.constData(), &info) == 0);
    QVERIFY(S_ISREG(info.st_mode));
    // The mode is checked only for a file that already existed; a new file has no earlier mode to
    // keep.
    if (targetExists)
        QCOMPARE(info.st_mode & 07777, mode_t(0640));
    QCOMPARE(bytefixture::readBytesFile(finalPath), QByteArray("\xEF\xBB\xBF"
                                                               "a,1\r\n"));
    QCOMPARE(bytefixture::listNames(root + "/links"), QList<QByteArray>{"list.csv"});
    QList<QByteArray> files = bytefixture::listNames(root + "/files");
    std::sort(files.begin(), files.end());
    // Expected names are the final file's name and "step", sorted like the listing, since a folder
    // listing has no fixed order.
    QList<QByteArray> expected{finalPath.mid(finalPath.lastIndexOf('/') + 1), "step"};
    std::sort(expected.begin(), expected.end());
    QCOMPARE(files, expected); // no temporary file left
    bytefixture::removeTree(dir.path());
}

// A file one may write inside a folder one may not add to is rewritten in place. Root may add to any
// folder, so as root the export runs in a child process under the "nobody" account.
void TestActionsData::exportInPlaceWhenFolderTakesNoNewFile()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("shared"));
    QVERIFY(QDir().mkdir(folder));
    const QString target = folder + QStringLiteral("/list.txt");
    {
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(5000, 'x'));
    }
    const QByteArray targetName = QFile::encodeName(target);
    const QByteArray folderName = QFile::encodeName(folder);
    auto exportOnce = [&] { exportLines(target, 1, [](qsizetype) { return QStringLiteral("a"); }); };
    // As root, the target goes to uid 65534 with mode 0644, and the folder and its parent get
    // 0755. That account can then reach and write the file but cannot add a file to the folder.
    if (::geteuid() == 0) {
        const uid_t nobody = 65534;
        QVERIFY(::chown(targetName.constData(), nobody, nobody) == 0);
        QVERIFY(::chmod(targetName.constData(), 0644) == 0);
        QVERIFY(::chmod(folderName.constData(), 0755) == 0);
        QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // The group is changed before the user, because after setuid the child could no longer
            // change its group. Exit code 2 means dropping rights failed, 1 means the export
            // threw, and 0 means success.
            if (::setgid(nobody) != 0 || ::setuid(nobody) != 0)
                ::_exit(2);
            try {
                exportOnce();
            } catch (...) {
                ::_exit(1);
            }
            ::_exit(0);
        }
        int status = -1;
        QCOMPARE(::waitpid(child, &status, 0), child);
        // The parent passes only if the child exited normally with code 0.
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
    } else {
        // Not as root, mode 0555 keeps any new file out of the folder while the file itself stays
        // writable. Write permission is given back afterwards so the temporary folder can be
        // removed.
        QVERIFY(::chmod(folderName.constData(), 0555) == 0);
        exportOnce();
        ::chmod(folderName.constData(), 0755);
    }
    // The file was rewritten in place: the mark and one line, with none of the 5000 old bytes, and
    // the folder still holds only list.txt.
    QCOMPARE(readAll(target), QByteArray("\xEF\xBB\xBF"
                                         "a\r\n"));
    QCOMPARE(entriesOf(folder), QStringList{QStringLiteral("list.txt")});
}

ORVENDALE_TEST_MAIN(TestActionsData)
#include "tst_actionsdata.moc"
