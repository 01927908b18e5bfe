/*
 * Runs three benchmark modes over a folder: real documents next to Recoll, the folder's PDFs next
 * to pdfgrep, and first-page hits in ten-page PDFs against their first pages alone. Each mode
 * surveys the folder, prints a header and reads every file once. It then runs options.runs rounds
 * in which our search (runOurs) and the reference alternate going first by round parity. Each
 * round is printed as it ends, followed by a summary of median and range per figure through
 * summaryLine. The exit status comes from the one RunNotes that every runOurs call of the mode is
 * given.
 */
#include "contentbenchreal.h"
#include "benchstats.h"
#include "contentbenchwindow.h"
#include "contentcorpus.h"
#include "contentfirstpage.h"
#include "contentruns.h"
#include "processorfigures.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <cmath>
#include <cstdio>
#include <functional>
#include <numeric>
#include <thread>
#include <vector>

namespace bench {

namespace {

// Label column width shared by printSpread and summariseProcessorUse, so every summary line, ours
// and per-thread processor use alike, lines up.
constexpr int kLabelWidth = 58;

// The documents of a folder: files by lower-case extension, their bytes, and PDF pages when asked.
struct FolderContents {
    // Keyed by lower-case suffix, or "(none)" for files without one; QMap keeps the keys sorted
    // for describe.
    QMap<QString, int> byExtension;
    QStringList pdfs; // absolute paths
    qint64 bytes = 0;
    // Stays 0 unless countPdfPages is run on these contents.
    int pdfPages = 0;
    int pdfsWithoutPages = 0; // pdfinfo could not tell
};

// Walks the tree recursively, taking files only, hidden ones included and symbolic links skipped;
// it only stats files and never opens them.
FolderContents folderContents(const QString &root)
{
    FolderContents c;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QString suffix = it.fileInfo().suffix().toLower();
        // A file such as "Makefile" has an empty suffix and is counted under "(none)", which
        // describe prints as ".(none) 1".
        c.byExtension[suffix.isEmpty() ? QStringLiteral("(none)") : suffix]++;
        c.bytes += it.fileInfo().size();
        // The suffix is already lower-cased, so "Report.PDF" is listed too.
        if (suffix == QLatin1String("pdf"))
            c.pdfs << it.filePath();
    }
    return c;
}

// Pages of every PDF through pdfinfo (poppler-utils); also the first read of every PDF, so that no
// round pays for the disk alone.
void countPdfPages(FolderContents &c)
{
    // findOnPath gives an empty string when pdfinfo is not installed; no process is run then, and
    // the default ProcessRun is parsed in its place.
    const QString pdfinfo = findOnPath(QStringLiteral("pdfinfo"));
    for (const QString &pdf : c.pdfs) {
        const ProcessRun info = pdfinfo.isEmpty() ? ProcessRun() : runProcess(pdfinfo, {pdf}, true, false);
        int pages = 0;
        // Every output line is scanned and the last "Pages:" line wins; mid(6) drops the "Pages:"
        // tag, so "Pages:          12" gives 12, and text that is not a number gives 0 through
        // toInt.
        for (const QByteArray &line : info.output.split('\n')) {
            if (line.startsWith("Pages:"))
                pages = line.mid(6).trimmed().toInt();
        }
        c.pdfPages += pages;
        // A PDF counts as without pages whenever no positive page count was found, whether pdfinfo
        // is missing, failed or printed no "Pages:" line.
        c.pdfsWithoutPages += pages > 0 ? 0 : 1;
    }
}

// Uses the same walk filter as folderContents and discards what it reads, 1 MiB at a time; a read
// that returns nothing (end of file or an error) ends a file, and files that cannot be opened are
// skipped.
void readEveryFile(const QString &root)
{
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            while (!file.read(1 << 20).isEmpty()) { }
    }
}

// Formats counts in key order, for example ".doc 3, .pdf 2"; an empty map gives an empty string.
QString describe(const QMap<QString, int> &byExtension)
{
    QStringList parts;
    for (auto it = byExtension.cbegin(); it != byExtension.cend(); ++it)
        parts << QStringLiteral(".%1 %2").arg(it.key()).arg(it.value());
    return parts.join(QStringLiteral(", "));
}

// One summary line over the rounds.
template <typename Round>
void summaryLine(const std::vector<Round> &rounds, const char *label, const char *unit,
                 const std::function<double(const Round &)> &value)
{
    // One value per round, in round order; the lambdas give NaN for a round that lacks the figure.
    std::vector<double> values;
    for (const Round &r : rounds)
        values.push_back(value(r));
    const Spread s = spreadOf(values);
    // Only a spread that spreadOf does not report as empty is printed, so a figure no round
    // produced leaves no line.
    if (!s.empty)
        printSpread(kLabelWidth, label, unit, s);
}

// Copies the chosen Figures member out of each round through the pointer to member, for
// summariseProcessorUse.
template <typename Round> std::vector<Figures> figuresOf(const std::vector<Round> &rounds, Figures Round::*part)
{
    std::vector<Figures> runs;
    for (const Round &r : rounds)
        runs.push_back(r.*part);
    return runs;
}

// NaN for a key the run did not print, so a missing figure is not read as a measured zero.
double figure(const Figures &f, const char *key)
{
    return f.contains(key) ? f.value(key) : std::nan("");
}

// A wrong answer outranks a missing window: with both noted the status is 1.
int exitStatus(const RunNotes &notes)
{
    return notes.wrongAnswer ? 1 : notes.windowMissing ? kNoContentSearch : 0;
}

// ---- a folder of real documents, next to Recoll ----

struct FolderRound {
    // Our figures for the round; empty when runOurs returned none.
    Figures ours;
    // found >= 0 is taken as "Recoll ran this round"; rounds without Recoll leave it as
    // constructed.
    RecollRun recoll;
    // One-minute load average taken before either search of the round.
    double load = 0;
};

// index is zero-based and printed one higher.
void printFolderRound(int index, const FolderRound &r)
{
    const Figures &f = r.ours;
    std::printf("round %d (load %.2f)\n", index + 1, r.load);
    // Our lines are skipped when the run printed no figures, while the Recoll ratio below still
    // reads search_seconds from f.
    if (!f.isEmpty()) {
        std::printf("  first     %.3f s, not readable %.0f (stopped %.0f), window processor %.2f s, readers %.2f s, "
                    "stall %.1f ms, other programs %.2f cores\n",
                    f.value("search_seconds"), f.value("search_not_readable"), f.value("search_stopped"),
                    f.value("search_cpu"), f.value("search_reader_cpu"), f.value("search_stall_ms"),
                    f.value("search_others"));
        printProcessorUse(f, "search");
        std::printf("  again     %.3f s (%.4f of the first), text stored %.1f s after the first ended (writer %.2f s), "
                    "cache file %.0f MB\n",
                    f.value("repeat_seconds"), ratioOf(f.value("repeat_seconds"), f.value("search_seconds")),
                    f.value("cache_flush_seconds"), f.value("cache_flush_writer_cpu"), f.value("cache_file_mb"));
        printProcessorUse(f, "repeat");
    }
    if (r.recoll.found >= 0) {
        QStringList perFormat;
        for (auto it = r.recoll.foundByFormat.cbegin(); it != r.recoll.foundByFormat.cend(); ++it)
            perFormat << QStringLiteral(".%1 %2").arg(it.key()).arg(it.value());
        // Sorts the ".ext n" strings, since foundByFormat's iteration order is not relied on.
        perFormat.sort();
        std::printf("  Recoll's first index %.3f s (processor %.2f s, exit status %d); documents it lists for 'the': "
                    "%d (%s)\n",
                    r.recoll.index.wallSeconds, r.recoll.index.cpuSeconds, r.recoll.index.exitStatus, r.recoll.found,
                    qPrintable(perFormat.join(QStringLiteral(", "))));
        std::printf("  ratio ours first search / Recoll's first index %.4f\n",
                    ratioOf(f.value("search_seconds"), r.recoll.index.wallSeconds));
    }
    std::fflush(stdout);
}

// The ours factory turns a figure key into a std::function over a round, so every summaryLine call
// takes the same argument type.
void summariseFolder(const std::vector<FolderRound> &rounds)
{
    using R = FolderRound;
    const auto ours = [](const char *key) {
        return std::function<double(const R &)>([key](const R &r) { return figure(r.ours, key); });
    };
    std::printf("\nsummary over %zu rounds: median, range (lowest .. highest)\n", rounds.size());
    std::printf(" ALL FILES, '%s' (in none of them), \"Remember Document Text\" on (a fresh install)\n",
                corpus::kAbsentWord);
    summaryLine<R>(rounds, "first search, from the click until \"Finished\"", "s", ours("search_seconds"));
    // Rounds without Recoll give NaN and so add nothing to this ratio.
    summaryLine<R>(rounds, "ratio first search / Recoll's first index (target <= 0.25)", "", [](const R &r) {
        return r.recoll.found >= 0 ? ratioOf(r.ours.value("search_seconds"), r.recoll.index.wallSeconds) : std::nan("");
    });
    summaryLine<R>(rounds, "the same search again, from the remembered text", "s", ours("repeat_seconds"));
    summaryLine<R>(rounds, "ratio again / first (same window; target <= 0.05)", "",
                   [](const R &r) { return ratioOf(r.ours.value("repeat_seconds"), r.ours.value("search_seconds")); });
    summaryLine<R>(rounds, "documents not readable (first search)", "", ours("search_not_readable"));
    summaryLine<R>(rounds, "of those, readers stopped by their filter", "", ours("search_stopped"));
    summaryLine<R>(rounds, "documents not readable (again)", "", ours("repeat_not_readable"));
    summaryLine<R>(rounds, "window's processor time, first search", "s", ours("search_cpu"));
    summaryLine<R>(rounds, "readers' processor time, first search", "s", ours("search_reader_cpu"));
    summaryLine<R>(rounds, "longest event-loop stall, first search", "ms", ours("search_stall_ms"));
    summaryLine<R>(rounds, "other programs' processor use meanwhile", "cores", ours("search_others"));
    summaryLine<R>(rounds, "storing the text after the first search ended", "s", ours("cache_flush_seconds"));
    summaryLine<R>(rounds, "size of the cache file", "MB", ours("cache_file_mb"));
    std::printf(" processor use, first search\n");
    // The same rounds' Figures are copied once for the first search and once more for the repeat.
    summariseProcessorUse(figuresOf(rounds, &R::ours), "search", kLabelWidth);
    std::printf(" processor use, the search again\n");
    summariseProcessorUse(figuresOf(rounds, &R::ours), "repeat", kLabelWidth);
    std::printf(" Recoll\n");
    // Guarded by found >= 0 because rounds without Recoll keep default timing fields.
    summaryLine<R>(rounds, "first index (recollindex, fresh configuration)", "s",
                   [](const R &r) { return r.recoll.found >= 0 ? r.recoll.index.wallSeconds : std::nan(""); });
    summaryLine<R>(rounds, "its processor time (with its filters)", "s",
                   [](const R &r) { return r.recoll.found >= 0 ? r.recoll.index.cpuSeconds : std::nan(""); });
    std::printf(" machine\n");
    summaryLine<R>(rounds, "load average (1 minute) at the start of a round", "", [](const R &r) { return r.load; });
}

// ---- PDFs next to pdfgrep ----

struct PdfRound {
    Figures ours;
    // exitStatus >= 0 is taken as "pdfgrep ran"; runPdfgrep returns a default ProcessRun when
    // pdfgrep was not found.
    ProcessRun pdfgrep;
    double load = 0;
};

// Searches recursively (-r) and without regard to case (-i) for the word that appears in none of
// the documents.
ProcessRun runPdfgrep(const QString &pdfgrep, const QString &root)
{
    if (pdfgrep.isEmpty())
        return {};
    return runProcess(pdfgrep,
                      {QStringLiteral("-r"), QStringLiteral("-i"), QString::fromLatin1(corpus::kAbsentWord), root},
                      false, false);
}

// pages is the folder's total from countPdfPages, so pages per second divides it by each tool's
// wall time.
void printPdfRound(int index, const PdfRound &r, int pages)
{
    const Figures &f = r.ours;
    std::printf("round %d (load %.2f)\n", index + 1, r.load);
    if (!f.isEmpty()) {
        const double s = f.value("search_seconds");
        std::printf("  ours      %.3f s  %.0f pages/s  window processor %.2f s  readers %.2f s  stall %.1f ms  "
                    "not readable %.0f (stopped %.0f)  reader peak %.0f MiB  other programs %.2f cores\n",
                    s, pages / s, f.value("search_cpu"), f.value("search_reader_cpu"), f.value("search_stall_ms"),
                    f.value("search_not_readable"), f.value("search_stopped"), f.value("reader_peak_kb") / 1024,
                    f.value("search_others"));
        printProcessorUse(f, "search");
    }
    if (r.pdfgrep.exitStatus >= 0) {
        // pdfgrep exits with 1 when nothing matched, which is the expected result here; any other
        // status means a match or an error and is flagged.
        std::printf("  pdfgrep   %.3f s  %.0f pages/s  processor %.2f s%s\n", r.pdfgrep.wallSeconds,
                    pages / r.pdfgrep.wallSeconds, r.pdfgrep.cpuSeconds,
                    r.pdfgrep.exitStatus == 1 ? "" : "  (unexpected exit status: a match, or an error)");
        std::printf("  ratio ours / pdfgrep %.4f\n", ratioOf(f.value("search_seconds"), r.pdfgrep.wallSeconds));
    }
    std::fflush(stdout);
}

void summarisePdfs(const std::vector<PdfRound> &rounds, int pages)
{
    using R = PdfRound;
    const auto ours = [](const char *key) {
        return std::function<double(const R &)>([key](const R &r) { return figure(r.ours, key); });
    };
    // NaN for rounds without pdfgrep, so its lines, and the pages per second built on it, skip
    // those rounds.
    const auto grep = [](const R &r) { return r.pdfgrep.exitStatus >= 0 ? r.pdfgrep.wallSeconds : std::nan(""); };
    std::printf("\nsummary over %zu rounds: median, range (lowest .. highest)\n", rounds.size());
    summaryLine<R>(rounds, "ours, PDF, from the click until \"Finished\"", "s", ours("search_seconds"));
    summaryLine<R>(rounds, "ours, pages per second", "pages/s", [pages](const R &r) {
        const double s = figure(r.ours, "search_seconds");
        // The s > 0 test also fails for NaN, so a missing or zero time gives NaN instead of a
        // division by zero.
        return s > 0 ? pages / s : std::nan("");
    });
    summaryLine<R>(rounds, "pdfgrep -r -i", "s", grep);
    // Captures pages and grep by reference; both outlive every summaryLine call in this function.
    summaryLine<R>(rounds, "pdfgrep, pages per second", "pages/s", [&](const R &r) { return pages / grep(r); });
    summaryLine<R>(rounds, "ratio ours / pdfgrep (same round; target <= 0.2)", "",
                   [&](const R &r) { return ratioOf(figure(r.ours, "search_seconds"), grep(r)); });
    summaryLine<R>(rounds, "window's processor time", "s", ours("search_cpu"));
    summaryLine<R>(rounds, "readers' processor time", "s", ours("search_reader_cpu"));
    summaryLine<R>(rounds, "pdfgrep's processor time", "s",
                   [](const R &r) { return r.pdfgrep.exitStatus >= 0 ? r.pdfgrep.cpuSeconds : std::nan(""); });
    summaryLine<R>(rounds, "documents not readable", "", ours("search_not_readable"));
    summaryLine<R>(rounds, "peak resident memory of the largest reader", "MiB",
                   [](const R &r) { return figure(r.ours, "reader_peak_kb") / 1024; });
    summaryLine<R>(rounds, "longest event-loop stall", "ms", ours("search_stall_ms"));
    summaryLine<R>(rounds, "other programs' processor use meanwhile", "cores", ours("search_others"));
    std::printf(" processor use\n");
    summariseProcessorUse(figuresOf(rounds, &R::ours), "search", kLabelWidth);
    std::printf(" machine\n");
    summaryLine<R>(rounds, "load average (1 minute) at the start of a round", "", [](const R &r) { return r.load; });
}

// ---- first-page hits ----

struct FirstPageRound {
    // Both come from runs in the same round, in the order that round's parity chose.
    Figures tenPages, firstPages;
    double load = 0;
};

// A run that printed nothing is left out of the round's lines.
void printFirstPageRun(const char *label, const Figures &f)
{
    if (f.isEmpty())
        return;
    std::printf("  %-11s all %.0f rows listed %.3f s after the click, \"Finished\" %.3f s, window processor %.2f s, "
                "readers %.2f s, rows %.0f/%.0f %s\n",
                label, f.value("expected_rows"), f.value("search_all_listed_seconds"), f.value("search_seconds"),
                f.value("search_cpu"), f.value("search_reader_cpu"), f.value("rows"), f.value("expected_rows"),
                f.value("answer_ok") ? "right" : "WRONG");
    printProcessorUse(f, "search");
}

// The search_all_listed_seconds figure is printed only once the list model held every expected
// row, so a side that never listed them all gives NaN through figure. For example, 1.8 s against
// 1.5 s gives 1.2, the limit named in the summary.
double listedRatio(const FirstPageRound &r)
{
    return ratioOf(figure(r.tenPages, "search_all_listed_seconds"), figure(r.firstPages, "search_all_listed_seconds"));
}

void summariseFirstPages(const std::vector<FirstPageRound> &rounds)
{
    using R = FirstPageRound;
    // Builds a per-round value from a pointer to either Figures member and a key, so one helper
    // serves both sets.
    const auto of = [](Figures R::*part, const char *key) {
        return std::function<double(const R &)>([part, key](const R &r) { return figure(r.*part, key); });
    };
    std::printf("\nsummary over %zu rounds: median, range (lowest .. highest)\n", rounds.size());
    summaryLine<R>(rounds, "ten pages: from the click until the last row is listed", "s",
                   of(&R::tenPages, "search_all_listed_seconds"));
    summaryLine<R>(rounds, "their first pages alone: the same", "s", of(&R::firstPages, "search_all_listed_seconds"));
    summaryLine<R>(rounds, "ratio ten pages / first pages (same round; target <= 1.2)", "", listedRatio);
    summaryLine<R>(rounds, "ten pages: from the click until \"Finished\"", "s", of(&R::tenPages, "search_seconds"));
    summaryLine<R>(rounds, "first pages: from the click until \"Finished\"", "s", of(&R::firstPages, "search_seconds"));
    summaryLine<R>(rounds, "ten pages: readers' processor time", "s", of(&R::tenPages, "search_reader_cpu"));
    summaryLine<R>(rounds, "first pages: readers' processor time", "s", of(&R::firstPages, "search_reader_cpu"));
    std::printf(" processor use, ten pages\n");
    summariseProcessorUse(figuresOf(rounds, &R::tenPages), "search", kLabelWidth);
    std::printf(" processor use, first pages\n");
    summariseProcessorUse(figuresOf(rounds, &R::firstPages), "search", kLabelWidth);
    std::printf(" machine\n");
    summaryLine<R>(rounds, "load average (1 minute) at the start of a round", "", [](const R &r) { return r.load; });
}

// True for a path that does not exist, or for a directory holding nothing but "." and ".."; an
// existing regular file gives false, so no corpus is written over it.
bool folderMissingOrEmpty(const QString &root)
{
    const QFileInfo info(root);
    return !info.exists() || (info.isDir() && QDir(root).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot));
}

} // namespace

// Real documents have no planted answer: a word in none of them is searched, so each is read whole,
// and the figures are the first search, the repeated one, what could not be read, and Recoll's first
// index of the same folder.
int runRealFolder(const RealOptions &options)
{
    // Absolute, so the header and every runOurs call name the same folder whatever the working
    // directory.
    const QString root = QFileInfo(options.root).absoluteFilePath();
    const FolderContents contents = folderContents(root);
    // Recoll is used only when asked for and installed; otherwise every round leaves r.recoll as
    // constructed.
    const bool recoll = options.recoll && recollInstalled();
    std::printf("real documents in %s: %lld files, %.1f MB (%s)\n", qPrintable(root),
                qlonglong(std::accumulate(contents.byExtension.cbegin(), contents.byExtension.cend(), 0)),
                double(contents.bytes) / 1e6, qPrintable(describe(contents.byExtension)));
    std::printf("%d rounds, %u cores; '%s' (in none of them) with ALL FILES, then again in the same window from the "
                "remembered text; %s\n",
                options.runs, std::thread::hardware_concurrency(), corpus::kAbsentWord,
                recoll ? "Recoll's first index (recollindex -c FRESHCONF, topdirs = FOLDER), ours and Recoll taking "
                         "turns to go first"
                       : "Recoll left out");
    std::fflush(stdout);
    // Every file is read once before the first round, so no round alone pays for a cold disk.
    readEveryFile(root);
    RunNotes notes;
    std::vector<FolderRound> rounds;
    const auto formatOf = [](const QString &path) { return QFileInfo(path).suffix().toLower(); };
    for (int i = 0; i < options.runs; ++i) {
        FolderRound r;
        r.load = loadAverage();
        // Even rounds (0, 2, ...) run ours first and odd rounds run Recoll first, so neither side
        // always meets the machine in the other's wake.
        const bool oursFirst = i % 2 == 0;
        if (recoll && !oursFirst)
            r.recoll = runRecoll(root, QStringLiteral("the"), formatOf);
        // notes is shared by every round, so a wrong answer in any round shows in the final exit
        // status.
        r.ours = runOurs("real", root, notes);
        if (recoll && oursFirst)
            r.recoll = runRecoll(root, QStringLiteral("the"), formatOf);
        printFolderRound(i, r);
        rounds.push_back(r);
    }
    summariseFolder(rounds);
    return exitStatus(notes);
}

int runRealPdfs(const RealOptions &options)
{
    const QString root = QFileInfo(options.root).absoluteFilePath();
    // Not const, because countPdfPages adds the page totals to it.
    FolderContents contents = folderContents(root);
    countPdfPages(contents);
    const QString pdfgrep = findOnPath(QStringLiteral("pdfgrep"));
    // The byte count covers every file in the folder, not only the PDFs, as the header says.
    std::printf("PDFs in %s: %lld files, %d pages%s, %.1f MB in the folder\n", qPrintable(root),
                qlonglong(contents.pdfs.size()), contents.pdfPages,
                contents.pdfsWithoutPages
                    ? qPrintable(QStringLiteral(" (pdfinfo told none for %1 of them)").arg(contents.pdfsWithoutPages))
                    : "",
                double(contents.bytes) / 1e6);
    std::printf(
        "%d rounds, %u cores; ours: the main window, '%s' (in none of them), PDF, \"Remember Document Text\" on "
        "(a fresh install); pdfgrep: %s -r -i %s FOLDER; the two take turns to go first\n",
        options.runs, std::thread::hardware_concurrency(), corpus::kAbsentWord,
        pdfgrep.isEmpty() ? "not installed (Debian package pdfgrep), left out" : qPrintable(pdfgrep),
        corpus::kAbsentWord);
    std::fflush(stdout);
    readEveryFile(root);
    RunNotes notes;
    std::vector<PdfRound> rounds;
    for (int i = 0; i < options.runs; ++i) {
        PdfRound r;
        r.load = loadAverage();
        const bool oursFirst = i % 2 == 0;
        // pdfgrep is called even when it is not installed; runPdfgrep then returns at once, and
        // the exitStatus test in printPdfRound hides its lines.
        if (!oursFirst)
            r.pdfgrep = runPdfgrep(pdfgrep, root);
        r.ours = runOurs("real-pdfs", root, notes);
        if (oursFirst)
            r.pdfgrep = runPdfgrep(pdfgrep, root);
        printPdfRound(i, r, contents.pdfPages);
        rounds.push_back(r);
    }
    summarisePdfs(rounds, contents.pdfPages);
    return exitStatus(notes);
}

int runFirstPageHits(const RealOptions &options)
{
    const QString root = QFileInfo(options.root).absoluteFilePath();
    // The corpus is written only into a missing or empty root, so a second run reuses the PDFs
    // with their seed and count unchanged.
    if (folderMissingOrEmpty(root)) {
        std::printf("writing %d ten-page PDFs and their first pages into %s ...\n", options.count, qPrintable(root));
        std::fflush(stdout);
        QElapsedTimer clock;
        clock.start();
        const QString error = corpus::writeFirstPageCorpus(root, options.count, options.seed);
        if (!error.isEmpty()) {
            std::fprintf(stderr, "cannot write the PDFs: %s\n", qPrintable(error));
            // A corpus that cannot be written ends the mode with status 1 before any round.
            return 1;
        }
        std::printf("written in %.1f s\n", double(clock.elapsed()) / 1000);
    }
    // The two sets sit in fixed subfolders of root, each searched in its own runOurs call.
    const QString tenPages = root + QLatin1Char('/') + QLatin1String(corpus::kTenPagesFolder);
    const QString firstPages = root + QLatin1Char('/') + QLatin1String(corpus::kFirstPagesFolder);
    std::printf("first-page hits in %s, %d rounds, %u cores: '%s' (on page 1 of each) under PDF, \"Remember Document "
                "Text\" off, in %s and in %s (their first pages alone), each in a fresh window, taking turns to go "
                "first; a row counts as listed once it is in the list's model\n",
                qPrintable(root), options.runs, std::thread::hardware_concurrency(), corpus::kWord,
                corpus::kTenPagesFolder, corpus::kFirstPagesFolder);
    std::fflush(stdout);
    readEveryFile(root);
    RunNotes notes;
    std::vector<FirstPageRound> rounds;
    for (int i = 0; i < options.runs; ++i) {
        FirstPageRound r;
        r.load = loadAverage();
        // Even rounds search the ten-page set first and odd rounds the first pages first, as in
        // the other modes.
        if (i % 2 == 0) {
            r.tenPages = runOurs("first-page", tenPages, notes);
            r.firstPages = runOurs("first-page", firstPages, notes);
        } else {
            r.firstPages = runOurs("first-page", firstPages, notes);
            r.tenPages = runOurs("first-page", tenPages, notes);
        }
        std::printf("round %d (load %.2f)\n", i + 1, r.load);
        printFirstPageRun("ten pages", r.tenPages);
        printFirstPageRun("first pages", r.firstPages);
        // Printed every round, also when a side lacks the listing time; ratioOf then gets a NaN.
        std::printf("  ratio ten pages / first pages, until the last row is listed: %.3f\n", listedRatio(r));
        std::fflush(stdout);
        rounds.push_back(r);
    }
    summariseFirstPages(rounds);
    return exitStatus(notes);
}

} // namespace bench
