// The search benchmark: the real main window (offscreen unless QT_QPA_PLATFORM says otherwise)
// searches a tree while its list paints and its status texts update, side by side with find on the
// same tree, round after round, interleaved. Each of our searches runs in a fresh process, so its
// peak memory is its own.
//   orvendale_bench ROOT [--runs N] [--cold] [--busy]     (make ROOT with orvendale_gentree first)
// --cold empties the page cache before each run (root only); --busy keeps one core busy with a
// spinning helper process during every run. fd (Debian: fd-find) runs beside find for reference.
#include "benchstats.h"
#include "benchsystem.h"
#include "windowrun.h"

#include <QCoreApplication>
#include <QHash>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

using namespace bench;

namespace {

// Filled by parseOptions; root stays empty until a non-option argument arrives, and that emptiness
// is how a missing tree is rejected.
struct Options {
    QString root;
    // parseOptions rejects anything below 1, including a --runs value toInt cannot read and turns
    // into 0.
    int runs = 5;
    bool cold = false;
    bool busy = false;
};

// The figures of one round: ours, find's and fd's, for ALL FILES, PDF and the stop half-way.
struct Round {
    Figures allFiles, pdf, stop;
    ProcessRun findAll, findPdf, fdAll, fdPdf;
    // The one-minute load average taken before the round's first run, printed per round and as the
    // summary's last line.
    double load = 0;
};

// run() checks the tools and prints the setup, then calls runRound once per round with printRound
// after each, and printSummary over every stored Round at the end. Every measured process is
// preceded by prepareRun, so with --cold each single run, not just each round, starts on a dropped
// page cache.
class Bench {
public:
    explicit Bench(const Options &options)
        : m_options(options)
    {
    }
    int run();

private:
    bool prepareRun();
    Figures runOurs(const char *kind, qint64 stopAfterMs = 0);
    ProcessRun runFind(bool pdf);
    ProcessRun runFd(bool pdf);
    Round runRound(int index);
    void printRound(int index, const Round &round) const;
    void printSummary() const;

    Options m_options;
    // Paths as findOnPath returns them; an empty m_fd means fd was not found, and every fd run and
    // summary line is left out.
    QString m_find, m_fd;
    // Set by prepareRun when dropping the page cache fails; run() checks it after each round and
    // stops.
    QString m_dropError;
    std::vector<Round> m_rounds;
};

// With --cold, drops the page cache and keeps any error text; the run functions return an empty
// result when this fails, so no run is measured on a cache that could not be dropped.
bool Bench::prepareRun()
{
    if (!m_options.cold)
        return true;
    m_dropError = dropPageCache();
    return m_dropError.isEmpty();
}

// Starts this same program again with --window-run, the kind, the tree and the stop delay, which
// main hands to runInWindow; the child prints "key value" lines that parseFigures turns into
// Figures. A failed or silent child is reported on stderr, but whatever was parsed is still
// returned and the round goes on.
Figures Bench::runOurs(const char *kind, qint64 stopAfterMs)
{
    if (!prepareRun())
        return {};
    const ProcessRun run = runProcess(
        QCoreApplication::applicationFilePath(),
        {QStringLiteral("--window-run"), QString::fromLatin1(kind), m_options.root, QString::number(stopAfterMs)}, true,
        true);
    Figures figures = parseFigures(run.output);
    if (run.exitStatus != 0 || figures.isEmpty())
        std::fprintf(stderr, "our %s run failed (exit status %d)\n", kind, run.exitStatus);
    return figures;
}

ProcessRun Bench::runFind(bool pdf)
{
    if (!prepareRun())
        return {};
    QStringList arguments{m_options.root};
    if (pdf)
        arguments << QStringLiteral("-iname") << QStringLiteral("*.pdf");
    // Size, modification time and path make find read each file's metadata, as our search must,
    // rather than only list names.
    arguments << QStringLiteral("-printf") << QStringLiteral("%s %T@ %p\n");
    return runProcess(m_find, arguments, false, false);
}

ProcessRun Bench::runFd(bool pdf)
{
    // An empty ProcessRun is returned when fd is not installed or the cache could not be dropped.
    if (m_fd.isEmpty() || !prepareRun())
        return {};
    // Hidden files and ignore files included, as we list everything; fd prints paths only.
    QStringList arguments{QStringLiteral("--unrestricted"), QStringLiteral("--color=never")};
    if (pdf)
        arguments << QStringLiteral("--extension") << QStringLiteral("pdf");
    // "." is a pattern every name matches; the root follows as the place to search.
    arguments << QStringLiteral(".") << m_options.root;
    return runProcess(m_fd, arguments, false, false);
}

// Ours and find alternate who goes first, so neither always meets the other's left-overs.
Round Bench::runRound(int index)
{
    Round round;
    round.load = loadAverage();
    // Round 0 runs find first, round 1 ours first, and so on; fd always runs after both.
    const bool oursFirst = index % 2 == 1;
    if (oursFirst)
        round.allFiles = runOurs("all");
    round.findAll = runFind(false);
    if (!oursFirst)
        round.allFiles = runOurs("all");
    round.fdAll = runFd(false);
    if (oursFirst)
        round.pdf = runOurs("pdf");
    round.findPdf = runFind(true);
    if (!oursFirst)
        round.pdf = runOurs("pdf");
    round.fdPdf = runFd(true);
    // Half-way: half the time this round's ALL FILES search took.
    round.stop = runOurs("stop", std::max<qint64>(qint64(round.allFiles.value("search_seconds") * 500), 1));
    // The stop delay above is search_seconds × 500 ms, half the search in milliseconds: a 2.4 s
    // ALL FILES search puts the click at 1200 ms, and if that figure reads as 0 the 1 ms floor
    // keeps the delay positive.
    return round;
}

// Ours over theirs, or 0 when theirs is not positive, as for a skipped run; 1.8 s against find's
// 1.2 s gives 1.50.
double ratio(double ours, double theirs)
{
    return theirs > 0 ? ours / theirs : 0;
}

void Bench::printRound(int index, const Round &r) const
{
    const Figures &a = r.allFiles, &p = r.pdf;
    // Rounds are numbered from 1 in the output.
    std::printf("round %d (load %.2f)\n", index + 1, r.load);
    std::printf(
        "  ALL FILES  ours %.3f s (processor %.2f s)  find %.3f s (processor %.2f s)  ratio %.2f  processor ratio %.2f"
        "  fd %.3f s (processor %.2f s)  ratio to fd %.2f  rows %.0f  paints %.0f  stall %.1f ms (%.1f waiting)  peak "
        "%.0f MiB  others %.2f/%.2f "
        "cores\n",
        a.value("search_seconds"), a.value("search_cpu"), r.findAll.wallSeconds, r.findAll.cpuSeconds,
        ratio(a.value("search_seconds"), r.findAll.wallSeconds), ratio(a.value("search_cpu"), r.findAll.cpuSeconds),
        r.fdAll.wallSeconds, r.fdAll.cpuSeconds, ratio(a.value("search_seconds"), r.fdAll.wallSeconds), a.value("rows"),
        a.value("search_paints"), a.value("search_stall_ms"), a.value("search_stall_waiting_ms"),
        a.value("peak_kb") / 1024, a.value("search_others"), r.findAll.othersCores);
    // Sort figures exist only for ALL FILES, since searchAndSort returns before sorting in any
    // other category; kilobytes over 1024 give MiB.
    std::printf("  sort Filename %.3f s  stall %.1f ms  peak %.0f MiB\n", a.value("sort_seconds"),
                a.value("sort_stall_ms"), a.value("sort_peak_kb") / 1024);
    std::printf("  PDF        ours %.3f s (processor %.2f s)  find %.3f s (processor %.2f s)  ratio %.2f  fd %.3f s  "
                "rows %.0f  stall %.1f ms\n",
                p.value("search_seconds"), p.value("search_cpu"), r.findPdf.wallSeconds, r.findPdf.cpuSeconds,
                ratio(p.value("search_seconds"), r.findPdf.wallSeconds), r.fdPdf.wallSeconds, p.value("rows"),
                p.value("search_stall_ms"));
    // The child prints stop_ms only when the status shows the search was interrupted, so its
    // absence means the search finished before the click took effect.
    if (r.stop.contains("stop_ms"))
        std::printf(
            "  STOP clicked at %.0f rows: walk ended, controls and text back %.1f ms after the click, stall %.1f ms\n",
            r.stop.value("stop_rows_at_request"), r.stop.value("stop_ms"), r.stop.value("stop_stall_ms"));
    else
        std::printf("  STOP: the search ended before the click\n");
    // Flushing after each round shows progress while later rounds run, also when output is piped.
    std::fflush(stdout);
}

void Bench::printSummary() const
{
    // Collects one figure from every stored round, in round order, and prints its spread through
    // printSpread.
    const auto line = [this](const char *label, const char *unit, const std::function<double(const Round &)> &value) {
        std::vector<double> values;
        for (const Round &round : m_rounds)
            values.push_back(value(round));
        printSpread(48, label, unit, spreadOf(values));
    };
    // Builds a reader for one key of one of a round's three Figures through a pointer to member; a
    // missing key reads as NaN here rather than as value's own default.
    const auto ours = [](const Figures Round::*part, const char *key) {
        return [part, key](const Round &r) { return (r.*part).value(key, std::nan("")); };
    };
    // Bytes per row of an ALL FILES kilobyte figure: a 200 MiB peak is 204800 kB, and over
    // 1,000,000 rows that gives 204800 × 1024 / 1000000 ≈ 210 bytes; the floor of one row keeps an
    // empty list from dividing by zero.
    const auto perRow = [](const char *key) {
        return [key](const Round &r) { return r.allFiles.value(key) * 1024 / std::max(1.0, r.allFiles.value("rows")); };
    };
    std::printf("\nsummary over %zu rounds: median, range (lowest .. highest)\n", m_rounds.size());
    std::printf(" ALL FILES\n");
    line("ours, until \"Finished\" is shown", "s", ours(&Round::allFiles, "search_seconds"));
    line("find -printf", "s", [](const Round &r) { return r.findAll.wallSeconds; });
    line("ratio ours / find (same round)", "",
         [](const Round &r) { return ratio(r.allFiles.value("search_seconds"), r.findAll.wallSeconds); });
    line("ours, processor time", "s", ours(&Round::allFiles, "search_cpu"));
    line("find, processor time", "s", [](const Round &r) { return r.findAll.cpuSeconds; });
    line("processor ratio ours / find", "",
         [](const Round &r) { return ratio(r.allFiles.value("search_cpu"), r.findAll.cpuSeconds); });
    // Every fd run was skipped when fd was not found, so its lines would hold nothing.
    if (!m_fd.isEmpty()) {
        // Listing paths is the floor for a search that must also read every file's size and date.
        line("fd (paths only), the listing floor", "s", [](const Round &r) { return r.fdAll.wallSeconds; });
        line("ratio ours / fd (same round)", "",
             [](const Round &r) { return ratio(r.allFiles.value("search_seconds"), r.fdAll.wallSeconds); });
        line("fd, processor time", "s", [](const Round &r) { return r.fdAll.cpuSeconds; });
    }
    line("rows", "rows", ours(&Round::allFiles, "rows"));
    line("paint events of the list during the search", "paints", ours(&Round::allFiles, "search_paints"));
    line("longest event-loop stall during the search", "ms", ours(&Round::allFiles, "search_stall_ms"));
    line("  of it, the window's thread waiting for a processor", "ms",
         ours(&Round::allFiles, "search_stall_waiting_ms"));
    line("peak resident memory after the search", "MiB",
         [](const Round &r) { return r.allFiles.value("peak_kb") / 1024; });
    line("  per row", "bytes", perRow("peak_kb"));
    line("sort by Filename", "s", ours(&Round::allFiles, "sort_seconds"));
    line("longest event-loop stall during the sort", "ms", ours(&Round::allFiles, "sort_stall_ms"));
    line("peak resident memory after the sort", "MiB",
         [](const Round &r) { return r.allFiles.value("sort_peak_kb") / 1024; });
    line("  per row", "bytes", perRow("sort_peak_kb"));
    line("other programs' processor use during ours", "cores", ours(&Round::allFiles, "search_others"));
    line("other programs' processor use during find", "cores", [](const Round &r) { return r.findAll.othersCores; });
    std::printf(" PDF\n");
    line("ours, until \"Finished\" is shown", "s", ours(&Round::pdf, "search_seconds"));
    line("find -iname '*.pdf' -printf", "s", [](const Round &r) { return r.findPdf.wallSeconds; });
    line("ratio ours / find (same round)", "",
         [](const Round &r) { return ratio(r.pdf.value("search_seconds"), r.findPdf.wallSeconds); });
    line("ours, processor time", "s", ours(&Round::pdf, "search_cpu"));
    line("find, processor time", "s", [](const Round &r) { return r.findPdf.cpuSeconds; });
    if (!m_fd.isEmpty())
        line("fd --extension pdf, for reference", "s", [](const Round &r) { return r.fdPdf.wallSeconds; });
    line("longest event-loop stall during the search", "ms", ours(&Round::pdf, "search_stall_ms"));
    std::printf(" STOP requested half-way through ALL FILES\n");
    // From the stop child; a round whose search ended before the click has no stop_ms and reads as
    // NaN.
    line("from the click until walk ended, controls and text are back", "ms", ours(&Round::stop, "stop_ms"));
    line("longest event-loop stall", "ms", ours(&Round::stop, "stop_stall_ms"));
    std::printf(" machine\n");
    line("load average (1 minute) at the start of a round", "", [](const Round &r) { return r.load; });
}

int Bench::run()
{
    // find is required as the baseline; fd is looked up under its Debian name fdfind first, then
    // as fd.
    m_find = findOnPath(QStringLiteral("find"));
    if (m_find.isEmpty()) {
        std::fprintf(stderr, "find is not on PATH: nothing to compare with\n");
        return 1;
    }
    m_fd = findOnPath(QStringLiteral("fdfind"));
    if (m_fd.isEmpty())
        m_fd = findOnPath(QStringLiteral("fd"));
    // Dropping the cache once before any run makes a missing permission stop the benchmark at once
    // instead of inside the first round.
    if (m_options.cold && !prepareRun()) {
        std::fprintf(stderr, "--cold: %s; no cold figures without it\n", qPrintable(m_dropError));
        return 1;
    }
    std::printf("tree %s, %d rounds, %s, %s, %u cores, platform %s\n", qPrintable(m_options.root), m_options.runs,
                m_options.cold ? "cold cache (page cache dropped before each run)" : "warm cache",
                m_options.busy ? "one core kept busy by a spinning helper" : "no helper load",
                std::thread::hardware_concurrency(),
                qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM").constData());
    std::printf("ours: the main window at 1080 x 835 from the click on the category until \"Finished\" is shown\n");
    std::printf("find: %s ROOT [-iname '*.pdf'] -printf '%%s %%T@ %%p\\n' > /dev/null\n", qPrintable(m_find));
    if (m_fd.isEmpty())
        std::printf("fd: not installed (Debian package fd-find), left out\n");
    else
        std::printf("fd: %s --unrestricted . ROOT > /dev/null, paths only, for reference\n", qPrintable(m_fd));
    // Without --cold, one find pass warms the cache first, so round 1 does not alone pay for cold
    // reads.
    if (!m_options.cold) {
        const ProcessRun warm = runFind(false);
        std::printf("warm-up find run: %.3f s\n", warm.wallSeconds);
    }
    std::fflush(stdout);

    // The spinner is started only with --busy and runs through all rounds.
    Spinner spinner;
    if (m_options.busy && !spinner.start()) {
        std::fprintf(stderr, "--busy: cannot start the spinning helper\n");
        return 1;
    }
    for (int i = 0; i < m_options.runs; ++i) {
        m_rounds.push_back(runRound(i));
        // A drop failure inside a round leaves empty runs in it; that round stays in m_rounds
        // unprinted, no summary follows, and the exit status is 1.
        if (m_options.cold && !m_dropError.isEmpty()) {
            std::fprintf(stderr, "--cold: %s\n", qPrintable(m_dropError));
            return 1;
        }
        printRound(i, m_rounds.back());
    }
    spinner.stop();
    printSummary();
    return 0;
}

// Reads the arguments after the program name: --runs takes the next one, --cold and --busy are
// flags, and the single non-option argument is the tree. A second tree, an unknown option or
// --runs as the last argument (which falls through to the option check) fail, as do a missing tree
// and fewer than one run.
bool parseOptions(const QStringList &args, Options &options)
{
    for (int i = 1; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        if (arg == QLatin1String("--runs") && i + 1 < args.size())
            options.runs = args.at(++i).toInt();
        else if (arg == QLatin1String("--cold"))
            options.cold = true;
        else if (arg == QLatin1String("--busy"))
            options.busy = true;
        else if (arg.startsWith(QLatin1Char('-')) || !options.root.isEmpty())
            return false;
        else
            options.root = arg;
    }
    return !options.root.isEmpty() && options.runs >= 1;
}

} // namespace

int main(int argc, char **argv)
{
    // A child run: one search in a fresh window (see runOurs).
    if (argc == 5 && std::strcmp(argv[1], "--window-run") == 0) {
        // The child's kind word maps to a WindowRunKind; an unknown word ends the child with
        // status 2.
        const std::map<std::string, WindowRunKind> kinds{
            {"all", WindowRunKind::AllFiles}, {"pdf", WindowRunKind::Pdf}, {"stop", WindowRunKind::StopHalfWay}};
        const auto kind = kinds.find(argv[2]);
        if (kind == kinds.end())
            return 2;
        const QString root = QString::fromLocal8Bit(argv[3]);
        // A delay strtoll cannot read becomes 0.
        const qint64 stopAfterMs = std::strtoll(argv[4], nullptr, 10);
        // The child returns before the QCoreApplication below exists, because runInWindow builds
        // its own application object.
        return runInWindow(argc, argv, kind->second, root, stopAfterMs);
    }
    QCoreApplication app(argc, argv);
    Options options;
    if (!parseOptions(app.arguments(), options)) {
        std::fprintf(stderr, "usage: %s ROOT [--runs N] [--cold] [--busy]   (make ROOT with orvendale_gentree)\n",
                     argv[0]);
        return 2;
    }
    // Status 2 for bad arguments, 1 when run() fails during setup or a cache drop, 0 after the
    // summary.
    return Bench(options).run();
}
