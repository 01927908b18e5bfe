// The walk on a file system whose every status query waits, as on a network share, or that stops
// answering: queries overlap, the rows keep their order, and neither a stop nor closing the window
// waits for queries in flight. The file system stays local; a stand-in for the status query (see
// search/filestatus.h) does the waiting.
#include "testenv.h"
#include "searchtesttools.h"
#include "search/filestatus.h"
#include "search/resultmodel.h"
#include "search/searchcontroller.h"

#include <QDir>
#include <QProgressBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>

#include <cstdio>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

using namespace searchtest;

namespace {

// The stand-in share. Each query waits `delayMicros`, and while the share is not answering, until it
// answers again; the tests see how many queries wait at once. The walk's own thread (known once it
// enters its first folder) also builds rows, so it may be in a query itself: a test can have its
// queries answered while the helpers' are not.
struct SlowShare {
    static inline std::atomic<int> delayMicros{0};
    static inline std::atomic<bool> answering{true};
    static inline std::atomic<int> inFlight{0};
    static inline std::atomic<int> mostInFlight{0};
    static inline std::atomic<pid_t> walkThread{0};
    static inline std::atomic<bool> answeringWalk{false};
    static inline std::atomic<int> walkInFlight{0};

    static int statusQuery(int folderFd, const char *name, int flags, unsigned int mask, struct statx *out)
    {
        const bool onWalk = ::gettid() == walkThread.load();
        if (onWalk)
            ++walkInFlight;
        const int now = ++inFlight;
        int most = mostInFlight.load();
        while (now > most && !mostInFlight.compare_exchange_weak(most, now)) { }
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicros.load()));
        while (!answering.load() && !(onWalk && answeringWalk.load()))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const int result = ::statx(folderFd, name, flags, mask, out);
        --inFlight;
        if (onWalk)
            --walkInFlight;
        return result;
    }
    // Queries of the helpers in flight.
    static int helpersInFlight() { return inFlight.load() - walkInFlight.load(); }
    // For the walk's folder observer: called on the walk's thread.
    static void noteWalkThread(const QString &) { walkThread = ::gettid(); }

    static void open(int delay)
    {
        delayMicros = delay;
        answering = true;
        answeringWalk = false;
        walkThread = 0;
        mostInFlight = 0;
        setFileStatusCall(statusQuery);
    }
};

// Threads of this process: a walk left behind, and its helpers, are gone once it is back to what it
// was before the test.
int threadCount()
{
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// `folders` folders of `files` files each (named so that their order on disk is not their names').
void makeTree(const QString &root, int folders, int files)
{
    for (int f = 0; f < folders; ++f) {
        for (int i = 0; i < files; ++i)
            makeFile(QStringLiteral("%1/folder-%2/file-%3.pdf").arg(root).arg(f).arg((i * 7919) % 100003), i % 5);
    }
}

} // namespace

class TestSlowWalk : public QObject {
    Q_OBJECT
private slots:
    void init() { m_threadsBefore = threadCount(); }
    void cleanup();
    void queriesOverlapAndRowsKeepTheirOrder_data();
    void queriesOverlapAndRowsKeepTheirOrder();
    void stopLeavesWaitingQueriesBehind();
    void stuckShareHoldsNeitherStopNorClosing_data();
    void stuckShareHoldsNeitherStopNorClosing();

private:
    int m_threadsBefore = 0;
};

// Queries left waiting by a test end before the next one starts, and so does a walk left behind
// (it deletes itself through the event loop); the real query comes back.
void TestSlowWalk::cleanup()
{
    SlowShare::answering = true;
    SlowShare::walkThread = 0;
    QTRY_COMPARE_WITH_TIMEOUT(SlowShare::inFlight.load(), 0, 30000);
    QTest::qWaitFor([this] { return threadCount() <= m_threadsBefore; }, 30000);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    setFileStatusCall(nullptr);
}

void TestSlowWalk::queriesOverlapAndRowsKeepTheirOrder_data()
{
    QTest::addColumn<int>("folders");
    QTest::addColumn<int>("files");
    QTest::addColumn<bool>("oddNames"); // folder and file names that are not UTF-8
    QTest::newRow("many small folders") << 30 << 12 << false;
    QTest::newRow("folders larger than a chunk") << 2 << 400 << false;
    QTest::newRow("names that are not UTF-8") << 20 << 12 << true;
}

void TestSlowWalk::queriesOverlapAndRowsKeepTheirOrder()
{
    QFETCH(int, folders);
    QFETCH(int, files);
    QFETCH(bool, oddNames);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    makeTree(dir.path(), folders, files);
    if (oddNames) { // every folder, and the first file of each, renamed to bytes that are not UTF-8
        const QByteArray root = QFile::encodeName(dir.path());
        for (int f = 0; f < folders; ++f) {
            const QByteArray folder = root + "/folder-" + QByteArray::number(f);
            const QByteArray odd = root + "/f\xe9\xff-" + QByteArray::number(f);
            QCOMPARE(::rename((folder + "/file-0.pdf").constData(), (folder + "/caf\xe9-0.pdf").constData()), 0);
            QCOMPARE(::rename(folder.constData(), odd.constData()), 0);
        }
    }
    ResultModel quick;
    runWalk(quick, dir.path(), QStringLiteral("pdf"));
    QCOMPARE(quick.rowCount(), folders * files);

    SlowShare::open(3000);
    ResultModel slow;
    runWalk(slow, dir.path(), QStringLiteral("pdf"));
    // Many queries waited at once (a walk that asks one at a time has one; how many depends on how
    // fast the folders come in, which a loaded or instrumented build slows), and the list is the
    // same, row for row, sizes included.
    QVERIFY2(SlowShare::mostInFlight >= 8, qPrintable(QString::number(SlowShare::mostInFlight)));
    QCOMPARE(captionsOf(slow), captionsOf(quick));
    for (int i = 0; i < quick.rowCount(); ++i) {
        QCOMPARE(slow.row(i).size, quick.row(i).size);
        // Each row names its file by the file system's own bytes.
        QCOMPARE(slow.pathBytes(i), quick.pathBytes(i));
        struct stat info;
        QCOMPARE(::lstat(slow.pathBytes(i).constData(), &info), 0);
    }
    if (oddNames) {
        QVERIFY(slow.pathBytes(0).contains("\xe9\xff"));
        // QTemporaryDir cannot remove names that are not UTF-8: the bytes are removed here.
        dir.setAutoRemove(false);
        std::filesystem::remove_all(std::filesystem::path(QFile::encodeName(dir.path()).toStdString()));
    }
}

// Dozens of queries wait on a share that has stopped answering: the walk still ends on the stop,
// with the rows that were ready in order, and leaves the helpers' queries to them. The walk's own
// thread may be in a query itself when the stop comes (it builds rows too): it notices the stop once
// that query returns, so here the share answers the walk, never the helpers. (A walk whose own query
// never returns is left behind by the window: stuckShareHoldsNeitherStopNorClosing.)
void TestSlowWalk::stopLeavesWaitingQueriesBehind()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    makeTree(dir.path(), 40, 50);
    SlowShare::open(3000);
    const auto run = std::make_shared<SearchRun>();
    const std::unique_ptr<TFileSearcher, LeaveRunningSearcher> searcher(
        new TFileSearcher(run, dir.path(), QStringLiteral("pdf"), SearchOptions(), SlowShare::noteWalkThread));
    // The walk's signals come from its own thread: they are counted here, on this one, as the
    // window takes them (a spy would be written by the walk's thread while this one reads it).
    QObject here;
    int stopped = 0;
    bool ended = false;
    connect(
        searcher.get(), &TFileSearcher::stopNoticed, &here, [&stopped] { ++stopped; }, Qt::QueuedConnection);
    connect(
        searcher.get(), &TFileSearcher::walkFinished, &here, [&ended] { ended = true; }, Qt::QueuedConnection);
    searcher->start();
    QTRY_VERIFY_WITH_TIMEOUT(SlowShare::helpersInFlight() >= 16, 20000);
    SlowShare::answering = false;
    run->requestStop();
    SlowShare::answeringWalk = true;
    QTRY_VERIFY_WITH_TIMEOUT(ended, 20000);
    QVERIFY(searcher->wait(20000));
    QVERIFY(SlowShare::helpersInFlight() >= 16); // none of them was waited for
    QVERIFY(stopped > 0);
    // The rows handed over are a beginning of the walk, in order: no row comes after a missing one.
    QList<ResultRow> rows;
    for (RowBatch &batch : run->takeBatches())
        rows.append(batch.rows);
    QVERIFY(rows.size() < 40 * 50);
    ResultModel quick;
    setFileStatusCall(nullptr);
    runWalk(quick, dir.path(), QStringLiteral("pdf"));
    for (qsizetype i = 0; i < rows.size(); ++i)
        QCOMPARE(rows[i].path(), quick.row(int(i)).path());
}

// The share stops answering from the first query on, so the walk itself waits in one. STOP ends the
// search all the same, and closing the window does not wait for the walk either.
void TestSlowWalk::stuckShareHoldsNeitherStopNorClosing_data()
{
    QTest::addColumn<bool>("closeWindow");
    QTest::newRow("STOP") << false;
    QTest::newRow("closing the window") << true;
}

void TestSlowWalk::stuckShareHoldsNeitherStopNorClosing()
{
    QFETCH(bool, closeWindow);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    makeTree(dir.path(), 4, 300);
    SlowShare::open(0);
    SlowShare::answering = false;
    ResultModel model;
    QStatusBar statusBar;
    auto controller = std::make_unique<SearchController>(&model, &statusBar);
    QSignalSpy finished(controller.get(), &SearchController::finished);
    controller->start(Category::Pdf, dir.path(), QStringLiteral("pdf"), SearchOptions());
    QTRY_VERIFY_WITH_TIMEOUT(SlowShare::inFlight >= 2, 20000);
    // The window goes on meanwhile: the search shows it runs.
    QTest::qWait(50);
    QVERIFY(controller->Searching());
    QVERIFY(controller->busyBar()->isVisibleTo(&statusBar));
    if (closeWindow) {
        controller.reset();
        QVERIFY(SlowShare::inFlight >= 2); // closed while the queries still wait
        return;
    }
    controller->stop();
    QVERIFY(finished.wait(20000));
    QVERIFY(SlowShare::inFlight >= 2);
    QCOMPARE(finished.first().at(0).toBool(), true); // interrupted
    QVERIFY(!controller->Searching() && !controller->Walking());
    // A new search runs at once, and nothing of the walk left behind reaches it.
    SlowShare::answering = true;
    setFileStatusCall(nullptr);
    controller->start(Category::Pdf, dir.path(), QStringLiteral("pdf"), SearchOptions());
    QVERIFY(finished.wait(20000));
    QTRY_COMPARE_WITH_TIMEOUT(SlowShare::inFlight.load(), 0, 30000);
    QTest::qWait(100); // anything the old walk still sent arrives now
    QCOMPARE(finished.size(), 2);
    QCOMPARE(model.rowCount(), 4 * 300);
}

ORVENDALE_TEST_MAIN(TestSlowWalk)
#include "tst_slowwalk.moc"
