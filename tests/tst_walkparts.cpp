// The walk's reading parts: a folder read in blocks of any size gives every entry once, bytes
// intact; rows built on several threads (some waiting, as for a cold disk) come back in walk order.
// How long a row's query waits and works is told to the builder by a stand-in for the thread's clock
// (see search/threadtimes.h), so the helpers that join depend on the rows alone, not on the load of
// the machine the test runs on.
#include "testenv.h"

#include "search/folderlisting.h"
#include "search/idleprocessors.h"
#include "search/orderedrowbuilder.h"
#include "search/threadtimes.h"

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
#include <time.h>
#include <unistd.h>

namespace {

// How a row builder of the tests waits for each file: not at all, asleep (a query on a share: the
// processor is free meanwhile), or asleep and as long again at work (cold reads that are processor
// work, as on a virtual disk).
enum class Waiting { No, Asleep, AsleepAndWorking };

// The stand-in for the thread's clock: each thread's times are what its rows' queries said they spent.
struct QueryClock {
    static inline thread_local ThreadTimes spent;
    static ThreadTimes now() { return spent; }
    // One query that waited (a switch, and the clock runs) and, when `working`, worked as long again.
    static void query(std::chrono::nanoseconds waited, bool working)
    {
        spent.switches += 1;
        spent.wallNanos += waited.count();
        if (working) {
            spent.cpuNanos += waited.count();
            spent.wallNanos += waited.count();
        }
    }
};

// Puts the stand-in in place for as long as it lives.
struct WithQueryClock {
    WithQueryClock() { setThreadTimesCall(QueryClock::now); }
    ~WithQueryClock() { setThreadTimesCall(nullptr); }
};

// The calling thread's processor time.
std::chrono::nanoseconds threadProcessorTime()
{
    struct timespec now { };
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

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
    void processorTimesFromKernelLine_data();
    void processorTimesFromKernelLine();
    void idleProcessorsBetweenReadings_data();
    void idleProcessorsBetweenReadings();
    void idleProcessorsOfThisMachine();
    void threadTimesOfThisThread();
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
    QTest::addColumn<int>("waiting");         // how each row waits (see Waiting)
    QTest::addColumn<bool>("processorsBusy"); // as the walk last saw them
    QTest::newRow("one helper, quick") << 40 << 50 << 1 << int(Waiting::No) << false;
    QTest::newRow("many helpers, quick") << 40 << 50 << 8 << int(Waiting::No) << false;
    QTest::newRow("folders across chunk sizes, quick") << 6 << 700 << 8 << int(Waiting::No) << false;
    QTest::newRow("one helper, waiting") << 12 << 30 << 1 << int(Waiting::Asleep) << false;
    QTest::newRow("many helpers, waiting") << 40 << 30 << 8 << int(Waiting::Asleep) << false;
    QTest::newRow("folders across chunk sizes, waiting") << 3 << 520 << 8 << int(Waiting::Asleep) << false;
    QTest::newRow("many helpers, waiting and working, processors busy")
        << 40 << 30 << 8 << int(Waiting::AsleepAndWorking) << true;
    QTest::newRow("many helpers, waiting far away, processors busy") << 40 << 30 << 8 << int(Waiting::Asleep) << true;
}

void TestWalkParts::builderKeepsWalkOrder()
{
    QFETCH(int, folders);
    QFETCH(int, filesPerFolder);
    QFETCH(int, maxHelpers);
    QFETCH(int, waiting);
    QFETCH(bool, processorsBusy);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const WithQueryClock clock;

    QList<QString> expected;
    QList<ResultRow> rows;
    {
        OrderedRowBuilder builder(
            [waiting](int folderFd, const WalkFolderPath &folder, const char *name, unsigned char) {
                ResultRow row;
                row.setName(folder, name, qsizetype(std::strlen(name)));
                struct stat st { };
                row.size = ::fstatat(folderFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 ? qint64(st.st_size) : -1;
                if (waiting == int(Waiting::No))
                    return row;
                // Uneven waits, so that later chunks often finish first. The builder learns what the
                // query cost from the stand-in clock, whatever the sleep took on a busy machine.
                const auto wait = std::chrono::microseconds(20 + (std::strlen(name) * 37) % 200);
                std::this_thread::sleep_for(wait);
                QueryClock::query(wait, waiting == int(Waiting::AsleepAndWorking));
                return row;
            },
            std::size_t(maxHelpers));
        builder.noteProcessorsBusy(processorsBusy);
        for (int f = 0; f < folders; ++f) {
            const QString folderName = QStringLiteral("folder-%1").arg(f);
            QVERIFY(QDir(dir.path()).mkdir(folderName));
            const QString folderPath = dir.filePath(folderName) + QLatin1Char('/');
            const int fd = openFolder(folderPath);
            QVERIFY(fd >= 0);
            const QList<QByteArray> names = makeFiles(fd, filesPerFolder);
            const WalkFolderPath path = makeRowFolder(folderPath, QFile::encodeName(folderPath));
            // Reading ahead (done only while the disk is the limit) never changes the rows, also for a
            // folder that is not there.
            builder.readAhead(fd, path->bytes, {"missing"});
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
        // Processors busy and the rows' queries work about as long as they wait: no helper joins the
        // first. Queries that only wait cost the busy processors nothing: helpers join.
        if (processorsBusy && waiting == int(Waiting::AsleepAndWorking))
            QCOMPARE(builder.helperCount(), std::size_t(1));
        else if (processorsBusy)
            QVERIFY(builder.helperCount() > 1);
    }
    QCOMPARE(rows.size(), expected.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        QCOMPARE(rows[i].path(), expected[i]);
        QCOMPARE(rows[i].size, qint64(0)); // read through the folder's handle after the walk closed its own
    }
}

void TestWalkParts::processorTimesFromKernelLine_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qulonglong>("idle");
    QTest::addColumn<qulonglong>("total");
    // Guest time is part of user and nice already: the last two of ten columns never count twice.
    QTest::newRow("ten columns") << QByteArray("cpu  2099586 11315 1113148 700483 12254 0 9474 5 100 7") << true
                                 << qulonglong(700483 + 12254)
                                 << qulonglong(2099586 + 11315 + 1113148 + 700483 + 12254 + 0 + 9474 + 5);
    QTest::newRow("four columns, an old kernel")
        << QByteArray("cpu 10 20 30 40") << true << qulonglong(40) << qulonglong(100);
    QTest::newRow("line end kept") << QByteArray("cpu 1 2 3 4 5\n") << true << qulonglong(9) << qulonglong(15);
    QTest::newRow("one processor's line") << QByteArray("cpu0 1 2 3 4 5") << false << qulonglong(0) << qulonglong(0);
    QTest::newRow("too few columns") << QByteArray("cpu 1 2 3") << false << qulonglong(0) << qulonglong(0);
    QTest::newRow("not a number") << QByteArray("cpu 1 2 x 4") << false << qulonglong(0) << qulonglong(0);
    QTest::newRow("empty") << QByteArray() << false << qulonglong(0) << qulonglong(0);
}

void TestWalkParts::processorTimesFromKernelLine()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, valid);
    QFETCH(qulonglong, idle);
    QFETCH(qulonglong, total);
    const std::optional<ProcessorTimes> times = parseProcessorTimes(std::string_view(line.constData(), line.size()));
    QCOMPARE(times.has_value(), valid);
    if (!valid)
        return;
    QCOMPARE(qulonglong(times->idle), idle);
    QCOMPARE(qulonglong(times->total), total);
}

void TestWalkParts::idleProcessorsBetweenReadings_data()
{
    QTest::addColumn<qulonglong>("idleBefore");
    QTest::addColumn<qulonglong>("totalBefore");
    QTest::addColumn<qulonglong>("idleAfter");
    QTest::addColumn<qulonglong>("totalAfter");
    QTest::addColumn<double>("expected"); // negative: no answer
    QTest::newRow("both busy") << qulonglong(100) << qulonglong(1000) << qulonglong(100) << qulonglong(1020) << 0.0;
    QTest::newRow("one of two idle") << qulonglong(100) << qulonglong(1000) << qulonglong(110) << qulonglong(1020)
                                     << 1.0;
    QTest::newRow("all idle") << qulonglong(100) << qulonglong(1000) << qulonglong(120) << qulonglong(1020) << 2.0;
    QTest::newRow("no tick passed") << qulonglong(100) << qulonglong(1000) << qulonglong(100) << qulonglong(1000)
                                    << -1.0;
    QTest::newRow("counts went back") << qulonglong(100) << qulonglong(1000) << qulonglong(90) << qulonglong(1020)
                                      << -1.0;
}

void TestWalkParts::idleProcessorsBetweenReadings()
{
    QFETCH(qulonglong, idleBefore);
    QFETCH(qulonglong, totalBefore);
    QFETCH(qulonglong, idleAfter);
    QFETCH(qulonglong, totalAfter);
    QFETCH(double, expected);
    const std::optional<double> idle = idleProcessorsBetween({idleBefore, totalBefore}, {idleAfter, totalAfter}, 2);
    QCOMPARE(idle.has_value(), expected >= 0);
    if (idle)
        QCOMPARE(*idle, expected);
}

// The real counts of this machine: some answer between none and all of its processors.
void TestWalkParts::idleProcessorsOfThisMachine()
{
    IdleProcessors idle;
    std::optional<double> seen;
    for (int i = 0; i < 50 && !seen; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        seen = idle.sinceLastLook();
    }
    QVERIFY(seen.has_value());
    QVERIFY(*seen >= 0);
    QVERIFY(*seen <= double(std::max(1u, std::thread::hardware_concurrency())) + 1e-9);
}

// The kernel's counts of this thread: a sleep is a switch of its own accord and clock time, work is
// processor time; with a stand-in in place, the stand-in answers.
void TestWalkParts::threadTimesOfThisThread()
{
    const ThreadTimes before = threadTimes();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const ThreadTimes slept = threadTimes();
    QVERIFY(slept.switches > before.switches);
    QVERIFY(slept.wallNanos - before.wallNanos >= 5'000'000);
    const std::chrono::nanoseconds workUntil = threadProcessorTime() + std::chrono::milliseconds(20);
    while (threadProcessorTime() < workUntil) { }
    const ThreadTimes worked = threadTimes();
    QVERIFY2(worked.cpuNanos - slept.cpuNanos >= 19'000'000,
             qPrintable(QString::number(worked.cpuNanos - slept.cpuNanos)));
    QVERIFY(worked.wallNanos - slept.wallNanos >= worked.cpuNanos - slept.cpuNanos - 1'000'000);

    const WithQueryClock clock;
    QueryClock::spent = ThreadTimes();
    QueryClock::query(std::chrono::microseconds(300), true);
    const ThreadTimes told = threadTimes();
    QCOMPARE(told.switches, 1L);
    QCOMPARE(told.cpuNanos, std::int64_t(300'000));
    QCOMPARE(told.wallNanos, std::int64_t(600'000));
}

ORVENDALE_TEST_MAIN(TestWalkParts)
#include "tst_walkparts.moc"
