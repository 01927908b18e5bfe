// The search benchmark: runs the real walk into the real result model, side by side with find on
// the same tree with a warm cache, and reports times, memory and how long the event loop stalled.
//   orvendale_bench ROOT [--view]    (make ROOT with orvendale_gentree first)
// With --view the model is also shown in a table view (offscreen) set up like the result list, with
// a few rows selected during each search, so the stalls include the view's and selection's work.
#include "search/filesearcher.h"
#include "search/resultmodel.h"
#include "search/searchstate.h"

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <memory>

namespace {

// Kilobytes of a field of /proc/self/status (VmRSS, VmHWM).
qint64 statusKilobytes(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field)) + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

struct SearchRun {
    double seconds = 0;
    qint64 rows = 0;
    double longestStallMs = 0;
    double longestStallCpuMs = 0; // the most processor time this thread spent between two ticks
    double longestAppendMs = 0;    // the longest single appendRows call (a part of some stall)
    double longestAppendCpuMs = 0; // the same in this thread's processor time: the work itself,
                                   // without the time other threads and programs had the processor
    qsizetype longestAppendRows = 0;  // the rows of that append
};

double threadCpuMs()
{
    timespec now {};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// One search through TFileSearcher into the model, with the event loop watched by a 5 ms timer:
// the longest gap between two of its ticks, less the interval, is the longest stall.
SearchRun runSearch(ResultModel &model, const QString &root, const QString &extensions, QTableView *view = nullptr)
{
    SearchRun run;
    QEventLoop loop;
    QElapsedTimer sinceTick;
    QTimer watch;
    watch.setTimerType(Qt::PreciseTimer);
    watch.setInterval(5);
    double cpuAtTick = 0;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        run.longestStallMs = std::max(run.longestStallMs, sinceTick.nsecsElapsed() / 1e6 - 5.0);
        const double cpu = threadCpuMs();
        run.longestStallCpuMs = std::max(run.longestStallCpuMs, cpu - cpuAtTick);
        cpuAtTick = cpu;
        sinceTick.restart();
    });
    model.clear();
    model.resetSortedColumn();
    StopRequested = false;
    Searching = true;
    SearchStopwatch.start();
    SearchOptions options;
    if (model.sortingMode())
        options.maxBatchRows = 4096; // as the window does
    auto *searcher = new TFileSearcher(root, extensions, options);
    QObject::connect(searcher, &TFileSearcher::rowsFound, &model,
                     [&model, view, &run](const QList<ResultRow> &rows, const QString &, qint64) {
                         QElapsedTimer append;
                         append.start();
                         const double cpuBefore = threadCpuMs();
                         model.appendRows(rows);
                         if (threadCpuMs() - cpuBefore > run.longestAppendCpuMs)
                             run.longestAppendRows = rows.size();
                         run.longestAppendCpuMs = std::max(run.longestAppendCpuMs, threadCpuMs() - cpuBefore);
                         run.longestAppendMs = std::max(run.longestAppendMs, append.nsecsElapsed() / 1e6);
                         if (view && !view->selectionModel()->hasSelection() && model.rowCount() > 10) {
                             view->selectionModel()->select(QItemSelection(model.index(2, 0), model.index(6, 2)),
                                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
                             view->selectionModel()->setCurrentIndex(model.index(4, 0), QItemSelectionModel::NoUpdate);
                         }
                     },
                     Qt::QueuedConnection);
    QObject::connect(searcher, &TFileSearcher::walkFinished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    QObject::connect(searcher, &QThread::finished, searcher, &QObject::deleteLater);
    sinceTick.start();
    cpuAtTick = threadCpuMs();
    watch.start();
    searcher->start();
    loop.exec();
    watch.stop();
    run.seconds = SearchStopwatch.nsecsElapsed() / 1e9;
    run.rows = model.rowCount();
    Searching = false;
    searcher->wait();
    return run;
}

double runFind(const QStringList &arguments, qint64 *lines = nullptr)
{
    QProcess find;
    if (!lines)
        find.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    find.start(QStringLiteral("find"), arguments);
    find.waitForStarted(-1);
    qint64 count = 0;
    if (lines) {
        while (find.waitForReadyRead(-1))
            count += find.readAllStandardOutput().count('\n');
    }
    find.waitForFinished(-1);
    const double seconds = clock.nsecsElapsed() / 1e9;
    if (lines)
        *lines = count;
    return seconds;
}

void report(const char *what, const SearchRun &ours, double findSeconds)
{
    std::printf("%-22s ours %7.3f s   find %7.3f s   ratio %5.2f   %9.0f rows/s   rows %lld   longest stall %5.1f ms (processor %4.1f ms; longest append %4.1f ms, processor %4.1f ms for %lld rows)\n",
                what, ours.seconds, findSeconds, ours.seconds / findSeconds, ours.rows / std::max(ours.seconds, 1e-9),
                static_cast<long long>(ours.rows), ours.longestStallMs, ours.longestStallCpuMs, ours.longestAppendMs, ours.longestAppendCpuMs,
                static_cast<long long>(ours.longestAppendRows));
}

template <typename F>
double timed(F &&f)
{
    QElapsedTimer clock;
    clock.start();
    f();
    return clock.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = app.arguments();
    const bool withView = args.removeAll(QStringLiteral("--view")) > 0;
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: %s ROOT [--view]   (make ROOT with orvendale_gentree)\n", argv[0]);
        return 2;
    }
    const QString root = args.at(1);
    const QString printf = QStringLiteral("%s %T@ %p\n");

    const qint64 emptyKb = statusKilobytes("VmRSS:");
    // Warm the cache (and count what find lists, for reference).
    qint64 findLines = 0;
    runFind({root, QStringLiteral("-printf"), printf}, &findLines);
    std::printf("tree %s: find lists %lld entries (files and folders)\n", qPrintable(root),
                static_cast<long long>(findLines));

    ResultModel model;
    std::unique_ptr<QTableView> view;
    if (withView) {
        // As the main window sets up its result list.
        view = std::make_unique<QTableView>();
        view->setModel(&model);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        view->setWordWrap(false);
        view->verticalHeader()->hide();
        view->verticalHeader()->setDefaultSectionSize(22);
        view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        view->resize(900, 600);
        view->show();
        std::printf("with a table view (offscreen) and a selection\n");
    }
    const double findAll = runFind({root, QStringLiteral("-printf"), printf});
    const SearchRun all = runSearch(model, root, QString(), view.get());
    const qint64 peakKb = statusKilobytes("VmHWM:") - emptyKb;
    const qint64 heldKb = statusKilobytes("VmRSS:") - emptyKb;
    report("ALL FILES", all, findAll);
    std::printf("%-22s peak %lld KiB above the empty program = %.0f bytes/row (held after the search: %.0f bytes/row)\n",
                "memory", static_cast<long long>(peakKb), peakKb * 1024.0 / std::max<qint64>(all.rows, 1),
                heldKb * 1024.0 / std::max<qint64>(all.rows, 1));

    // Sorting the full list by each column, as the column clicks do.
    const struct { const char *name; int column; bool descending; } sorts[] = {
        {"Filename (Z-A)", 0, true}, {"Filename (A-Z)", 0, false}, {"Size", 1, false}, {"Date modified", 2, false}};
    for (const auto &sort : sorts) {
        const double seconds = timed([&] {
            model.sortBy(sort.column, sort.descending);
            QCoreApplication::processEvents(); // the view's relayout belongs to the sort
        });
        std::printf("sort %-17s %7.3f s for %lld rows\n", sort.name, seconds, static_cast<long long>(model.rowCount()));
    }

    // A second search in sorting mode: every batch is merged into its sorted place.
    model.sortBy(0, true);
    const double findAgain = runFind({root, QStringLiteral("-printf"), printf});
    const SearchRun sorted = runSearch(model, root, QString(), view.get());
    report("ALL FILES, sorted mode", sorted, findAgain);

    const double findPdf = runFind({root, QStringLiteral("-iname"), QStringLiteral("*.pdf"), QStringLiteral("-printf"), printf});
    ResultModel pdfModel;
    const SearchRun pdf = runSearch(pdfModel, root, QStringLiteral("pdf"));
    report("PDF", pdf, findPdf);
    return 0;
}
