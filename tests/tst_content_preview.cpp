// The preview's text source with the real reader program: the text place by place, what has no
// preview, failures of the reader, the text cache, and only the latest request answered.
#include "content/previewsource.h"
#include "content/textcache.h"
#include "contentcore/protocol.h"
#include "contentfixtures.h"
#include "testenv.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <unistd.h>

using namespace contentfixtures;

namespace {

const QString ReaderProgram = QStringLiteral(ORVENDALE_BINARY_DIR "/bin/orvendale-extract");

// The document as the preview shows it: each place's heading line, then its text.
QString shown(const CachedDocument &document)
{
    QString out;
    for (const CachedPlace &place : document.places) {
        out += QStringLiteral("[%1 %2 %3]\n").arg(place.kind).arg(place.number).arg(QString::fromStdString(place.name));
        out += QString::fromStdString(place.text) + QLatin1Char('\n');
    }
    return out;
}

QString outcomeName(PreviewText::Outcome outcome)
{
    switch (outcome) {
    case PreviewText::Outcome::Text: return QStringLiteral("text");
    case PreviewText::Outcome::NotReadable: return QStringLiteral("not readable");
    case PreviewText::Outcome::NoPreview: return QStringLiteral("no preview");
    }
    return {};
}

} // namespace

class TestContentPreview : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void documents_data();
    void documents();
    void placesOfARealManual();
    void nameThatIsNotUtf8();
    void readerFailures_data();
    void readerFailures();
    void hangingDocumentDoesNotDelayTheNext();
    void onlyTheLatestRequestIsAnswered();
    void cachedTextNeedsNoReader();

private:
    // Asks for path's text and waits for the answer.
    PreviewText textOf(const QByteArray &path);

    QTemporaryDir m_dir;
    std::unique_ptr<PreviewSource> m_source;
};

void TestContentPreview::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(QFile::exists(ReaderProgram));
}

void TestContentPreview::init()
{
    m_source = std::make_unique<PreviewSource>();
    m_source->setReaderProgram(ReaderProgram);
    m_source->setTestFaults(true);
    m_source->setTimeLimit(300000); // real work on a busy machine; the tests that need a limit set one
}

void TestContentPreview::cleanup()
{
    m_source.reset();
}

PreviewText TestContentPreview::textOf(const QByteArray &path)
{
    QSignalSpy ready(m_source.get(), &PreviewSource::textReady);
    const quint64 number = m_source->request(path);
    if (!ready.wait(120000))
        qWarning("no answer");
    if (ready.size() != 1 || ready.at(0).at(0).toULongLong() != number)
        return {};
    return ready.at(0).at(1).value<PreviewText>();
}

void TestContentPreview::documents_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QString>("holds"); // in the shown text, or the reason

    QTest::newRow("Word") << fixture("report.docx") << "text"
                          << "marmalade";
    // The second sheet is a place of its own, with its name.
    QTest::newRow("workbook") << fixture("budget.xlsx") << "text"
                              << QStringLiteral("[%1 2 Archive]").arg(int(PlaceKind::Sheet));
    QTest::newRow("plain text") << fixture("notes-utf16.txt") << "text"
                                << "marmalade";
    // Markup in a document is its text: nothing here interprets it.
    const QString markup = m_dir.filePath("markup.txt");
    writeFile(markup, "<b>bold</b> &amp; <script>alert(1)</script>\n");
    QTest::newRow("markup stays text") << markup << "text"
                                       << "<b>bold</b> &amp; <script>alert(1)</script>";
    QTest::newRow("folder") << m_dir.path() << "no preview"
                            << "";
    const QString program = m_dir.filePath("program.bin");
    writeFile(program, QByteArray("\x7F"
                                  "ELF\x02\x01\x01\0\0\0",
                                  10)
                           .repeated(100));
    QTest::newRow("not a document") << program << "no preview"
                                    << "";
    QTest::newRow("missing") << m_dir.filePath("gone.docx") << "not readable"
                             << "cannot be opened: No such file or directory";
    QTest::newRow("encrypted PDF") << QStringLiteral(ORVENDALE_SOURCE_DIR "/tests/data/legacy/encrypted.pdf")
                                   << "not readable"
                                   << "encrypted";
}

void TestContentPreview::documents()
{
    QFETCH(QString, path);
    QFETCH(QString, outcome);
    QFETCH(QString, holds);
    const PreviewText text = textOf(QFile::encodeName(path));
    QCOMPARE(outcomeName(text.outcome), outcome);
    const QString said = text.outcome == PreviewText::Outcome::Text ? shown(text.document) : text.reason;
    QVERIFY2(said.contains(holds, Qt::CaseInsensitive), qPrintable(said.left(2000)));
    QVERIFY(!text.fromCache);
}

// A real manual as a Debian package ships it: every page a place, in order.
void TestContentPreview::placesOfARealManual()
{
    const PreviewText text = textOf("/usr/share/doc/glpk-doc/gmpl.pdf");
    QCOMPARE(outcomeName(text.outcome), QStringLiteral("text"));
    QVERIFY(text.document.places.size() > 10);
    for (size_t i = 0; i < text.document.places.size(); ++i) {
        QCOMPARE(text.document.places[i].kind, int(PlaceKind::Page));
        QCOMPARE(text.document.places[i].number, int(i) + 1);
    }
}

void TestContentPreview::nameThatIsNotUtf8()
{
    const QByteArray path = QFile::encodeName(m_dir.path()) + "/notes-\xE9\xFF.txt";
    {
        QFile out;
        QVERIFY(out.open(::fopen(path.constData(), "wb"), QIODevice::WriteOnly, QFile::AutoCloseHandle));
        QVERIFY(out.write(fixtureBytes("notes-utf8.txt")) > 0);
    }
    const PreviewText text = textOf(path);
    ::unlink(path.constData()); // a name QTemporaryDir cannot remove
    QCOMPARE(outcomeName(text.outcome), QStringLiteral("text"));
    QVERIFY(shown(text.document).contains(QStringLiteral("marmalade"), Qt::CaseInsensitive));
}

void TestContentPreview::readerFailures_data()
{
    QTest::addColumn<QByteArray>("fault");
    QTest::addColumn<QString>("reason");
    QTest::newRow("crash") << QByteArray("crash") << "the reader failed (signal 4)";
    QTest::newRow("overrun") << QByteArray("hang") << "took longer than 2 s";
    QTest::newRow("refused call") << QByteArray("write:") + QFile::encodeName(m_dir.filePath("escaped.txt"))
                                  << "the reader was stopped: it tried something a reader may not do";
}

// A hostile document costs its reader and says why; the next document gets a fresh reader.
void TestContentPreview::readerFailures()
{
    QFETCH(QByteArray, fault);
    QFETCH(QString, reason);
    m_source->setTimeLimit(2000);
    const QString hostile = m_dir.filePath("hostile.txt");
    writeFile(hostile, "ORVENDALE-TEST-FAULT:" + fault + "\n");
    PreviewText text = textOf(QFile::encodeName(hostile));
    QCOMPARE(outcomeName(text.outcome), QStringLiteral("not readable"));
    QCOMPARE(text.reason, reason);
    QVERIFY(!QFile::exists(m_dir.filePath("escaped.txt")));
    text = textOf(QFile::encodeName(fixture("report.odt")));
    QCOMPARE(outcomeName(text.outcome), QStringLiteral("text"));
}

// The user moved on from a document that never ends: its reader is ended at once, and the next
// document is answered long before the time limit.
void TestContentPreview::hangingDocumentDoesNotDelayTheNext()
{
    m_source->setTimeLimit(3600000);
    const QString hang = m_dir.filePath("hang.txt");
    writeFile(hang, "ORVENDALE-TEST-FAULT:hang\n");
    QSignalSpy ready(m_source.get(), &PreviewSource::textReady);
    m_source->request(QFile::encodeName(hang));
    QTRY_VERIFY_WITH_TIMEOUT(m_source->readerRunning(), 30000);
    const PreviewText text = textOf(QFile::encodeName(fixture("report.docx")));
    QCOMPARE(outcomeName(text.outcome), QStringLiteral("text"));
    QCOMPARE(ready.size(), 1); // the hanging one is never answered
}

void TestContentPreview::onlyTheLatestRequestIsAnswered()
{
    QSignalSpy ready(m_source.get(), &PreviewSource::textReady);
    for (const char *name : {"report.docx", "report.odt", "report.rtf", "budget.ods"})
        m_source->request(QFile::encodeName(fixture(name)));
    const quint64 last = m_source->request(QFile::encodeName(fixture("slides.pptx")));
    QVERIFY(ready.wait(120000));
    QTest::qWait(200); // an answer to an earlier request would have come by now
    QCOMPARE(ready.size(), 1);
    QCOMPARE(ready.at(0).at(0).toULongLong(), last);
    QVERIFY(shown(ready.at(0).at(1).value<PreviewText>().document)
                .contains(QStringLiteral("[%1 1 ]").arg(int(PlaceKind::Slide))));
    // Cancelled: no answer at all.
    m_source->request(QFile::encodeName(fixture("report.docx")));
    m_source->cancel();
    QTest::qWait(500);
    QCOMPARE(ready.size(), 1);
}

// The text the search remembered is shown without a reader; a changed file is read again.
void TestContentPreview::cachedTextNeedsNoReader()
{
    TextCache cache(m_dir.filePath("cache"));
    m_source->setTextCache(&cache);
    const QString path = m_dir.filePath("remembered.txt");
    writeFile(path, "the first words\n");
    const auto identity = cache.identify(QFile::encodeName(path));
    QVERIFY(identity);
    CachedDocument remembered;
    remembered.places.push_back({-1, 0, {}, "words the cache remembered"});
    cache.store(*identity, remembered);

    PreviewText text = textOf(QFile::encodeName(path));
    QVERIFY(text.fromCache);
    QVERIFY(!m_source->readerRunning());
    QVERIFY(shown(text.document).contains(QStringLiteral("words the cache remembered")));

    writeFile(path, "the second words, longer than the first\n");
    text = textOf(QFile::encodeName(path));
    QVERIFY(!text.fromCache);
    QVERIFY(shown(text.document).contains(QStringLiteral("the second words")));
    m_source->setTextCache(nullptr);
}

QTEST_GUILESS_MAIN(TestContentPreview)
#include "tst_content_preview.moc"
