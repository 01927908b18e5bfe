// The content-search benchmark: the real main window (offscreen unless QT_QPA_PLATFORM says
// otherwise) finds the documents that hold the planted words of a generated corpus, side by side
// with the first index of Recoll (the indexer users of content search wait for) on the same files
// and, when the corpus has PDFs, with pdfgrep. Each of our searches runs in a fresh process, so its
// peak memory and its readers are its own; every answer is checked against the planted one.
//   orvendale_contentbench ROOT [--runs N] [--documents N] [--text-files N] [--pdfs N] [--legacy N]
//                         [--web-and-mail N]
//                         [--legacy-samples DIR] [--seed S] [--verify-corpus] [--no-recoll]
//   orvendale_contentbench --real FOLDER [--runs N] [--no-recoll]
//   orvendale_contentbench --real-pdfs FOLDER [--runs N]
//   orvendale_contentbench --first-page-hits ROOT [--runs N] [--count N]
// ROOT missing or empty: the corpus is written first. --real: a folder of real documents (manuals as
// a distribution ships them, an office's files) searched for a word in none of them, first and
// again from the remembered text, next to Recoll's first index; every document must be read, none
// stopped. --real-pdfs: the PDFs of a folder under PDF, next to pdfgrep. --first-page-hits: how soon
// PDFs whose hit is on page 1 are listed (contentbenchreal.h). --reader PROGRAM: the window runs
// another build of the reader program. Every search also reports each thread's processor time.
#include "benchstats.h"
#include "benchsystem.h"
#include "contentbenchreal.h"
#include "contentbenchwindow.h"
#include "contentcorpus.h"
#include "contentruns.h"
#include "processorfigures.h"

#include "search/categories.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QTemporaryDir>
#include <QUrl>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#ifndef ORVENDALE_SOURCE_DIR
// When the build does not define the source folder, the default legacy samples folder becomes
// ./tests/data/legacy, relative to the working directory.
#define ORVENDALE_SOURCE_DIR "."
#endif

using namespace bench;

namespace {

// Filled by parseOptions. root is the one positional argument. samples only reaches verifyCorpus
// with --verify-corpus, and firstPageCount is only used in the first-page-hits mode.
struct Options {
    QString root;
    int runs = 3;
    corpus::CorpusOptions corpus;
    bool verify = false;
    int samples = 40;
    bool recoll = true;
    RealMode real = RealMode::None; // ROOT is not a generated corpus
    int firstPageCount = 100;
};

// One round's results. Each Figures holds the parsed output of one child window run. pdf stays
// empty when the corpus has no PDFs, and pdfgrep keeps exit status -1 when it was not run.
struct Round {
    Figures all, uncached, word, stop, pdf;
    RecollRun recoll;
    ProcessRun pdfgrep;
    double load = 0;
};

// What the corpus asks of a search: documents to read and their bytes.
struct Workload {
    // Counts only files that are documents and pass the workload's filter.
    int documents = 0;
    qint64 xmlBytes = 0;  // inflated XML of the zip formats
    qint64 textBytes = 0; // all a reader decodes: XML, RTF, text, PDF and legacy files as they are
    // The sum of the units of the PDF files, used as their page count.
    int pdfPages = 0;
};

// run() drives everything: prepare the corpus, compute the workloads, read every file once, run
// the rounds and print the summary. m_rounds grows by one per round and printSummary reads all of
// them.
class Bench {
public:
    explicit Bench(const Options &options)
        : m_options(options)
    {
    }
    int run();

private:
    bool prepareCorpus();
    Figures runOurs(const char *kind, qint64 stopAfterMs = 0);
    RecollRun runRecoll();
    Round runRound(int index);
    void printWorkloads() const;
    void printRound(int index, const Round &round) const;
    void printSummary() const;
    Workload workload(const std::function<bool(const corpus::CorpusFile &)> &accept) const;

    Options m_options;
    corpus::Corpus m_corpus;
    QString m_pdfgrep;
    RunNotes m_notes;
    bool m_hasPdf = false;
    // Computed in run() before any round. They are the divisors behind every documents-per-second
    // and MB-per-second figure.
    Workload m_all, m_word, m_pdf;
    std::vector<Round> m_rounds;
};

// True when the path does not exist, or is a folder with no entries, hidden ones included. An
// existing non-empty folder or a plain file gives false, so loading is tried on it.
bool folderMissingOrEmpty(const QString &root)
{
    const QFileInfo info(root);
    return !info.exists()
           || (info.isDir() && QDir(root).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

// Writes a new corpus into a missing or empty root, otherwise loads the description of the one
// already there. Either way m_corpus is filled. On error it prints the reason and returns false,
// and run() then exits with 1.
bool Bench::prepareCorpus()
{
    if (folderMissingOrEmpty(m_options.root)) {
        const corpus::CorpusOptions &o = m_options.corpus;
        std::printf("writing the corpus into %s: %d documents, %d text files, %d PDFs, %d legacy files ...\n",
                    qPrintable(m_options.root), o.documents, o.textFiles, o.pdfs, o.legacy);
        std::fflush(stdout);
        QElapsedTimer clock;
        clock.start();
        const QString error = corpus::writeCorpus(m_options.root, o, m_corpus);
        if (!error.isEmpty()) {
            std::fprintf(stderr, "cannot write the corpus: %s\n", qPrintable(error));
            return false;
        }
        std::printf("corpus written in %.1f s\n", double(clock.elapsed()) / 1000);
    } else {
        const QString error = corpus::loadCorpus(m_options.root, m_corpus);
        if (!error.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return false;
        }
    }
    for (const QString &note : m_corpus.notes)
        std::printf("note: %s\n", qPrintable(note));
    return true;
}

// textBytes counts every accepted document, while xmlBytes counts only the zip XML formats. For
// example, a docx with 200,000 text bytes plus a 3-unit PDF with 50,000 give 2 documents, 250,000
// text bytes, 200,000 XML bytes and 3 PDF pages.
Workload Bench::workload(const std::function<bool(const corpus::CorpusFile &)> &accept) const
{
    Workload w;
    for (const corpus::CorpusFile &f : m_corpus.files) {
        if (!f.isDocument() || !accept(f))
            continue;
        ++w.documents;
        w.textBytes += f.textBytes;
        if (f.zipXml())
            w.xmlBytes += f.textBytes;
        if (f.format == corpus::Format::Pdf)
            w.pdfPages += f.units;
    }
    return w;
}

// Passes the corpus root and m_notes on to the shared helper. run() and printSummary later read
// windowMissing and wrongAnswer from m_notes.
Figures Bench::runOurs(const char *kind, qint64 stopAfterMs)
{
    return bench::runOurs(kind, m_corpus.root, m_notes, stopAfterMs);
}

// Recoll's first index, then a query for the planted word shows that it indexed the documents.
RecollRun Bench::runRecoll()
{
    if (!m_options.recoll)
        return {};
    // Maps each corpus path to its file, so the callback can name the format of a path Recoll
    // lists. A path not in the corpus is named "?".
    QHash<QString, const corpus::CorpusFile *> byPath;
    for (const corpus::CorpusFile &f : m_corpus.files)
        byPath.insert(f.path, &f);
    return bench::runRecoll(m_corpus.root, QString::fromLatin1(corpus::kWord), [&](const QString &path) {
        const corpus::CorpusFile *f = byPath.value(path);
        return f ? corpus::formatName(f->format) : QStringLiteral("?");
    });
}

// Ours and Recoll alternate who goes first, so neither always meets the other's left-overs.
Round Bench::runRound(int index)
{
    Round round;
    round.load = loadAverage();
    // Even rounds put ours first: round 1 runs ours and then Recoll, round 2 runs Recoll and then
    // ours.
    const bool oursFirst = index % 2 == 0;
    if (!oursFirst)
        round.recoll = runRecoll();
    round.all = runOurs("all");
    round.uncached = runOurs("uncached");
    round.word = runOurs("word");
    // Stops half-way through, using the ALL FILES time of this round: 3.2 s gives 1600 ms. Without
    // a search_seconds figure the default of 2 s gives 1000 ms. The floor of 1 keeps the value
    // above the default argument of 0.
    round.stop = runOurs("stop", std::max<qint64>(qint64(round.all.value("search_seconds", 2) * 500), 1));
    // The PDF search and pdfgrep follow the same alternation: ours comes before pdfgrep in even
    // rounds and after it in odd ones.
    if (m_hasPdf) {
        if (oursFirst)
            round.pdf = runOurs("pdf");
        // pdfgrep looks for the absent word with both of its outputs dropped. printRound treats
        // exit status 1 (nothing found) as the expected result.
        if (!m_pdfgrep.isEmpty())
            round.pdfgrep = runProcess(
                m_pdfgrep,
                {QStringLiteral("-r"), QStringLiteral("-i"), QString::fromLatin1(corpus::kAbsentWord), m_corpus.root},
                false, false);
        if (!oursFirst)
            round.pdf = runOurs("pdf");
    }
    if (oursFirst)
        round.recoll = runRecoll();
    return round;
}

// Decimal megabytes, while the memory figures are kibibytes divided by 1024.
double mb(qint64 bytes)
{
    return double(bytes) / 1e6;
}

void Bench::printWorkloads() const
{
    const auto line = [](const char *label, const Workload &w) {
        std::printf("  %-10s %6d documents, %8.1f MB of inflated XML, %8.1f MB to decode in all%s\n", label,
                    w.documents, mb(w.xmlBytes), mb(w.textBytes),
                    w.pdfPages ? qPrintable(QStringLiteral(", %1 PDF pages").arg(w.pdfPages)) : "");
    };
    std::printf("what each search reads:\n");
    line("ALL FILES", m_all);
    line("WORD", m_word);
    if (m_hasPdf)
        line("PDF", m_pdf);
    // Counts the Hit files per format. The list is sorted because QHash iteration order is
    // arbitrary.
    QHash<QString, int> hits;
    for (const corpus::CorpusFile &f : m_corpus.files) {
        if (f.role == corpus::Role::Hit)
            hits[corpus::formatName(f.format)]++;
    }
    QStringList perFormat;
    for (auto it = hits.cbegin(); it != hits.cend(); ++it)
        perFormat << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
    perFormat.sort();
    std::printf("planted answer of '%s': %s\n", corpus::kQuery, qPrintable(perFormat.join(QStringLiteral(", "))));
}

void Bench::printRound(int index, const Round &r) const
{
    std::printf("round %d (load %.2f)\n", index + 1, r.load);
    // Skips a run that printed nothing. Rates divide the workload by that run's search_seconds.
    // value() returns 0 for a missing key, so a run without answer_ok prints WRONG.
    const auto ours = [&](const char *label, const Figures &f, const Workload &w) {
        if (f.isEmpty())
            return;
        const double s = f.value("search_seconds");
        std::printf("  %-9s ours %.3f s  %.0f documents/s  %.1f MB/s XML  %.1f MB/s all  window processor %.2f s  "
                    "readers %.2f s"
                    "  stall %.1f ms  peak %.0f MiB  readers %.0f, peak %.0f MiB  rows %.0f/%.0f %s\n",
                    label, s, w.documents / s, mb(w.xmlBytes) / s, mb(w.textBytes) / s, f.value("search_cpu"),
                    f.value("search_reader_cpu"), f.value("search_stall_ms"), f.value("peak_kb") / 1024,
                    f.value("readers"), f.value("reader_peak_kb") / 1024, f.value("rows"), f.value("expected_rows"),
                    f.value("answer_ok") ? "right" : "WRONG");
        printProcessorUse(f, "search");
    };
    ours("ALL FILES", r.all, m_all);
    // Printed only when the ALL FILES child also made the repeated search from remembered text.
    if (r.all.contains("repeat_seconds"))
        std::printf(
            "  repeated  ours %.3f s (%.3f of the first)  window processor %.2f s  readers %.2f s  stall %.1f ms"
            "  text stored %.1f s after the first ended, cache file %.0f MB  %s\n",
            r.all.value("repeat_seconds"), ratioOf(r.all.value("repeat_seconds"), r.all.value("search_seconds")),
            r.all.value("repeat_cpu"), r.all.value("repeat_reader_cpu"), r.all.value("repeat_stall_ms"),
            r.all.value("cache_flush_seconds"), r.all.value("cache_file_mb"),
            r.all.value("answer_ok") ? "right" : "WRONG");
    printProcessorUse(r.all, "repeat");
    ours("no cache", r.uncached, m_all);
    ours("WORD", r.word, m_word);
    if (r.stop.contains("stop_ms"))
        std::printf(
            "  STOP      %.1f ms from the click until the window showed the search ended, stall %.1f ms, readers' "
            "processor time afterwards %.0f ms\n",
            r.stop.value("stop_ms"), r.stop.value("stop_stall_ms"), r.stop.value("stop_reader_cpu_after_ms"));
    printProcessorUse(r.stop, "stop");
    ours("PDF", r.pdf, m_pdf);
    // exitStatus >= 0 means pdfgrep ran and exited normally. The page count is at least 1 so the
    // per-page time never divides by zero.
    if (m_hasPdf && r.pdfgrep.exitStatus >= 0)
        std::printf("  pdfgrep -r %.3f s (processor %.2f s, %.2f ms a page)%s\n", r.pdfgrep.wallSeconds,
                    r.pdfgrep.cpuSeconds, r.pdfgrep.wallSeconds * 1000 / std::max(1, m_pdf.pdfPages),
                    r.pdfgrep.exitStatus == 1 ? "" : "  (unexpected exit status: a match, or an error)");
    // Printed only when Recoll was run and its query answered, that is when found >= 0.
    if (r.recoll.found >= 0) {
        // How much of the corpus Recoll's index covers: the documents that hold the planted word,
        // per format, found against planted.
        QHash<QString, int> planted;
        for (const corpus::CorpusFile &f : m_corpus.files) {
            // Hit, WordOnly and PhraseApart are the roles whose files hold the planted word, so
            // their count is what Recoll's query should list.
            if (f.role == corpus::Role::Hit || f.role == corpus::Role::WordOnly || f.role == corpus::Role::PhraseApart)
                planted[corpus::formatName(f.format)]++;
        }
        QStringList perFormat;
        int total = 0;
        for (auto it = planted.cbegin(); it != planted.cend(); ++it) {
            perFormat
                << QStringLiteral("%1 %2/%3").arg(it.key()).arg(r.recoll.foundByFormat.value(it.key())).arg(it.value());
            total += it.value();
        }
        perFormat.sort();
        std::printf("  Recoll first index %.3f s (processor %.2f s, exit %d), then '%s' lists %d of the %d documents "
                    "holding it (%s)\n",
                    r.recoll.index.wallSeconds, r.recoll.index.cpuSeconds, r.recoll.index.exitStatus, corpus::kWord,
                    r.recoll.found, total, qPrintable(perFormat.join(QStringLiteral(", "))));
        if (!r.all.isEmpty())
            std::printf("  ratio ours ALL FILES / Recoll's first index %.4f\n",
                        ratioOf(r.all.value("search_seconds"), r.recoll.index.wallSeconds));
    }
    std::fflush(stdout);
}

void Bench::printSummary() const
{
    // Collects one value per round. spreadOf drops the NaN values of rounds that did not measure
    // the figure, and a figure no round measured gets no line at all.
    const auto line = [this](const char *label, const char *unit, const std::function<double(const Round &)> &value) {
        std::vector<double> values;
        for (const Round &round : m_rounds)
            values.push_back(value(round));
        const Spread s = spreadOf(values);
        if (!s.empty) // figures of a tool that is not installed are left out
            printSpread(58, label, unit, s);
    };
    // The member pointer picks which Figures of a Round to read. A missing key gives NaN, so it is
    // left out rather than counted as 0. scale turns kilobytes into MiB: 524,288 kB becomes 512.
    const auto get = [](const Figures Round::*part, const char *key, double scale = 1) {
        return [part, key, scale](const Round &r) {
            return (r.*part).contains(key) ? (r.*part).value(key) * scale : std::nan("");
        };
    };
    // Work per second of that round's run. 5000 documents in 2.5 s gives 2000 docs/s, and NaN
    // results when search_seconds is 0 or missing.
    const auto rate = [](const Figures Round::*part, double amount) {
        return [part, amount](const Round &r) {
            const double s = (r.*part).value("search_seconds");
            return s > 0 ? amount / s : std::nan("");
        };
    };
    const auto recoll = [](const Round &r) { return r.recoll.found >= 0 ? r.recoll.index.wallSeconds : std::nan(""); };
    // Copies the chosen Figures of every round for summariseProcessorUse.
    const auto figuresOf = [this](const Figures Round::*part) {
        std::vector<Figures> runs;
        for (const Round &round : m_rounds)
            runs.push_back(round.*part);
        return runs;
    };
    std::printf("\nsummary over %zu rounds: median, range (lowest .. highest)\n", m_rounds.size());
    // When the window was missing, only the Recoll, pdfgrep and machine sections are printed.
    if (!m_notes.windowMissing) {
        // The same list of lines for the three searches. work points at the workload that matches
        // each one.
        for (const auto &[label, part, work] :
             {std::tuple{"ALL FILES", &Round::all, &m_all},
              std::tuple{"ALL FILES with \"Remember Document Text\" off", &Round::uncached, &m_all},
              std::tuple{"WORD", &Round::word, &m_word}}) {
            std::printf(" %s, '%s'\n", label, corpus::kQuery);
            line("ours, from the click until \"Finished\" is shown", "s", get(part, "search_seconds"));
            line("documents per second", "docs/s", rate(part, work->documents));
            line("inflated XML per second", "MB/s", rate(part, mb(work->xmlBytes)));
            line("all decoded bytes per second", "MB/s", rate(part, mb(work->textBytes)));
            line("window's processor time", "s", get(part, "search_cpu"));
            line("readers' processor time", "s", get(part, "search_reader_cpu"));
            line("longest event-loop stall", "ms", get(part, "search_stall_ms"));
            line("  of it, the window's thread waiting for a processor", "ms", get(part, "search_stall_waiting_ms"));
            line("peak resident memory of the window", "MiB", get(part, "peak_kb", 1.0 / 1024));
            line("peak resident memory of the largest reader", "MiB", get(part, "reader_peak_kb", 1.0 / 1024));
            line("readers started", "", get(part, "readers"));
            line("other programs' processor use meanwhile", "cores", get(part, "search_others"));
            summariseProcessorUse(figuresOf(part), "search", 58);
        }
        std::printf(" ALL FILES again in the same window, answered from the remembered text\n");
        line("ours, from the click until \"Finished\" is shown", "s", get(&Round::all, "repeat_seconds"));
        // value() returns 0 for a missing figure, and ratioOf then gives NaN, so that round is
        // left out.
        line("ratio to the first search (same window)", "",
             [](const Round &r) { return ratioOf(r.all.value("repeat_seconds"), r.all.value("search_seconds")); });
        line("window's processor time", "s", get(&Round::all, "repeat_cpu"));
        line("readers' processor time", "s", get(&Round::all, "repeat_reader_cpu"));
        line("longest event-loop stall", "ms", get(&Round::all, "repeat_stall_ms"));
        line("storing the text after the first search ended", "s", get(&Round::all, "cache_flush_seconds"));
        line("size of the cache file", "MB", get(&Round::all, "cache_file_mb"));
        line("the cache writer's processor time storing it", "s", get(&Round::all, "cache_flush_writer_cpu"));
        summariseProcessorUse(figuresOf(&Round::all), "repeat", 58);
        line("ratio ours ALL FILES / Recoll's first index (same round)", "", [](const Round &r) {
            return r.recoll.found >= 0 ? ratioOf(r.all.value("search_seconds"), r.recoll.index.wallSeconds)
                                       : std::nan("");
        });
        std::printf(" STOP requested half-way through ALL FILES\n");
        line("from the click until the window shows the search ended", "ms", get(&Round::stop, "stop_ms"));
        line("longest event-loop stall", "ms", get(&Round::stop, "stop_stall_ms"));
        line("readers' processor time in the 500 ms after it", "ms", get(&Round::stop, "stop_reader_cpu_after_ms"));
    }
    std::printf(" Recoll\n");
    line("first index (recollindex, fresh configuration)", "s", recoll);
    line("its processor time (with its filters)", "s",
         [](const Round &r) { return r.recoll.found >= 0 ? r.recoll.index.cpuSeconds : std::nan(""); });
    // Recoll's rate is measured against every document in the corpus, since its index reads them
    // all.
    line("documents per second", "docs/s", [this](const Round &r) {
        return r.recoll.found >= 0 ? m_all.documents / r.recoll.index.wallSeconds : std::nan("");
    });
    if (m_hasPdf) {
        std::printf(" PDF, '%s' (in none of them)\n", corpus::kAbsentWord);
        if (!m_notes.windowMissing) {
            line("ours", "s", get(&Round::pdf, "search_seconds"));
            line("ratio ours / pdfgrep (same round)", "",
                 [](const Round &r) { return ratioOf(r.pdf.value("search_seconds"), r.pdfgrep.wallSeconds); });
            line("longest event-loop stall", "ms", get(&Round::pdf, "search_stall_ms"));
            line("peak resident memory of the largest reader", "MiB", get(&Round::pdf, "reader_peak_kb", 1.0 / 1024));
            summariseProcessorUse(figuresOf(&Round::pdf), "search", 58);
        }
        line("pdfgrep -r", "s",
             [](const Round &r) { return r.pdfgrep.exitStatus >= 0 ? r.pdfgrep.wallSeconds : std::nan(""); });
        line("pdfgrep, per page", "ms", [this](const Round &r) {
            return r.pdfgrep.exitStatus >= 0 ? r.pdfgrep.wallSeconds * 1000 / std::max(1, m_pdf.pdfPages)
                                             : std::nan("");
        });
    }
    std::printf(" machine\n");
    line("load average (1 minute) at the start of a round", "", [](const Round &r) { return r.load; });
}

// The real-folder modes skip the generated corpus and return their own exit code. Otherwise the
// steps are: prepare, optionally verify and return, find pdfgrep, size the workloads, print the
// setup, read every file once, run the rounds and summarise.
int Bench::run()
{
    switch (m_options.real) {
    case RealMode::Folder: return runRealFolder({m_options.root, m_options.runs, m_options.recoll});
    case RealMode::Pdfs: return runRealPdfs({m_options.root, m_options.runs, m_options.recoll});
    case RealMode::FirstPageHits:
        return runFirstPageHits(
            {m_options.root, m_options.runs, m_options.recoll, m_options.firstPageCount, m_options.corpus.seed});
    case RealMode::None: break;
    }
    if (!prepareCorpus())
        return 1;
    // Verification replaces the benchmark: no round runs, and the exit code is 0 only when
    // verifyCorpus returns 0.
    if (m_options.verify)
        return corpus::verifyCorpus(m_corpus, m_options.samples) == 0 ? 0 : 1;
    m_pdfgrep = findOnPath(QStringLiteral("pdfgrep"));
    // The WORD extensions come as one semicolon-separated text. The file suffix is lowercased
    // before the lookup.
    const QStringList wordExtensions = categories::extensions(Category::Word, QString())
                                           .split(QLatin1Char(';')); // WORD
    m_all = workload([](const corpus::CorpusFile &) { return true; });
    m_word = workload(
        [&](const corpus::CorpusFile &f) { return wordExtensions.contains(QFileInfo(f.path).suffix().toLower()); });
    m_pdf = workload([](const corpus::CorpusFile &f) { return f.format == corpus::Format::Pdf; });
    // Controls the PDF search, pdfgrep and the PDF sections of the output.
    m_hasPdf = m_pdf.documents > 0;
    std::printf("corpus %s, %d rounds, %u cores, platform %s\n", qPrintable(m_corpus.root), m_options.runs,
                std::thread::hardware_concurrency(),
                qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM").constData());
    printWorkloads();
    std::printf(
        "ours: the main window at 1080 x 835, '%s' typed into ContentEdit, from the click on ALL FILES or WORD until "
        "\"Finished\" is shown\n",
        corpus::kQuery);
    if (!recollInstalled())
        std::printf("Recoll: not installed (Debian package recollcmd), left out\n");
    else if (m_options.recoll)
        std::printf("Recoll: recollindex -c FRESHCONF (topdirs = ROOT), the first index, then recollq -c FRESHCONF -b "
                    "-n 0 %s\n",
                    corpus::kWord);
    if (m_hasPdf)
        std::printf("pdfgrep: %s -r -i %s ROOT%s\n", qPrintable(m_pdfgrep), corpus::kAbsentWord,
                    m_pdfgrep.isEmpty() ? " (not installed: Debian package pdfgrep, left out)" : "");
    std::fflush(stdout);
    // A first read of every file, so that no round pays for the disk alone.
    for (const corpus::CorpusFile &f : m_corpus.files) {
        // Reads in 1 MiB chunks until a read comes back empty. Files that cannot be opened are
        // skipped.
        QFile file(m_corpus.root + QLatin1Char('/') + f.path);
        if (file.open(QIODevice::ReadOnly))
            while (!file.read(1 << 20).isEmpty()) { }
    }
    // Each round is printed as soon as it ends, so its figures appear before the next round
    // starts.
    for (int i = 0; i < m_options.runs; ++i) {
        m_rounds.push_back(runRound(i));
        printRound(i, m_rounds.back());
    }
    printSummary();
    // A wrong answer takes precedence over the code for a missing window.
    if (m_notes.wrongAnswer) {
        std::printf("\nWRONG ANSWER in at least one run: the figures above do not count\n");
        return 1;
    }
    return m_notes.windowMissing ? kNoContentSearch : 0;
}

// args[0] is the program and is skipped. An option that needs a value but comes last falls through
// to the dash test and fails, as does a second positional argument. The mode flags take no value,
// because the folder is the positional argument. --reader stores an absolute path in the
// environment, where the child processes inherit it.
bool parseOptions(const QStringList &args, Options &options)
{
    for (int i = 1; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        const bool hasValue = i + 1 < args.size();
        if (arg == QLatin1String("--runs") && hasValue)
            options.runs = args.at(++i).toInt();
        else if (arg == QLatin1String("--documents") && hasValue)
            options.corpus.documents = args.at(++i).toInt();
        else if (arg == QLatin1String("--text-files") && hasValue)
            options.corpus.textFiles = args.at(++i).toInt();
        else if (arg == QLatin1String("--pdfs") && hasValue)
            options.corpus.pdfs = args.at(++i).toInt();
        else if (arg == QLatin1String("--web-and-mail") && hasValue)
            options.corpus.webAndMail = args.at(++i).toInt();
        else if (arg == QLatin1String("--legacy") && hasValue)
            options.corpus.legacy = args.at(++i).toInt();
        else if (arg == QLatin1String("--legacy-samples") && hasValue)
            options.corpus.legacySamples = args.at(++i);
        else if (arg == QLatin1String("--seed") && hasValue)
            options.corpus.seed = args.at(++i).toULongLong();
        else if (arg == QLatin1String("--verify-corpus"))
            options.verify = true;
        else if (arg == QLatin1String("--samples") && hasValue)
            options.samples = args.at(++i).toInt();
        else if (arg == QLatin1String("--no-recoll"))
            options.recoll = false;
        else if (arg == QLatin1String("--real"))
            options.real = RealMode::Folder;
        else if (arg == QLatin1String("--real-pdfs"))
            options.real = RealMode::Pdfs;
        else if (arg == QLatin1String("--first-page-hits"))
            options.real = RealMode::FirstPageHits;
        else if (arg == QLatin1String("--count") && hasValue)
            options.firstPageCount = args.at(++i).toInt();
        else if (arg == QLatin1String("--reader") && hasValue)
            qputenv(kReaderVariable, QFile::encodeName(QFileInfo(args.at(++i)).absoluteFilePath()));
        else if (arg.startsWith(QLatin1Char('-')) || !options.root.isEmpty())
            return false;
        else
            options.root = arg;
    }
    // Valid only with a root, at least one run, non-negative document and text-file counts, and a
    // count of at least 1.
    return !options.root.isEmpty() && options.runs >= 1 && options.corpus.documents >= 0
           && options.corpus.textFiles >= 0 && options.firstPageCount >= 1;
}

} // namespace

// A child run is recognised by exactly five arguments: --window-run, the kind, the root and the
// stop delay in milliseconds. An unknown kind exits with 2.
int main(int argc, char **argv)
{
    // A child run: one search in a fresh window (see runOurs).
    if (argc == 5 && std::strcmp(argv[1], "--window-run") == 0) {
        const std::map<std::string, ContentRunKind> kinds{
            {"all", ContentRunKind::AllFiles},       {"uncached", ContentRunKind::Uncached},
            {"word", ContentRunKind::Word},          {"stop", ContentRunKind::StopHalfWay},
            {"pdf", ContentRunKind::PdfAbsent},      {"real", ContentRunKind::RealFolder},
            {"real-pdfs", ContentRunKind::RealPdfs}, {"first-page", ContentRunKind::FirstPageHits}};
        const auto kind = kinds.find(argv[2]);
        if (kind == kinds.end())
            return 2;
        // The stop delay is parsed in base 10. A non-numeric value gives 0.
        return runContentWindow(argc, argv, kind->second, QString::fromLocal8Bit(argv[3]),
                                std::strtoll(argv[4], nullptr, 10));
    }
    // PDFs are painted with the application's fonts, on the offscreen platform unless told otherwise.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Created after QT_QPA_PLATFORM is set, because the platform is chosen when the application
    // object is built.
    QGuiApplication app(argc, argv);
    Options options;
    // Set before parsing so that --legacy-samples can override it.
    options.corpus.legacySamples = QStringLiteral(ORVENDALE_SOURCE_DIR "/tests/data/legacy");
    // Bad arguments print the usage and exit with 2, the same code as an unknown child kind.
    if (!parseOptions(app.arguments(), options)) {
        std::fprintf(
            stderr,
            "usage: %s ROOT [--runs N] [--documents N] [--text-files N] [--pdfs N] [--legacy N] [--legacy-samples "
            "DIR]\n"
            "          [--seed S] [--verify-corpus [--samples N]] [--no-recoll]\n"
            "       %s --real FOLDER [--runs N] [--no-recoll]\n"
            "       %s --real-pdfs FOLDER [--runs N]\n"
            "       %s --first-page-hits ROOT [--runs N] [--count N]\n"
            "every form also takes --reader PROGRAM (the reader program the window runs)\n"
            "ROOT missing or empty: a corpus is written into it first (default 5000 documents and 5000 text files)\n",
            argv[0], argv[0], argv[0], argv[0]);
        return 2;
    }
    return Bench(options).run();
}
