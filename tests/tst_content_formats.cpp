// Web pages, e-books, archives and mail read by the real reader program, inside its system call
// filter: each library must work there (nothing it needs may be opened or loaded late), and a
// hostile file must end as an answer, never as a stopped reader or a file written.
#include "testenv.h"

#include "contentcore/contentquery.h"
#include "content/contentsearch.h"

#include <QDirIterator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <map>

namespace {

// Path of the built reader program; initTestCase checks that it exists before any search.
const QString ReaderProgram = QStringLiteral(ORVENDALE_BINARY_DIR "/bin/orvendale-extract");

QString formatsFixture(const QString &name)
{
    return QStringLiteral(ORVENDALE_SOURCE_DIR "/tests/data/formats/") + name;
}

// "hit at PLACE: SNIPPET", "no hit" or the reason.
QString answerText(const ContentAnswer &a)
{
    // A hit joins placeName and text. An empty placeName gives "hit at : ...", which the web page
    // and message rows expect.
    switch (a.outcome) {
    case ContentOutcome::Hit: return QStringLiteral("hit at ") + a.placeName + QStringLiteral(": ") + a.text;
    case ContentOutcome::NoHit: return QStringLiteral("no hit");
    case ContentOutcome::NotReadable: return QStringLiteral("not readable: ") + a.text;
    case ContentOutcome::Unrecognised: return QStringLiteral("unrecognised: ") + a.text;
    }
    // Reached only for an outcome value outside the four cases above.
    return {};
}

// Every file below dir, to see that nothing was written.
QStringList listing(const QString &dir)
{
    // Hidden and system entries are included so that any leftover file counts, and the list is
    // sorted so that two listings compare equal whatever order the directory gives.
    QStringList files;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

} // namespace

// Runs each search through the real reader program and checks both the answer text and that the
// reader's working folder is unchanged afterwards.
class TestContentFormats : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void throughTheReaderProgram_data();
    void throughTheReaderProgram();
    void hostileThroughTheReaderProgram_data();
    void hostileThroughTheReaderProgram();

private:
    // One search over one file by the real reader program, waited for.
    ContentAnswer search(const QString &text, const QString &path);

    // The current folder of the test process, and so the folder the reader starts in.
    QTemporaryDir m_workingDir;
    // Holds hostile inputs written by the test. It is kept apart from m_workingDir so that writing
    // them does not change the listing being compared.
    QTemporaryDir m_dir;
};

void TestContentFormats::initTestCase()
{
    QVERIFY(m_workingDir.isValid());
    QVERIFY(QFile::exists(ReaderProgram));
    // The reader starts in this folder, which nothing else writes to: a file it left would show.
    QVERIFY(QDir::setCurrent(m_workingDir.path()));
}

ContentAnswer TestContentFormats::search(const QString &text, const QString &path)
{
    // Uses one reader. The handler is connected before start so that no batch is missed, and
    // finishAdding after the single add lets finished be emitted.
    ContentSearch search;
    search.setReaderProgram(ReaderProgram);
    search.setReaderCount(1);
    search.setTimeLimit(60000);
    ContentAnswer answer;
    QSignalSpy finished(&search, &ContentSearch::finished);
    // countOnly answers are ignored, and each later answer replaces an earlier one, so the last
    // non-count answer is returned; with none, a default ContentAnswer comes back.
    connect(&search, &ContentSearch::answered, [&](const QList<ContentAnswer> &batch) {
        for (const ContentAnswer &a : batch)
            if (!a.countOnly)
                answer = a;
    });
    search.start(parseContentQuery(text.toStdString()));
    search.add({{0, QFile::encodeName(path)}});
    search.finishAdding();
    // Waits up to 120000 ms. On timeout it only warns and returns the answer so far, so the
    // comparison that follows reports the failure.
    if (!finished.wait(120000))
        qWarning("the search did not finish");
    return answer;
}

void TestContentFormats::throughTheReaderProgram_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("answer");
    QTest::newRow("web page") << "book.html"
                              << "damson"
                              << "hit at : Damson plums ripen late in the season.";
    QTest::newRow("e-book") << "book.epub"
                            << "damson"
                            << "hit at Plums: Damson plums ripen late in the season.";
    QTest::newRow("zip") << "reports.zip"
                         << "quokka"
                         << "hit at 2023/report.docx: A footnote about the quokka.";
    // The same notes.txt member is sought in five archive formats with a quoted phrase query, and
    // every one must give the identical hit.
    for (const char *archive : {"reports.tar.gz", "reports.tar.bz2", "reports.tar.xz", "reports.tar.zst", "reports.7z"})
        QTest::addRow("%s", archive)
            << archive << "\"plain notes\""
            << "hit at notes.txt: Plain notes about the Straße and ΣΟΦΟΣ. The marmalade line ends with apricot";
    QTest::newRow("message") << "message.eml"
                             << "Küche"
                             << "hit at : Subject: Ernte für die Küche";
    QTest::newRow("message's attachment") << "message.eml"
                                          << "quokka"
                                          << "hit at attachment report.docx: A footnote about the quokka.";
    QTest::newRow("mailbox") << "mailbox.mbox"
                             << "damson"
                             << "hit at message 3: Last frost: Damson plums ripen late in the season.";
    QTest::newRow("Outlook message") << "message.msg"
                                     << "quokka"
                                     << "hit at attachment report.docx: A footnote about the quokka.";
    // An encrypted member is reported as not readable, with its name, instead of a hit or no hit.
    QTest::newRow("encrypted member") << "mixed.zip"
                                      << "quokka"
                                      << "not readable: encrypted member secret-report.docx";
}

void TestContentFormats::throughTheReaderProgram()
{
    QFETCH(QString, file);
    QFETCH(QString, query);
    QFETCH(QString, answer);
    // Lists the working folder before and after the search to show that the reader wrote nothing
    // there.
    const QStringList before = listing(m_workingDir.path());
    QCOMPARE(answerText(search(query, formatsFixture(file))), answer);
    QCOMPARE(listing(m_workingDir.path()), before);
}

// Within the reader's memory cap and filter, each ends as an answer.
void TestContentFormats::hostileThroughTheReaderProgram_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("answer");
    // A million unclosed div elements surround the text, and a hit is still expected.
    QTest::newRow("a million nested elements") << "<html><body>" + QByteArray("<div>").repeated(1000000) + "quokka"
                                               << "hit at : quokka";
    QByteArray deep = "From: a@example.org\nSubject: deep\nMIME-Version: 1.0\n";
    // Each level declares boundary b<i> and opens its first part with --b<i>, so the parts nest
    // 10,000 deep and the reader must refuse rather than descend.
    for (int i = 0; i < 10000; ++i)
        deep += "Content-Type: multipart/mixed; boundary=b" + QByteArray::number(i) + "\n\n--b" + QByteArray::number(i)
                + "\n";
    QTest::newRow("10,000 nested multiparts") << deep + "Content-Type: text/plain\n\nquokka\n"
                                              << "not readable: parts nested too deeply";
    QFile lzma(formatsFixture("notes-lzma.7z"));
    QVERIFY(lzma.open(QIODevice::ReadOnly));
    QByteArray huge = lzma.readAll();
    // Finds the last occurrence of a five-byte sequence in a valid archive and overwrites the four
    // bytes starting six past it.
    const qsizetype at = huge.lastIndexOf(QByteArray("\x23\x03\x01\x01\x05", 5));
    QVERIFY(at >= 0);
    huge.replace(at + 6, 4, "\xFF\xFF\xFF\xFF"); // a dictionary of 4 GiB
    QTest::newRow("7z with a huge dictionary") << huge << "not readable: damaged";
}

void TestContentFormats::hostileThroughTheReaderProgram()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, answer);
    // The hostile file is written under m_dir and closed before the search, so every byte is in
    // place when the reader opens it.
    const QString path = m_dir.filePath(QStringLiteral("hostile"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
    file.close();
    const QStringList before = listing(m_workingDir.path());
    QCOMPARE(answerText(search(QStringLiteral("quokka"), path)), answer);
    QCOMPARE(listing(m_workingDir.path()), before);
}

ORVENDALE_TEST_MAIN(TestContentFormats)
#include "tst_content_formats.moc"
