// PDF engines benchmark: the reader's PDF text (pdf::readPdf, whatever engine it has) against
// pdftotext (Poppler's command-line tool) on the PDFs of a folder. Each file is read by each engine
// in a process of its own, one after the other:
//   time per page   processor time of the reading (ours: pdf::readPdf alone; pdftotext: its whole
//                   process), median over the files and in total
//   peak memory     maximum resident size of the process that read the file
//   words           distinct case-folded words of 4+ letters in each engine's text, both shaped by
//                   our page shaping (hyphenation joined, ligatures spelled out); how many of one
//                   engine's words the other has, per file and in all (word-file pairs), and the
//                   files with the largest differences, with words found by one side only
//
// usage: orvendale_pdfengines [--top N] [--samples N] FOLDER...
//   e.g. orvendale_pdfengines /usr/share/doc/glpk-doc /usr/share/doc/texlive-doc
//        orvendale_pdfengines --text FILE    the reader's paragraphs of one file, one a line
#include "../benchstats.h"
#include "childrun.h"
#include "enginerun.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

using namespace pdfengines;

namespace {

struct Options {
    QStringList folders;
    int top = 10;
    int samples = 14;
};

Options parseOptions(const QStringList &arguments)
{
    Options options;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        if (a == QLatin1String("--top") && i + 1 < arguments.size())
            options.top = arguments[++i].toInt();
        else if (a == QLatin1String("--samples") && i + 1 < arguments.size())
            options.samples = arguments[++i].toInt();
        else
            options.folders << a;
    }
    return options;
}

QStringList pdfFiles(const QStringList &folders)
{
    QStringList files;
    for (const QString &folder : folders) {
        QDirIterator it(folder, {QStringLiteral("*.pdf")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
    }
    std::sort(files.begin(), files.end());
    files.erase(std::unique(files.begin(), files.end()), files.end());
    return files;
}

struct FileRuns {
    QString path;
    std::map<Engine, EngineRun> runs;
};

double msPerPage(const EngineRun &run)
{
    return run.pages > 0 ? 1000 * run.cpuSeconds / run.pages : std::nan("");
}

// Of b's words, the share a has too.
double holds(const EngineRun &a, const EngineRun &b)
{
    if (b.words.isEmpty())
        return std::nan("");
    qsizetype shared = 0;
    for (const QString &w : b.words)
        shared += a.words.contains(w);
    return 100.0 * double(shared) / double(b.words.size());
}

QString shortName(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    return name.size() <= 30 ? name : name.left(27) + QStringLiteral("...");
}

void printFileLine(const FileRuns &file, const std::vector<Engine> &engines)
{
    std::printf("%-30s", qPrintable(shortName(file.path)));
    for (const Engine e : engines) {
        const EngineRun &run = file.runs.at(e);
        std::printf(" | %4d %7.2f %6.1f", run.pages, msPerPage(run), double(run.maxRssKiB) / 1024);
    }
    const EngineRun &reader = file.runs.at(Engine::Reader), &reference = file.runs.at(Engine::Pdftotext);
    std::printf(" | %6lld %6lld %6.1f %6.1f", qlonglong(reader.words.size()), qlonglong(reference.words.size()),
                holds(reader, reference), holds(reference, reader));
    for (const Engine e : engines) {
        if (!file.runs.at(e).ok)
            std::printf("  [%s: %s]", qPrintable(engineName(e)), qPrintable(file.runs.at(e).failure));
    }
    std::printf("\n");
}

void printHeader(const std::vector<Engine> &engines)
{
    std::printf("%-30s", "file");
    for (const Engine e : engines)
        std::printf(" | %-19s", qPrintable(engineName(e)));
    std::printf(" | words: reader pdftotext, %% of the other's held by reader, by pdftotext\n");
    std::printf("%-30s", "");
    for (size_t i = 0; i < engines.size(); ++i)
        std::printf(" | %4s %7s %6s", "pp", "ms/pp", "MiB");
    std::printf("\n");
}

void printEngineSummary(const std::vector<FileRuns> &files, Engine e, long baselineKiB)
{
    std::vector<double> perPage, rss;
    double seconds = 0;
    long pages = 0;
    int failed = 0;
    for (const FileRuns &file : files) {
        const EngineRun &run = file.runs.at(e);
        perPage.push_back(msPerPage(run));
        rss.push_back(double(run.maxRssKiB) / 1024);
        seconds += run.cpuSeconds;
        pages += run.pages;
        failed += !run.ok;
    }
    std::printf("%s: %ld pages, %.2f s processor time, %.3f ms a page in total, %d files not read\n",
                qPrintable(engineName(e)), pages, seconds, pages ? 1000 * seconds / double(pages) : 0.0, failed);
    bench::printSpread(24, "ms a page (per file)", "ms", bench::spreadOf(perPage));
    bench::printSpread(24, "peak memory (per file)", "MiB", bench::spreadOf(rss));
    if (e != Engine::Pdftotext)
        std::printf("  (a child that reads nothing peaks at %.1f MiB)\n", double(baselineKiB) / 1024);
}

// How many of b's words a holds, over all files (word-file pairs) and per file.
void printAgreement(const std::vector<FileRuns> &files, Engine a, Engine b)
{
    qsizetype shared = 0, total = 0;
    std::vector<double> perFile;
    for (const FileRuns &file : files) {
        const EngineRun &ra = file.runs.at(a), &rb = file.runs.at(b);
        for (const QString &w : rb.words)
            shared += ra.words.contains(w);
        total += rb.words.size();
        perFile.push_back(holds(ra, rb));
    }
    const bench::Spread s = bench::spreadOf(perFile);
    std::printf("%s holds %.2f %% of the words of %s in all (%lld of %lld); per file median %.2f %%, lowest %.2f %%\n",
                qPrintable(engineName(a)), total ? 100.0 * double(shared) / double(total) : 0.0,
                qPrintable(engineName(b)), qlonglong(shared), qlonglong(total), s.median, s.low);
}

QStringList onlyIn(const EngineRun &a, const EngineRun &b, int samples)
{
    QStringList words;
    for (const QString &w : a.words)
        if (!b.words.contains(w))
            words << w;
    std::sort(words.begin(), words.end());
    const qsizetype count = words.size();
    if (count > samples)
        words = words.mid(0, samples) << QStringLiteral("...");
    return QStringList{QString::number(count)} + words;
}

void printLargestDifferences(const std::vector<FileRuns> &files, Engine a, Engine b, const Options &options)
{
    std::vector<const FileRuns *> order;
    for (const FileRuns &file : files)
        order.push_back(&file);
    const auto missing = [a, b](const FileRuns *f) {
        const EngineRun &ra = f->runs.at(a), &rb = f->runs.at(b);
        return std::max(100 - holds(ra, rb), 100 - holds(rb, ra));
    };
    std::sort(order.begin(), order.end(), [&](const FileRuns *x, const FileRuns *y) {
        const double mx = missing(x), my = missing(y);
        return (std::isnan(mx) ? -1 : mx) > (std::isnan(my) ? -1 : my);
    });
    std::printf("\nLargest differences, %s against %s:\n", qPrintable(engineName(a)), qPrintable(engineName(b)));
    for (int i = 0; i < options.top && i < int(order.size()); ++i) {
        const FileRuns &f = *order[size_t(i)];
        const EngineRun &ra = f.runs.at(a), &rb = f.runs.at(b);
        std::printf("%s (%s holds %.1f %%, %s holds %.1f %%)\n", qPrintable(f.path), qPrintable(engineName(a)),
                    holds(ra, rb), qPrintable(engineName(b)), holds(rb, ra));
        QStringList only = onlyIn(ra, rb, options.samples);
        std::printf("  only %s (%s): %s\n", qPrintable(engineName(a)), qPrintable(only.takeFirst()),
                    qPrintable(only.join(' ')));
        only = onlyIn(rb, ra, options.samples);
        std::printf("  only %s (%s): %s\n", qPrintable(engineName(b)), qPrintable(only.takeFirst()),
                    qPrintable(only.join(' ')));
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 2 && std::strcmp(argv[1], "--spawn") == 0)
        return spawnMeasured(argv + 2);
    if (argc == 3 && (std::strcmp(argv[1], "--child") == 0 || std::strcmp(argv[1], "--text") == 0))
        return runChild(argv[1], argv[2]);
    QCoreApplication app(argc, argv);
    const Options options = parseOptions(app.arguments());
    const QStringList files = pdfFiles(options.folders);
    if (files.isEmpty()) {
        std::fprintf(stderr, "usage: orvendale_pdfengines [--top N] [--samples N] FOLDER...  (no PDF found)\n");
        return 2;
    }
    const std::vector<Engine> engines{Engine::Reader, Engine::Pdftotext};
    std::printf("%lld PDF files\n\n", qlonglong(files.size()));
    printHeader(engines);
    std::vector<FileRuns> runs;
    for (const QString &path : files) {
        FileRuns file{path, {}};
        for (const Engine e : engines)
            file.runs[e] = runEngine(e, QFile::encodeName(path).toStdString());
        printFileLine(file, engines);
        std::fflush(stdout);
        runs.push_back(std::move(file));
    }
    std::printf("\n");
    const long baseline = baselineRssKiB();
    for (const Engine e : engines)
        printEngineSummary(runs, e, baseline);
    std::printf("\n");
    printAgreement(runs, Engine::Reader, Engine::Pdftotext);
    printAgreement(runs, Engine::Pdftotext, Engine::Reader);
    printLargestDifferences(runs, Engine::Reader, Engine::Pdftotext, options);
    return 0;
}
