// Content search from the window's side with the real reader program: the pool of readers, the
// hand-over of open files, answers as signals, the time limit, STOP, and hostile files that must
// end as "not readable" (or a clean answer) without anything written anywhere.
#include "testenv.h"

#include "contentfixtures.h"

#include "contentcore/contentquery.h"
#include "content/contentrows.h"
#include "content/contentsearch.h"
#include "content/documentopen.h"
#include "content/contentstatus.h"
#include "content/readerprocess.h"
#include "content/textcache.h"
#include "contentcore/protocol.h"
#include "searchtesttools.h"
#include "contentcore/textsink.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using contentfixtures::fixture;
using contentfixtures::HostileDocument;
using contentfixtures::writeFile;
using contentfixtures::writeHostileDocuments;

namespace {

const QString ReaderProgram = QStringLiteral(ORVENDALE_BINARY_DIR "/bin/orvendale-extract");

// GCC names a sanitizer build by macro, clang (before 15) only through __has_feature.
#if defined(__SANITIZE_THREAD__)
constexpr bool ThreadSanitizerBuild = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool ThreadSanitizerBuild = true;
#else
constexpr bool ThreadSanitizerBuild = false;
#endif
#else
constexpr bool ThreadSanitizerBuild = false;
#endif

QString outcomeText(const ContentAnswer &a)
{
    switch (a.outcome) {
    case ContentOutcome::Hit: return QStringLiteral("hit");
    case ContentOutcome::NoHit: return QStringLiteral("no hit");
    case ContentOutcome::NotReadable: return QStringLiteral("not readable: ") + a.text;
    case ContentOutcome::Unrecognised: return QStringLiteral("unrecognised: ") + a.text;
    }
    return {};
}

// All a search shows of an answer.
QString answerText(const ContentAnswer &a)
{
    return outcomeText(a)
           + QStringLiteral(" [%1] place %2/%3/%4 hits %5")
                 .arg(a.text)
                 .arg(a.placeKind)
                 .arg(a.placeNumber)
                 .arg(a.placeName)
                 .arg(a.hits);
}

// The answer of a document that went to a reader, where there is none to start.
bool wentToAReader(const ContentAnswer &a)
{
    return outcomeText(a).startsWith(QStringLiteral("not readable: the reader program could not be started"));
}

QString legacyFixture(const QString &name)
{
    return QStringLiteral(ORVENDALE_SOURCE_DIR "/tests/data/legacy/") + name;
}

// Every file below dir with its size and time, to see that nothing was written.
QStringList listing(const QString &dir)
{
    QStringList files;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        files << it.filePath() + QLatin1Char(' ') + QString::number(it.fileInfo().size());
    }
    files.sort();
    return files;
}

// A share that has stopped answering: opening a file whose name holds "stuck" waits until the
// test lets it go. Stays callable for the whole run, as a search left behind may still call it.
struct StuckShare {
    std::mutex mutex;
    std::condition_variable changed;
    int waiting = 0;
    bool released = false;
};
StuckShare stuckShare;

int openOnStuckShare(const char *path, int flags)
{
    if (std::strstr(path, "stuck")) {
        std::unique_lock lock(stuckShare.mutex);
        ++stuckShare.waiting;
        stuckShare.changed.notify_all();
        stuckShare.changed.wait(lock, [] { return stuckShare.released; });
    }
    return ::open(path, flags);
}

bool openWaitsOnStuckShare(int count)
{
    std::unique_lock lock(stuckShare.mutex);
    return stuckShare.changed.wait_for(lock, std::chrono::seconds(20), [&] { return stuckShare.waiting >= count; });
}

// A document that is gone when it is opened a second time.
int openOnlyOnce(const char *path, int flags)
{
    static std::atomic<int> opened{0};
    if (opened++ > 0) {
        errno = ENOENT;
        return -1;
    }
    return ::open(path, flags);
}

void releaseStuckShare()
{
    const std::lock_guard lock(stuckShare.mutex);
    stuckShare.released = true;
    stuckShare.changed.notify_all();
}

} // namespace

class TestContentPool : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void queryParsing_data();
    void queryParsing();
    void fixturesThroughReaders();
    void legacyAndPdfThroughTheReaderProgram();
    void realManualsThroughTheReaderProgram();
    void hostile_data();
    void hostile();
    void refusedCalls_data();
    void refusedCalls();
    void longQueries_data();
    void longQueries();
    void readerEndsOnAMessageItCannotTake();
    void crashCostsOneDocument();
    void documentsHeldByAnEndedReaderAreRead_data();
    void documentsHeldByAnEndedReaderAreRead();
    void stopEndsAHangingReader();
    void stopLeavesASearchWaitingToOpenBehind();
    void readersEndWhenIdle();
    void nameThatIsNotUtf8();
    void encodingsInsideTheFilter_data();
    void encodingsInsideTheFilter();
    void missingReaderProgram();
    void rowsGoOnWhenConfirmed_data();
    void rowsGoOnWhenConfirmed();
    void tally_data();
    void tally();
    void statusTexts();
    void foundTexts_data();
    void foundTexts();
    void secondSearchAnswersFromTheCache();
    void changedFileIsReadAgain();
    void unreadableFileIsNotShownFromTheCache();
    void switchedOffReadsEverything_data();
    void switchedOffReadsEverything();
    void recordedTextTravelsInPieces_data();
    void recordedTextTravelsInPieces();
    void failuresOfTheReaderAreNotRemembered_data();
    void failuresOfTheReaderAreNotRemembered();
    void otherReadersReadAgain();
    void hitIsAnsweredBeforeItsCount_data();
    void hitIsAnsweredBeforeItsCount();
    void countOfARealManualIsRemembered();
    void countThatCannotBeMadeIsUnknown();

private:
    // Runs a search over paths (ids are their positions) and waits for its end. A count that
    // follows a hit is put into the hit's answer; m_firstHits keeps the hits the first answer gave.
    std::map<quint64, ContentAnswer> search(const QString &text, const QList<QByteArray> &paths);
    // The same, by a pool whose reader program does not exist: every document that reaches a reader
    // is "not readable: the reader program could not be started".
    std::map<quint64, ContentAnswer> searchWithoutReaders(const QString &text, const QList<QByteArray> &paths,
                                                          TextCache *cache);

    QTemporaryDir m_dir;
    // The readers start in this folder, which nothing else writes to, so a file they left behind
    // would show (the test's own folder is shared with other tests running at the same time).
    QTemporaryDir m_workingDir;
    std::unique_ptr<ContentSearch> m_search;
    std::map<quint64, int> m_firstHits;
};

void TestContentPool::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(m_workingDir.isValid());
    QVERIFY(QFile::exists(ReaderProgram));
    QVERIFY(QDir::setCurrent(m_workingDir.path()));
}

void TestContentPool::init()
{
    m_search = std::make_unique<ContentSearch>();
    m_search->setReaderProgram(ReaderProgram);
    m_search->setReaderCount(2);
    m_search->setTimeLimit(3000);
    m_search->setTestFaults(true);
}

std::map<quint64, ContentAnswer> TestContentPool::search(const QString &text, const QList<QByteArray> &paths)
{
    std::map<quint64, ContentAnswer> answers;
    m_firstHits.clear();
    QSignalSpy finished(m_search.get(), &ContentSearch::finished);
    const auto connection = connect(m_search.get(), &ContentSearch::answered, [&](const QList<ContentAnswer> &batch) {
        for (const ContentAnswer &a : batch) {
            const auto first = answers.find(a.id);
            if (a.countOnly && first != answers.end() && first->second.hits == ContentAnswer::HitsPending)
                first->second.hits = a.hits;
            else if (a.countOnly || !answers.emplace(a.id, a).second)
                qWarning("answered twice: %llu", a.id);
            else
                m_firstHits[a.id] = a.hits;
        }
    });
    m_search->start(parseContentQuery(text.toStdString()));
    QList<ContentDocument> documents;
    for (qsizetype i = 0; i < paths.size(); ++i)
        documents.append({quint64(i), paths[i]});
    m_search->add(documents);
    m_search->finishAdding();
    if (!finished.wait(60000))
        qWarning("the search did not finish");
    m_search->flushTextCache(); // recorded text is stored on a thread of its own
    disconnect(connection);
    return answers;
}

std::map<quint64, ContentAnswer> TestContentPool::searchWithoutReaders(const QString &text,
                                                                       const QList<QByteArray> &paths, TextCache *cache)
{
    auto pool = std::make_unique<ContentSearch>();
    pool->setReaderProgram(m_dir.path() + QStringLiteral("/no-such-reader"));
    pool->setTextCache(cache);
    std::swap(pool, m_search);
    auto answers = search(text, paths);
    std::swap(pool, m_search);
    if (pool->readerCount() != 0)
        qWarning("a reader runs");
    return answers;
}

void TestContentPool::queryParsing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("terms");
    QTest::newRow("words") << "Budget  PLAN" << QStringList{"budget", "plan"};
    QTest::newRow("phrase") << "\"annual   Report\" draft" << QStringList{"annual report", "draft"};
    QTest::newRow("open quote runs to the end") << "x \"a b" << QStringList{"x", "a b"};
    QTest::newRow("sharp s") << "Straße" << QStringList{"strasse"};
    QTest::newRow("final sigma") << "ΣΟΦΟΣ" << QStringList{"σοφοσ"};
    QTest::newRow("cut before a letter with its accent")
        << QString(1500, QChar(0x00E9))
        << QStringList{QString(341, QChar(0x00E9)).normalized(QString::NormalizationForm_D)};
    QTest::newRow("repeats count once") << "a A a" << QStringList{"a"};
    QTest::newRow("word inside a phrase") << "plan \"budget plan\"" << QStringList{"budget plan"};
    QTest::newRow("empty quotes") << "\"\" x" << QStringList{"x"};
    QTest::newRow("blanks only") << " \t " << QStringList{};
}

void TestContentPool::queryParsing()
{
    QFETCH(QString, text);
    QFETCH(QStringList, terms);
    QStringList parsed;
    for (const std::string &term : parseContentQuery(text.toStdString()).terms)
        parsed << QString::fromStdString(term);
    QCOMPARE(parsed, terms);
}

// PDF and the 97-2003 formats are read by libraries of their own (MuPDF, libgsf): they must work
// inside the reader's system call filter too, not only when called directly.
void TestContentPool::legacyAndPdfThroughTheReaderProgram()
{
    const QString legacy = QStringLiteral(ORVENDALE_SOURCE_DIR "/tests/data/legacy/");
    const QStringList files{"words.doc", "words.pdf", "slides.ppt"};
    QList<QByteArray> paths;
    for (const QString &file : files)
        paths << QFile::encodeName(legacy + file);
    auto answers = search(QStringLiteral("quetzalplume"), paths);
    for (qsizetype i = 0; i < files.size(); ++i)
        QCOMPARE(outcomeText(answers[quint64(i)]) + ' ' + files[i], "hit " + files[i]);
    answers = search(QStringLiteral("STRASSE"), {QFile::encodeName(legacy + "budget.xls")});
    QCOMPARE(outcomeText(answers[0]), QStringLiteral("hit"));
    QCOMPARE(answers[0].placeName, QStringLiteral("Summary"));
    answers = search(QStringLiteral("quetzalplume"),
                     {QFile::encodeName(legacy + "encrypted.pdf"), QFile::encodeName(legacy + "scanned.pdf")});
    QCOMPARE(outcomeText(answers[0]), QStringLiteral("not readable: encrypted"));
    QCOMPARE(outcomeText(answers[1]), QStringLiteral("not readable: no text (scanned?)"));
}

// Real manuals as a Debian package ships them, typeset by other programs, with pages of many text
// blocks: sorting those, the C library asks for the machine's memory, which once ended readers.
// No benign document may stop a reader.
void TestContentPool::realManualsThroughTheReaderProgram()
{
    const QDir manuals(QStringLiteral("/usr/share/doc/glpk-doc"));
    const QStringList files = manuals.entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
    QVERIFY2(files.contains(QStringLiteral("glpk.pdf")), "the test set-up installs glpk-doc");
    QList<QByteArray> paths;
    for (const QString &file : files)
        paths << QFile::encodeName(manuals.filePath(file));
    m_search->setTimeLimit(300000); // real work on a busy machine; only a stopped reader fails here
    auto answers = search(QStringLiteral("quetzalplume"), paths);
    for (qsizetype i = 0; i < files.size(); ++i)
        QCOMPARE(outcomeText(answers[quint64(i)]) + ' ' + files[i], "no hit " + files[i]);
    answers = search(QStringLiteral("\"the simplex method needs a valid initial basis\" Bixby"), paths);
    const ContentAnswer &manual = answers[quint64(files.indexOf(QStringLiteral("glpk.pdf")))];
    QCOMPARE(outcomeText(manual), QStringLiteral("hit"));
    QCOMPARE(manual.placeKind, int(PlaceKind::Page));
}

void TestContentPool::fixturesThroughReaders()
{
    const QStringList files{"report.docx", "report.odt", "report.rtf",     "budget.xlsx",     "budget.ods",
                            "slides.pptx", "slides.odp", "notes-utf8.txt", "notes-utf16.txt", "notes-1252.txt"};
    QList<QByteArray> paths;
    for (const QString &file : files)
        paths << QFile::encodeName(fixture(file));
    auto answers = search(QStringLiteral("MARMALADE"), paths);
    QCOMPARE(answers.size(), size_t(files.size()));
    for (qsizetype i = 0; i < files.size(); ++i) {
        QCOMPARE(outcomeText(answers[quint64(i)]) + ' ' + files[i], "hit " + files[i]);
        QVERIFY(answers[quint64(i)].text.contains(QStringLiteral("marmala"), Qt::CaseInsensitive));
    }
    // The place of the hit travels with the answer.
    answers = search(QStringLiteral("xylophone"), {QFile::encodeName(fixture("budget.xlsx"))});
    QCOMPARE(outcomeText(answers[0]), QStringLiteral("hit"));
    QCOMPARE(answers[0].placeNumber, 2);
    QCOMPARE(answers[0].placeName, QStringLiteral("Archive"));
    answers = search(QStringLiteral("\"apricot banana\""), paths);
    for (const auto &[id, answer] : answers)
        QCOMPARE(outcomeText(answer), QStringLiteral("no hit"));
}

void TestContentPool::hostile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("outcome");
    const QString dir = m_dir.path() + QLatin1Char('/');

    for (const HostileDocument &document : writeHostileDocuments(m_dir.path()))
        QTest::newRow(document.row) << document.name << document.outcome;

    QVERIFY(mkfifo(QFile::encodeName(dir + "pipe.docx").constData(), 0600) == 0);
    QTest::newRow("fifo") << "pipe.docx"
                          << "not readable: not a regular file";

    QVERIFY(QFile::link(QStringLiteral("/dev/zero"), dir + "device.txt"));
    QTest::newRow("device") << "device.txt"
                            << "not readable: not a regular file";

    writeFile(dir + "crash.txt", "ORVENDALE-TEST-FAULT:crash\n");
    QTest::newRow("reader crashes") << "crash.txt"
                                    << "not readable: the reader failed (signal 4)";

    writeFile(dir + "hang.txt", "ORVENDALE-TEST-FAULT:hang\n");
    QTest::newRow("reader hangs") << "hang.txt"
                                  << "not readable: took longer than 3 s";

    writeFile(dir + "escape.txt", "ORVENDALE-TEST-FAULT:write:" + QFile::encodeName(dir) + "escaped.txt\n");
    QTest::newRow("reader tries to write")
        << "escape.txt"
        << "not readable: the reader was stopped: it tried something a reader may not do";

    writeFile(dir + "missing.docx", {});
    QFile::remove(dir + "missing.docx");
    QTest::newRow("file gone") << "missing.docx"
                               << "not readable: cannot be opened: No such file or directory";

    writeFile(dir + "program.bin", QByteArray("\x7F"
                                              "ELF\x02\x01\x01\0\0\0",
                                              10)
                                       .repeated(100));
    QTest::newRow("not a document") << "program.bin"
                                    << "unrecognised: not a document of a known format";
}

void TestContentPool::hostile()
{
    QFETCH(QString, name);
    QFETCH(QString, outcome);
    // Large hostile files take their time on a busy machine; only the hanging reader meets the limit.
    m_search->setTimeLimit(name.startsWith(QLatin1String("hang")) ? 3000 : 300000);
    const QStringList before = listing(m_dir.path());
    const QString cwdBefore = listing(QDir::currentPath()).join('\n');
    const QList<QByteArray> paths{QFile::encodeName(m_dir.path() + QLatin1Char('/') + name),
                                  QFile::encodeName(fixture("notes-utf8.txt"))};
    auto answers = search(QStringLiteral("needle"), paths);
    QCOMPARE(outcomeText(answers[0]), outcome);
    // The reader keeps working for the next document, whatever the first did to it.
    answers = search(QStringLiteral("retriever"), {paths[1]});
    QCOMPARE(outcomeText(answers[0]), QStringLiteral("hit"));
    QCOMPARE(listing(m_dir.path()), before);
    QCOMPARE(listing(QDir::currentPath()).join('\n'), cwdBefore);
}

void TestContentPool::refusedCalls_data()
{
    QTest::addColumn<QByteArray>("fault");
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QString>("call"); // as the log names it; empty: not named (refused with an error)
    const QByteArray dir = QFile::encodeName(m_dir.path()) + '/';
    writeFile(m_dir.path() + QStringLiteral("/victim.txt"), "still here\n");
    const QString stopped = QStringLiteral(
        "not readable: the reader was stopped: it tried something a reader may not do");
    QTest::newRow("write to the error output") << QByteArray("write") << stopped << "write";
    QTest::newRow("open a network socket") << QByteArray("socket") << stopped << "socket";
    QTest::newRow("make another socket") << QByteArray("send-elsewhere") << stopped << "socketpair";
    // ThreadSanitizer's fork blocks every signal around the call, so the kernel ends its reader
    // without the handler that names the call: stopped all the same.
    QTest::newRow("start a process") << QByteArray("fork") << stopped << (ThreadSanitizerBuild ? "" : "clone");
    QTest::newRow("run a program") << QByteArray("exec\n/bin/true") << stopped << "execve";
    QTest::newRow("signal another process") << QByteArray("kill") << stopped << "kill";
    QTest::newRow("trace") << QByteArray("ptrace") << stopped << "ptrace";
    QTest::newRow("remove a file") << "unlink\n" + dir + "victim.txt" << stopped << "unlink";
    QTest::newRow("make a folder") << "mkdir\n" + dir + "made" << stopped << "mkdir";
    QTest::newRow("executable memory") << QByteArray("executable memory") << stopped << "mmap";
    QTest::newRow("open for writing") << "open for writing\n" + dir + "written.txt"
                                      << "no hit"
                                      << "";
    QTest::newRow("ask about a path") << "stat a path\n" + dir + "victim.txt"
                                      << "no hit"
                                      << "";
}

// Every call that reaches outside the process is refused: the reader is stopped (and the log names
// the call, so that a library's harmless habit that stops readers is found at once), or the call
// fails and the reading goes on. Nothing is written, removed or learnt.
void TestContentPool::refusedCalls()
{
    QFETCH(QByteArray, fault);
    QFETCH(QString, outcome);
    QFETCH(QString, call);
    const QString path = m_dir.path() + QStringLiteral("/refused-%1.txt").arg(QTest::currentDataTag());
    writeFile(path, "ORVENDALE-TEST-FAULT:call:" + fault + "\n");
    QLoggingCategory::setFilterRules(QStringLiteral("orvendale.content.debug=true"));
    if (!call.isEmpty()) {
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^a reader was stopped by its filter: "
                                                                           "system call \\d+ \\(%1\\), document 0$")
                                                                .arg(call)));
    }
    const QStringList before = listing(m_dir.path());
    const QString cwdBefore = listing(QDir::currentPath()).join('\n');
    auto answers = search(QStringLiteral("needle"), {QFile::encodeName(path)});
    QLoggingCategory::setFilterRules(QString());
    QCOMPARE(outcomeText(answers[0]), outcome);
    QCOMPARE(listing(m_dir.path()), before);
    QCOMPARE(listing(QDir::currentPath()).join('\n'), cwdBefore);
    answers = search(QStringLiteral("retriever"), {QFile::encodeName(fixture("notes-utf8.txt"))});
    QCOMPARE(outcomeText(answers[0]), QStringLiteral("hit"));
}

void TestContentPool::longQueries_data()
{
    QTest::addColumn<int>("words");
    QTest::addColumn<int>("wordBytes");
    QTest::newRow("64 words of 1,023 bytes") << 64 << 1023;
    QTest::newRow("80 words of 1,200 bytes") << 80 << 1200;
}

// A pasted block of text too long for one message is searched shortened, and says so; it never
// reaches a reader cut (which once matched every document).
void TestContentPool::longQueries()
{
    QFETCH(int, words);
    QFETCH(int, wordBytes);
    // Chinese letters, three bytes each; each word starts with a letter of its own, found nowhere
    // else, so no word lies inside another.
    QStringList query;
    for (int w = 0; w < words; ++w) {
        QString word(QChar(char16_t(0x4E00 + w)));
        for (int j = 1; j < wordBytes / 3; ++j)
            word += QChar(char16_t(0x6000 + (w * 7 + j) % 512));
        query << word;
    }
    const ContentQuery parsed = parseContentQuery(query.join(QLatin1Char(' ')).toStdString());
    QVERIFY(parsed.shortened);
    QVERIFY(extractprotocol::encodeQuery(parsed.terms, true).size() <= extractprotocol::MaxMessage);
    QVERIFY(parsed.terms.size() > 60);

    const QString all = m_dir.path() + QStringLiteral("/all-%1.txt").arg(words);
    const QString none = m_dir.path() + QStringLiteral("/none-%1.txt").arg(words);
    writeFile(all, query.join(QStringLiteral("\n")).toUtf8());
    writeFile(none, QString(40000, QChar(char16_t(0x6100))).toUtf8() + " marmalade\n");
    const auto answers = search(query.join(QLatin1Char(' ')), {QFile::encodeName(all), QFile::encodeName(none)});
    QCOMPARE(outcomeText(answers.at(0)), QStringLiteral("hit"));
    QCOMPARE(outcomeText(answers.at(1)), QStringLiteral("no hit"));
}

// A message longer than the protocol allows arrives cut: that is an error, never a shorter message,
// and a reader that gets one ends instead of matching on with an older query, or with none, which
// every document passes.
void TestContentPool::readerEndsOnAMessageItCannotTake()
{
    int pair[2];
    QCOMPARE(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair), 0);
    const std::string tooLong(extractprotocol::MaxMessage + 10, 'x');
    QVERIFY(extractprotocol::sendMessage(pair[0], tooLong));
    std::string message;
    int fd = -1;
    errno = 0;
    QCOMPARE(extractprotocol::receiveMessage(pair[1], message, &fd), ssize_t(-1));
    QCOMPARE(errno, EMSGSIZE);
    close(pair[0]);
    close(pair[1]);

    ReaderSettings settings;
    settings.program = QFile::encodeName(ReaderProgram);
    QString error;
    const auto reader = ReaderProcess::start(settings, error);
    QVERIFY2(reader, qPrintable(error));
    std::vector<std::string> terms;
    for (int i = 0; i < 80; ++i)
        terms.push_back(std::to_string(i) + std::string(1200, 'x'));
    const std::string query = extractprotocol::encodeQuery(terms);
    QVERIFY(query.size() > extractprotocol::MaxMessage);
    QVERIFY(reader->send(query));
    const int document = open(QFile::encodeName(fixture("notes-utf8.txt")).constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(document >= 0);
    (void)reader->send(extractprotocol::encodeDocument(1), document); // the reader may have ended already
    close(document);
    pollfd ended{reader->socket(), POLLIN, 0};
    QCOMPARE(poll(&ended, 1, 60000), 1);
    // Gone (a reset when the document's message was still waiting for it): no answer.
    QVERIFY(extractprotocol::receiveMessage(reader->socket(), message, &fd) <= 0);
    QCOMPARE(reader->collectEnd(), QStringLiteral("the reader ended unexpectedly (status 1)"));
}

void TestContentPool::crashCostsOneDocument()
{
    const QString crash = m_dir.path() + QStringLiteral("/crash-many.txt");
    writeFile(crash, "ORVENDALE-TEST-FAULT:crash\n");
    QList<QByteArray> paths;
    for (int i = 0; i < 6; ++i)
        paths << QFile::encodeName(i % 2 ? crash : fixture("notes-utf8.txt"));
    const auto answers = search(QStringLiteral("retriever"), paths);
    QCOMPARE(answers.size(), size_t(6));
    for (int i = 0; i < 6; ++i)
        QCOMPARE(outcomeText(answers.at(quint64(i))).left(12), QString(i % 2 ? "not readable" : "hit"));
}

// A reader holds its next document besides the one it reads; when it dies or overruns, the ones it
// had not started are read by another, never lost or blamed.
void TestContentPool::documentsHeldByAnEndedReaderAreRead_data()
{
    QTest::addColumn<QByteArray>("fault");
    QTest::addColumn<bool>("remember");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("crash") << QByteArray("crash") << false << "not readable: the reader failed (signal 4)";
    QTest::newRow("crash, text remembered")
        << QByteArray("crash") << true << "not readable: the reader failed (signal 4)";
    QTest::newRow("overrun") << QByteArray("hang") << false << "not readable: took longer than 3 s";
}

void TestContentPool::documentsHeldByAnEndedReaderAreRead()
{
    QFETCH(QByteArray, fault);
    QFETCH(bool, remember);
    QFETCH(QString, outcome);
    const QString faulty = m_dir.path() + QStringLiteral("/held-") + QString::fromLatin1(fault) + ".txt";
    writeFile(faulty, "ORVENDALE-TEST-FAULT:" + fault + "\n");
    TextCache cache(m_dir.path() + QStringLiteral("/cache-held-") + QString::fromLatin1(fault));
    if (remember)
        m_search->setTextCache(&cache);
    m_search->setReaderCount(1); // the documents after the faulty one wait in its reader's hand
    const QByteArray good = QFile::encodeName(fixture("notes-utf8.txt"));
    const auto answers = search(QStringLiteral("retriever"), {QFile::encodeName(faulty), good, good, good});
    QCOMPARE(answers.size(), size_t(4));
    QCOMPARE(outcomeText(answers.at(0)), outcome);
    for (quint64 id = 1; id < 4; ++id)
        QCOMPARE(outcomeText(answers.at(id)), QStringLiteral("hit"));
    m_search->setTextCache(nullptr);
}

void TestContentPool::stopEndsAHangingReader()
{
    const QString hang = m_dir.path() + QStringLiteral("/hang-stop.txt");
    writeFile(hang, "ORVENDALE-TEST-FAULT:hang\n");
    m_search->setTimeLimit(600000);
    QSignalSpy finished(m_search.get(), &ContentSearch::finished);
    QSignalSpy answered(m_search.get(), &ContentSearch::answered);
    m_search->start(parseContentQuery("needle"));
    m_search->add({{0, QFile::encodeName(hang)}, {1, QFile::encodeName(hang)}, {2, QFile::encodeName(hang)}});
    m_search->finishAdding();
    QTest::qWait(300); // both readers are now inside a document that never ends
    m_search->stop();
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.at(0).at(0).toBool(), true);
    QVERIFY(!m_search->isRunning());
    QTest::qWait(100);
    QCOMPARE(answered.size(), 0);
    QCOMPARE(finished.size(), 1);
    // The pool serves the next search.
    const auto answers = search(QStringLiteral("retriever"), {QFile::encodeName(fixture("notes-utf8.txt"))});
    QCOMPARE(outcomeText(answers.at(0)), QStringLiteral("hit"));
}

// Opening a document on a share that stopped answering never returns: STOP does not wait for it,
// the next search works meanwhile, and the search left behind reports nothing once it is let go,
// not even when its window's side is gone by then.
void TestContentPool::stopLeavesASearchWaitingToOpenBehind()
{
    setOpenCall(&openOnStuckShare);
    const QByteArray stuck = QFile::encodeName(m_dir.path() + QStringLiteral("/stuck-needle.txt"));
    writeFile(QFile::decodeName(stuck), "needle\n");
    const QByteArray plain = QFile::encodeName(fixture("notes-utf8.txt"));
    QSignalSpy finished(m_search.get(), &ContentSearch::finished);
    QSignalSpy answered(m_search.get(), &ContentSearch::answered);
    m_search->start(parseContentQuery("needle"));
    m_search->add({{0, stuck}, {1, plain}});
    m_search->finishAdding();
    QVERIFY(openWaitsOnStuckShare(1));
    m_search->stop(); // waiting for the request would never return
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.at(0).at(0).toBool(), true);

    const auto answers = search(QStringLiteral("retriever"), {plain});
    QCOMPARE(outcomeText(answers.at(0)), QStringLiteral("hit"));
    const qsizetype answeredBefore = answered.size();

    // A second search waits on the share too, and its object is gone before the share answers.
    m_search->start(parseContentQuery("needle"));
    m_search->add({{7, stuck}});
    m_search->finishAdding();
    QVERIFY(openWaitsOnStuckShare(2));
    QSignalSpy secondFinished(m_search.get(), &ContentSearch::finished);
    m_search.reset();
    QCOMPARE(secondFinished.size(), 1);

    init();
    QSignalSpy laterAnswered(m_search.get(), &ContentSearch::answered);
    releaseStuckShare();
    QTest::qWait(300); // the searches left behind open the file now, and end
    QCOMPARE(answered.size(), answeredBefore);
    QCOMPARE(laterAnswered.size(), 0);
    setOpenCall(nullptr);
}

void TestContentPool::readersEndWhenIdle()
{
    m_search->setIdleTimeout(200);
    search(QStringLiteral("x"),
           {QFile::encodeName(fixture("notes-utf8.txt")), QFile::encodeName(fixture("report.odt"))});
    QVERIFY(m_search->readerCount() > 0);
    QTRY_COMPARE(m_search->readerCount(), 0);
}

void TestContentPool::nameThatIsNotUtf8()
{
    const QByteArray path = QFile::encodeName(m_dir.path()) + "/caf\xE9 notes.txt";
    {
        FILE *f = fopen(path.constData(), "w");
        QVERIFY(f);
        fputs("the needle is here\n", f);
        fclose(f);
    }
    const auto answers = search(QStringLiteral("needle"), {path});
    unlink(path.constData()); // QTemporaryDir cannot name it
    QCOMPARE(outcomeText(answers.at(0)), QStringLiteral("hit"));
    QCOMPARE(answers.at(0).text, QStringLiteral("the needle is here"));
}

void TestContentPool::encodingsInsideTheFilter_data()
{
    // Code pages other than 1252 are converted by Qt's converters: they must work inside the
    // reader's system call filter too.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("query");
    QTest::newRow("rtf cyrillic code page")
        << QByteArray("{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2 world}") << "ПРИВЕТ";
    QTest::newRow("rtf greek code page") << QByteArray("{\\rtf1\\ansi\\ansicpg1253 \\'d3\\'cf\\'d6\\'cf\\'d3}")
                                         << "σοφος";
    QTest::newRow("rtf unicode escapes") << QByteArray("{\\rtf1\\uc1 Stra\\u223?e \\u-10179?\\u-8704?}") << "STRASSE 😀";
    QTest::newRow("utf-16 big endian") << (QByteArray("\xFE\xFF", 2) + QByteArray("\0n\0e\0e\0d\0l\0e", 12))
                                       << "needle";
}

void TestContentPool::encodingsInsideTheFilter()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, query);
    const QString path = m_dir.path() + QStringLiteral("/encoded-") + QString::number(QTest::currentDataTag()[0]);
    writeFile(path, content);
    const auto answers = search(query, {QFile::encodeName(path)});
    QCOMPARE(outcomeText(answers.at(0)), QStringLiteral("hit"));
}

void TestContentPool::missingReaderProgram()
{
    m_search->setReaderProgram(m_dir.path() + QStringLiteral("/no-such-reader"));
    const auto answers = search(QStringLiteral("needle"), {QFile::encodeName(fixture("notes-utf8.txt"))});
    QVERIFY(
        outcomeText(answers.at(0)).startsWith(QStringLiteral("not readable: the reader program could not be started")));
}

void TestContentPool::rowsGoOnWhenConfirmed_data()
{
    QTest::addColumn<bool>("everyFile");
    QTest::addColumn<int>("notReadable");
    QTest::newRow("the category named the formats") << false << 1;
    QTest::newRow("every file is tried") << true << 0;
}

void TestContentPool::rowsGoOnWhenConfirmed()
{
    // Rows as the walk makes them, one of them named by bytes that are not UTF-8, one of a format
    // no reader knows.
    QFETCH(bool, everyFile);
    QFETCH(int, notReadable);
    const QByteArray odd = QFile::encodeName(m_dir.path()) + "/r\xE9sum\xE9.txt";
    {
        FILE *f = fopen(odd.constData(), "w");
        QVERIFY(f);
        fputs("marmalade in a file with an odd name\n", f);
        fclose(f);
    }
    const QString binary = m_dir.path() + QStringLiteral("/data.bin");
    writeFile(binary, QByteArray(100, '\0'));
    const QList<QByteArray> paths{QFile::encodeName(fixture("report.docx")), QFile::encodeName(fixture("budget.ods")),
                                  odd, QFile::encodeName(binary), QFile::encodeName(fixture("slides.pptx"))};
    QList<ResultRow> rows;
    for (const QByteArray &path : paths) {
        ResultRow row;
        row.setPathBytes(path);
        rows.append(row);
    }
    ContentRows contentRows(m_search.get());
    QList<QByteArray> confirmed;
    QStringList found;
    connect(&contentRows, &ContentRows::rowsConfirmed,
            [&](const QList<ResultRow> &batch, const QList<RowFinding> &findings) {
                for (const ResultRow &row : batch)
                    confirmed << row.pathBytes();
                for (const RowFinding &finding : findings)
                    found << finding.text;
            });
    QSignalSpy finished(&contentRows, &ContentRows::finished);
    contentRows.start(parseContentQuery("marmalade"), everyFile);
    contentRows.add(rows.mid(0, 2));
    contentRows.add(rows.mid(2));
    contentRows.walkEnded();
    QVERIFY(finished.wait(60000));
    unlink(odd.constData());
    QCOMPARE(finished.at(0).at(0).toBool(), false);
    std::sort(confirmed.begin(), confirmed.end());
    QList<QByteArray> expected{paths[0], paths[1], paths[2], paths[4]};
    std::sort(expected.begin(), expected.end());
    QCOMPARE(confirmed, expected);
    QCOMPARE(found.size(), 4);
    QVERIFY(found.contains(QStringLiteral("marmalade in a file with an odd name")));
    QCOMPARE(contentRows.documentsRead(), 5);
    QCOMPARE(contentRows.documentsFound(), 5);
    QCOMPARE(contentRows.tally().notReadableCount(), notReadable);
}

void TestContentPool::tally_data()
{
    QTest::addColumn<bool>("everyFile");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<int>("settled");
    QTest::addColumn<int>("notReadable");
    const int hit = int(ContentOutcome::Hit), noHit = int(ContentOutcome::NoHit);
    const int notReadable = int(ContentOutcome::NotReadable), unrecognised = int(ContentOutcome::Unrecognised);
    QTest::newRow("hit") << false << hit << hit << 0;
    QTest::newRow("unknown format where the category named it") << false << unrecognised << notReadable << 1;
    QTest::newRow("unknown format where every file is tried") << true << unrecognised << noHit << 0;
    QTest::newRow("not readable where every file is tried") << true << notReadable << notReadable << 1;
}

void TestContentPool::tally()
{
    QFETCH(bool, everyFile);
    QFETCH(int, outcome);
    QFETCH(int, settled);
    QFETCH(int, notReadable);
    ContentTally tally(everyFile);
    ContentAnswer answer;
    answer.outcome = ContentOutcome(outcome);
    answer.text = QStringLiteral("why");
    QCOMPARE(int(tally.settle(answer, QStringLiteral("/a/b.docx"))), settled);
    QCOMPARE(tally.notReadableCount(), notReadable);
    QCOMPARE(tally.notReadableToolTip(), notReadable ? QStringLiteral("/a/b.docx: why") : QString());
}

void TestContentPool::statusTexts()
{
    QCOMPARE(readingProgressText(3, 1200).left(11), QStringLiteral("Reading 3 o"));
    QVERIFY(readingProgressText(3, 1200).endsWith(QStringLiteral(" documents")));
    QCOMPARE(notReadableText(7), QStringLiteral("Not readable: 7"));
    // The tool tip lists 20 and says there are more.
    ContentTally tally(false);
    ContentAnswer answer;
    answer.outcome = ContentOutcome::NotReadable;
    answer.text = QStringLiteral("damaged");
    for (int i = 0; i < 25; ++i)
        tally.settle(answer, QStringLiteral("/d/%1.docx").arg(i));
    QCOMPARE(tally.notReadableCount(), 25);
    const QStringList lines = tally.notReadableToolTip().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 21);
    QCOMPARE(lines.first(), QStringLiteral("/d/0.docx: damaged"));
    QCOMPARE(lines.last(), QStringLiteral("…"));
}

void TestContentPool::foundTexts_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("found");
    QTest::newRow("pdf page") << int(PlaceKind::Page) << 3 << ""
                              << "page 3: …the needle…";
    QTest::newRow("sheet by its name") << int(PlaceKind::Sheet) << 2 << "Budget"
                                       << "Budget: …the needle…";
    QTest::newRow("sheet name with a line break") << int(PlaceKind::Sheet) << 2 << "Q1\nplan"
                                                  << "Q1 plan: …the needle…";
    QTest::newRow("sheet without a name") << int(PlaceKind::Sheet) << 1 << ""
                                          << "…the needle…";
    QTest::newRow("slide") << int(PlaceKind::Slide) << 4 << "page4"
                           << "slide 4: …the needle…";
    QTest::newRow("no place") << -1 << 0 << ""
                              << "…the needle…";
}

void TestContentPool::foundTexts()
{
    QFETCH(int, kind);
    QFETCH(int, number);
    QFETCH(QString, name);
    QFETCH(QString, found);
    ContentAnswer answer;
    answer.outcome = ContentOutcome::Hit;
    answer.text = QStringLiteral("…the needle…");
    answer.placeKind = kind;
    answer.placeNumber = number;
    answer.placeName = name;
    QCOMPARE(foundText(answer), found);
}

// A second search over the same files answers from the cache, without a reader: every format, its
// places and counts, documents that are not readable, and for other words than the first search's.
void TestContentPool::secondSearchAnswersFromTheCache()
{
    QList<QByteArray> paths;
    for (const char *file : {"report.docx", "report.odt", "report.rtf", "budget.xlsx", "budget.ods", "slides.pptx",
                             "slides.odp", "notes-utf8.txt", "notes-utf16.txt"})
        paths << QFile::encodeName(fixture(file));
    for (const char *file :
         {"words.pdf", "words.doc", "budget.xls", "slides.ppt", "encrypted.pdf", "scanned.pdf", "encrypted.doc"})
        paths << QFile::encodeName(legacyFixture(file));
    const QStringList queries{"marmalade",          "STRASSE", "xylophone", "marzipanvault", "quetzalplume narwhal",
                              "\"apricot banana\"", "budget"};
    std::map<QString, std::map<quint64, ContentAnswer>> read;
    for (const QString &query : queries)
        read[query] = search(query, paths);

    TextCache cache(m_dir.path() + QStringLiteral("/cache-second"));
    m_search->setTextCache(&cache);
    const auto recording = search(QStringLiteral("marmalade"), paths);
    for (const auto &[id, answer] : read[QStringLiteral("marmalade")])
        QCOMPARE(answerText(recording.at(id)), answerText(answer));

    for (const QString &query : queries) {
        const auto cached = searchWithoutReaders(query, paths, &cache);
        QCOMPARE(cached.size(), read[query].size());
        for (const auto &[id, answer] : read[query])
            QCOMPARE(answerText(cached.at(id)) + ' ' + query, answerText(answer) + ' ' + query);
    }
}

void TestContentPool::changedFileIsReadAgain()
{
    const QString path = m_dir.path() + QStringLiteral("/changing.txt");
    writeFile(path, "the needle is here\n");
    TextCache cache(m_dir.path() + QStringLiteral("/cache-changed"));
    m_search->setTextCache(&cache);
    QCOMPARE(outcomeText(search(QStringLiteral("needle"), {QFile::encodeName(path)}).at(0)), QStringLiteral("hit"));
    QCOMPARE(outcomeText(searchWithoutReaders(QStringLiteral("needle"), {QFile::encodeName(path)}, &cache).at(0)),
             QStringLiteral("hit"));
    writeFile(path, "the thread is here\n"); // the same size
    QVERIFY(wentToAReader(searchWithoutReaders(QStringLiteral("needle"), {QFile::encodeName(path)}, &cache).at(0)));
    QCOMPARE(outcomeText(search(QStringLiteral("needle"), {QFile::encodeName(path)}).at(0)), QStringLiteral("no hit"));
    QCOMPARE(outcomeText(searchWithoutReaders(QStringLiteral("thread"), {QFile::encodeName(path)}, &cache).at(0)),
             QStringLiteral("hit"));
}

// A file the user can no longer open is not answered from the cache, and its text leaves the cache.
void TestContentPool::unreadableFileIsNotShownFromTheCache()
{
    const QByteArray path = QFile::encodeName(m_dir.path()) + "/secr\xE9t.txt"; // not valid UTF-8
    {
        FILE *f = fopen(path.constData(), "w");
        QVERIFY(f);
        fputs("the needle is here\n", f);
        fclose(f);
    }
    TextCache cache(m_dir.path() + QStringLiteral("/cache-unreadable"));
    m_search->setTextCache(&cache);
    QCOMPARE(outcomeText(search(QStringLiteral("needle"), {path}).at(0)), QStringLiteral("hit"));
    const int fd = open(path.constData(), O_RDONLY | O_CLOEXEC);
    const auto identity = TextCache::identify(fd);
    close(fd);
    QVERIFY(identity);
    QVERIFY(cache.lookup(*identity));
    QCOMPARE(chmod(path.constData(), 0), 0);
    std::map<quint64, ContentAnswer> answers;
    {
        // The worker thread the search starts inherits the dropped override.
        searchtest::WithoutAccessOverride ordinaryUser;
        const int probe = open(path.constData(), O_RDONLY | O_CLOEXEC);
        if (probe >= 0) {
            close(probe);
            unlink(path.constData());
            QSKIP("this user can read any file");
        }
        answers = searchWithoutReaders(QStringLiteral("needle"), {path}, &cache);
    }
    unlink(path.constData());
    QCOMPARE(outcomeText(answers.at(0)), QStringLiteral("not readable: cannot be opened: Permission denied"));
    QVERIFY(!cache.lookup(*identity));
}

void TestContentPool::switchedOffReadsEverything_data()
{
    QTest::addColumn<bool>("unset"); // no cache at all, or the cache switched off
    QTest::newRow("no cache") << true;
    QTest::newRow("cache switched off") << false;
}

void TestContentPool::switchedOffReadsEverything()
{
    QFETCH(bool, unset);
    TextCache cache(m_dir.path() + QStringLiteral("/cache-switch-") + QString::number(unset));
    m_search->setTextCache(&cache);
    const QList<QByteArray> paths{QFile::encodeName(fixture("report.docx")),
                                  QFile::encodeName(legacyFixture("words.pdf"))};
    search(QStringLiteral("marmalade"), paths);
    if (!unset)
        cache.setEnabled(false);
    const auto answers = searchWithoutReaders(QStringLiteral("marmalade"), paths, unset ? nullptr : &cache);
    for (const auto &[id, answer] : answers)
        QVERIFY2(wentToAReader(answer), qPrintable(outcomeText(answer)));
    QCOMPARE(answers.size(), size_t(2));
}

void TestContentPool::recordedTextTravelsInPieces_data()
{
    QTest::addColumn<int>("bytes");
    QTest::addColumn<bool>("kept");
    QTest::newRow("many pieces") << 400 * 1000 << true;
    QTest::newRow("more than a reader records") << 17 * 1000 * 1000 << false;
}

// A document's text crosses to the window in pieces and comes back whole; text beyond what a reader
// records is still answered, but read again next time.
void TestContentPool::recordedTextTravelsInPieces()
{
    QFETCH(int, bytes);
    QFETCH(bool, kept);
    QByteArray text;
    text.reserve(bytes + 100);
    for (int line = 0; text.size() < bytes; ++line)
        text += "line " + QByteArray::number(line) + " of plain words about nothing much\n";
    text += "and at the very end a needle\n";
    const QString path = m_dir.path() + QStringLiteral("/long-%1.txt").arg(bytes);
    writeFile(path, text);
    TextCache cache(m_dir.path() + QStringLiteral("/cache-long-%1").arg(bytes));
    m_search->setTextCache(&cache);
    m_search->setTimeLimit(300000);
    const auto read = search(QStringLiteral("needle"), {QFile::encodeName(path)});
    QCOMPARE(outcomeText(read.at(0)), QStringLiteral("hit"));
    const auto cached = searchWithoutReaders(QStringLiteral("needle"), {QFile::encodeName(path)}, &cache);
    if (kept)
        QCOMPARE(answerText(cached.at(0)), answerText(read.at(0)));
    else
        QVERIFY2(wentToAReader(cached.at(0)), qPrintable(outcomeText(cached.at(0))));
}

void TestContentPool::failuresOfTheReaderAreNotRemembered_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("reader crashes") << QByteArray("ORVENDALE-TEST-FAULT:crash\n");
    QTest::newRow("reader hangs") << QByteArray("ORVENDALE-TEST-FAULT:hang\n");
    QTest::newRow("reader is stopped") << QByteArray("ORVENDALE-TEST-FAULT:call:write\n");
}

// A crash or a time-out says nothing lasting about the document: the next search reads it again.
void TestContentPool::failuresOfTheReaderAreNotRemembered()
{
    QFETCH(QByteArray, content);
    const QString path = m_dir.path() + QStringLiteral("/fault-%1.txt").arg(QTest::currentDataTag());
    writeFile(path, content);
    TextCache cache(m_dir.path() + QStringLiteral("/cache-fault-%1").arg(QTest::currentDataTag()));
    m_search->setTextCache(&cache);
    m_search->setTimeLimit(1000);
    QVERIFY(outcomeText(search(QStringLiteral("needle"), {QFile::encodeName(path)}).at(0)).startsWith("not readable"));
    QVERIFY(wentToAReader(searchWithoutReaders(QStringLiteral("needle"), {QFile::encodeName(path)}, &cache).at(0)));
}

// What the readers answered, a text or a lasting reason, is remembered with their version: the
// same readers are answered from the cache, other readers read each document again.
void TestContentPool::otherReadersReadAgain()
{
    const QList<QByteArray> paths{QFile::encodeName(fixture("notes-utf8.txt")),
                                  QFile::encodeName(legacyFixture("scanned.pdf"))};
    const QString folder = m_dir.path() + QStringLiteral("/cache-readers");
    {
        TextCache cache(folder);
        m_search->setTextCache(&cache);
        search(QStringLiteral("retriever"), paths);
        m_search->setTextCache(nullptr);
        const auto cached = searchWithoutReaders(QStringLiteral("retriever"), paths, &cache);
        QCOMPARE(outcomeText(cached.at(0)), QStringLiteral("hit"));
        QCOMPARE(outcomeText(cached.at(1)), QStringLiteral("not readable: no text (scanned?)"));
    }
    TextCache newer(folder, TextCache::defaultLimit, ReaderVersion + 1);
    const auto answers = searchWithoutReaders(QStringLiteral("retriever"), paths, &newer);
    QVERIFY(wentToAReader(answers.at(0)));
    QVERIFY(wentToAReader(answers.at(1)));
}

// A document with places is listed at its first hit; the count of its places follows from a whole
// reading. A hit in the last place, or in a document without places, is counted at once.
void TestContentPool::hitIsAnsweredBeforeItsCount_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("pending"); // the first answer leaves the count to follow
    QTest::addColumn<int>("hits");
    QTest::newRow("pdf, a word on both pages") << legacyFixture("words.pdf") << "headerlark" << true << 2;
    QTest::newRow("pdf, a word on the last page") << legacyFixture("words.pdf") << "marzipanvault" << false << 1;
    QTest::newRow("pdf, the last word on the last page")
        << legacyFixture("words.pdf") << "headerlark marzipanvault" << false << 1;
    QTest::newRow("workbook, words on different sheets") << fixture("budget.xlsx") << "revenue xylophone" << false << 0;
    QTest::newRow("workbook, first sheet of two") << fixture("budget.xlsx") << "revenue" << true << 1;
    QTest::newRow("workbook, last sheet") << fixture("budget.xlsx") << "xylophone" << false << 1;
    QTest::newRow("presentation, first slide") << fixture("slides.pptx") << "welcome" << true << 1;
    QTest::newRow("document without places") << fixture("report.docx") << "quokka" << false << 1;
    QTest::newRow("no hit: nothing follows") << legacyFixture("words.pdf") << "quetzalplume narwhal" << false << 0;
}

void TestContentPool::hitIsAnsweredBeforeItsCount()
{
    QFETCH(QString, file);
    QFETCH(QString, query);
    QFETCH(bool, pending);
    QFETCH(int, hits);
    const auto answers = search(query, {QFile::encodeName(file)});
    QCOMPARE(answers.size(), size_t(1));
    QCOMPARE(m_firstHits.at(0) == ContentAnswer::HitsPending, pending);
    QCOMPARE(answers.at(0).hits, hits);
    // The documents answered are the documents handed in: a count is not a second document.
    QCOMPARE(m_search->documentsAnswered(), qint64(1));
}

// A real manual with a word on many of its pages: the whole reading that counts them records the
// text, and the count the cache gives later is the same.
void TestContentPool::countOfARealManualIsRemembered()
{
    const QByteArray manual = "/usr/share/doc/glpk-doc/glpk.pdf";
    QVERIFY2(QFile::exists(QString::fromLatin1(manual)), "the test set-up installs glpk-doc");
    TextCache cache(m_dir.path() + QStringLiteral("/cache-count"));
    m_search->setTextCache(&cache);
    m_search->setTimeLimit(300000); // real work on a busy machine
    const auto read = search(QStringLiteral("simplex"), {manual});
    QCOMPARE(outcomeText(read.at(0)), QStringLiteral("hit"));
    QCOMPARE(m_firstHits.at(0), ContentAnswer::HitsPending);
    QVERIFY2(read.at(0).hits > 1, qPrintable(answerText(read.at(0))));
    const auto cached = searchWithoutReaders(QStringLiteral("simplex"), {manual}, &cache);
    QCOMPARE(answerText(cached.at(0)), answerText(read.at(0)));
    QCOMPARE(m_firstHits.at(0), read.at(0).hits);
}

// The whole reading fails (here: the document is gone when it is opened again): the hit stays, its
// count is unknown.
void TestContentPool::countThatCannotBeMadeIsUnknown()
{
    setOpenCall(&openOnlyOnce);
    const auto answers = search(QStringLiteral("headerlark"), {QFile::encodeName(legacyFixture("words.pdf"))});
    setOpenCall(nullptr);
    QCOMPARE(m_firstHits.at(0), ContentAnswer::HitsPending);
    QCOMPARE(outcomeText(answers.at(0)), QStringLiteral("hit"));
    QCOMPARE(answers.at(0).hits, ContentAnswer::HitsUnknown);
}

ORVENDALE_TEST_MAIN(TestContentPool)
#include "tst_content_pool.moc"
