// The search benchmark: runs the real walk into the real result model, side by side with find on
// the same tree with a warm cache, and reports times, memory and how long the event loop stalled.
//   orvendale_bench ROOT            (make ROOT with orvendale_gentree first)
#include "search/filesearcher.h"
#include "search/resultmodel.h"
#include "search/searchstate.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTimer>

#include <cstdio>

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
};

// One search through TFileSearcher into the model, with the event loop watched by a 5 ms timer:
// the longest gap between two of its ticks, less the interval, is the longest stall.
SearchRun runSearch(ResultModel &model, const QString &root, const QString &extensions)
{
    SearchRun run;
    QEventLoop loop;
    QElapsedTimer sinceTick;
    QTimer watch;
    watch.setTimerType(Qt::PreciseTimer);
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        run.longestStallMs = std::max(run.longestStallMs, sinceTick.nsecsElapsed() / 1e6 - 5.0);
        sinceTick.restart();
    });
    model.clear();
    model.resetSortedColumn();
    StopRequested = false;
    Searching = true;
    SearchStopwatch.start();
    SearchOptions options;
    if (model.sortingMode())
        options.maxBatchRows = 8192; // as the window does
    auto *searcher = new TFileSearcher(root, extensions, options);
    QObject::connect(searcher, &TFileSearcher::rowsFound, &model,
                     [&model](const QList<ResultRow> &rows, const QString &, qint64) { model.appendRows(rows); },
                     Qt::QueuedConnection);
    QObject::connect(searcher, &TFileSearcher::walkFinished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    QObject::connect(searcher, &QThread::finished, searcher, &QObject::deleteLater);
    sinceTick.start();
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
    std::printf("%-22s ours %7.3f s   find %7.3f s   ratio %5.2f   %9.0f rows/s   rows %lld   longest stall %5.1f ms\n",
                what, ours.seconds, findSeconds, ours.seconds / findSeconds, ours.rows / std::max(ours.seconds, 1e-9),
                static_cast<long long>(ours.rows), ours.longestStallMs);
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
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: %s ROOT   (make ROOT with orvendale_gentree)\n", argv[0]);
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
    const double findAll = runFind({root, QStringLiteral("-printf"), printf});
    const SearchRun all = runSearch(model, root, QString());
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
        const double seconds = timed([&] { model.sortBy(sort.column, sort.descending); });
        std::printf("sort %-17s %7.3f s for %lld rows\n", sort.name, seconds, static_cast<long long>(model.rowCount()));
    }

    // A second search in sorting mode: every batch is merged into its sorted place.
    model.sortBy(0, true);
    const double findAgain = runFind({root, QStringLiteral("-printf"), printf});
    const SearchRun sorted = runSearch(model, root, QString());
    report("ALL FILES, sorted mode", sorted, findAgain);

    const double findPdf = runFind({root, QStringLiteral("-iname"), QStringLiteral("*.pdf"), QStringLiteral("-printf"), printf});
    ResultModel pdfModel;
    const SearchRun pdf = runSearch(pdfModel, root, QStringLiteral("pdf"));
    report("PDF", pdf, findPdf);
    return 0;
}
