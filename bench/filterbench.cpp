// Benchmark of the name filter: per-keystroke time on a million names typed letter by letter, next to
// a plain one-thread scan with QString::contains (the reference), and the filter's bytes per row.
//
//   orvendale_filterbench [--rows N] [--batch N]
//   orvendale_filterbench --window [--rows N] [--runs N]
//
// With --window the names are the rows of the real main window's list and the phrases are typed into
// its filter box (see filterwindow.h), `--runs` times (3 by default).
//
// Names are made up deterministically: words of documents, numbers, dates, extensions, a few with
// non-ASCII letters, 10 to 60 characters long; sizes from 0 to 64 MiB and modification times over
// ten years, for the phrases with size and date terms.
#include "filterwindow.h"
#include "search/namefilter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

bool hasFlag(int argc, char **argv, const char *name)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return true;
    return false;
}

long argValue(int argc, char **argv, const char *name, long fallback)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return std::atol(argv[i + 1]);
    return fallback;
}

QStringList makeNames(long count)
{
    const QStringList words{"report",       "Quarterly", "budget", "INVOICE",   "final",  "draft",   "Meeting", "notes",
                            "contract",     "Straße",    "résumé", "Übersicht", "plan",   "summary", "scan",    "photo",
                            "Präsentation", "minutes",   "letter", "offer",     "ΣΧΈΔΙΟ", "backup",  "copy",    "v2"};
    const QStringList extensions{".pdf", ".docx", ".xlsx", ".txt", ".pptx", ".odt", ".jpg", ".DOC", ""};
    QRandomGenerator random(14);
    QStringList names;
    names.reserve(count);
    for (long i = 0; i < count; ++i) {
        QString name;
        const int parts = 1 + int(random.bounded(4));
        for (int p = 0; p < parts; ++p) {
            if (p)
                name += random.bounded(2) ? QLatin1Char(' ') : QLatin1Char('_');
            name += words[random.bounded(int(words.size()))];
        }
        if (random.bounded(2))
            name += QStringLiteral(" %1").arg(2015 + random.bounded(11));
        if (random.bounded(3) == 0)
            name += QStringLiteral(" (%1)").arg(random.bounded(20));
        name += extensions[random.bounded(int(extensions.size()))];
        names.append(name);
    }
    return names;
}

// Sizes spread over 0 to 64 MiB (most small, as in real folders) and times over 2015 to 2024.
std::vector<RowFacts> makeFacts(long count)
{
    QRandomGenerator random(15);
    constexpr qint64 kFrom = 1420070400000; // 2015-01-01 UTC
    constexpr qint64 kYears = qint64(10) * 365 * 86400000;
    std::vector<RowFacts> facts;
    facts.reserve(size_t(count));
    for (long i = 0; i < count; ++i) {
        const qint64 size = qint64(random.bounded(1 << 16)) << random.bounded(11);
        facts.push_back({size, kFrom + qint64(random.generateDouble() * double(kYears))});
    }
    return facts;
}

// Whether a phrase has a size or date term, which the reference scan cannot read.
bool hasTerm(const QString &text)
{
    return text.contains(QStringLiteral("size:")) || text.contains(QStringLiteral("date:"));
}

// Whether the filter reads a size or date term in text.
bool readsTerm(const QString &text)
{
    const std::vector<FilterWord> words = parseFilterWords(text);
    return std::any_of(words.begin(), words.end(), [](const FilterWord &word) { return word.isTerm(); });
}

// The reference: every word looked for in every name, one thread, no narrowing, no wildcards.
size_t plainScan(const QStringList &names, const QString &text)
{
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    size_t shown = 0;
    for (const QString &name : names) {
        bool all = true;
        for (const QString &word : words)
            if (!name.contains(word, Qt::CaseInsensitive)) {
                all = false;
                break;
            }
        shown += all;
    }
    return shown;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

QByteArray loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray("?");
}

} // namespace

const QStringList kPhrases{"quarterly report",
                           "strasse 2021",
                           "invoice final 2023",
                           "*.pdf",
                           "sum*(1?).txt",
                           "size:>10M date:2023",
                           "report date:2022-03..2023 size:<100k"};

int main(int argc, char **argv)
{
    const long rows = argValue(argc, argv, "--rows", 1000000);
    const long batch = argValue(argc, argv, "--batch", 5000);
    if (hasFlag(argc, argv, "--window")) {
        const QStringList names = makeNames(rows);
        return bench::runFilterWindow(argc, argv, names, makeFacts(rows), kPhrases,
                                      int(argValue(argc, argv, "--runs", 3)), [&names](const QString &text) {
                                          QElapsedTimer timer;
                                          timer.start();
                                          plainScan(names, text);
                                          return double(timer.nsecsElapsed()) / 1e6;
                                      });
    }
    QCoreApplication app(argc, argv);
    std::printf("load average at start: %s\n", loadAverage().constData());

    const QStringList names = makeNames(rows);
    qint64 nameChars = 0;
    for (const QString &name : names)
        nameChars += name.size();
    std::printf("%ld names, %.1f characters each on average\n", rows, double(nameChars) / double(rows));

    NameFilter filter;
    QElapsedTimer timer;
    timer.start();
    const std::vector<RowFacts> facts = makeFacts(rows);
    filter.prepare(names, facts);
    std::printf("prepare: %.1f ms\n", timer.nsecsElapsed() / 1e6);

    const QStringList &phrases = kPhrases;
    std::vector<double> ours, reference, plainOurs, withTerm;
    double worst = 0;
    size_t bytesPerRowAtWidest = 0;
    for (const QString &phrase : phrases) {
        filter.apply(QString()); // a cleared box before each phrase
        std::vector<double> phraseTimes;
        for (qsizetype length = 1; length <= phrase.size(); ++length) {
            const QString text = phrase.left(length);
            timer.restart();
            const size_t shown = filter.apply(text).size();
            const double ms = timer.nsecsElapsed() / 1e6;
            phraseTimes.push_back(ms);
            ours.push_back(ms);
            worst = std::max(worst, ms);
            if (readsTerm(text))
                withTerm.push_back(ms);
            bytesPerRowAtWidest = std::max(bytesPerRowAtWidest, filter.memoryBytes() / size_t(rows));
            if (!phrase.contains(QLatin1Char('*')) && !phrase.contains(QLatin1Char('?')) && !hasTerm(phrase)) {
                plainOurs.push_back(ms);
                timer.restart();
                const size_t plainShown = plainScan(names, text);
                reference.push_back(timer.nsecsElapsed() / 1e6);
                // Same count where the texts mean the same (not for "stras...", which full folding also
                // finds in "straße").
                if (!phrase.startsWith(QStringLiteral("stras")) && plainShown != shown)
                    std::printf("  count differs for \"%s\": %zu against %zu\n", qPrintable(text), shown, plainShown);
            }
        }
        std::printf("\"%s\": per keystroke median %.2f ms, max %.2f ms, %zu rows shown at the end\n",
                    qPrintable(phrase), median(phraseTimes), *std::max_element(phraseTimes.begin(), phraseTimes.end()),
                    filter.apply(phrase).size());
    }
    std::printf("all keystrokes: median %.2f ms, max %.2f ms\n", median(ours), worst);
    if (!withTerm.empty())
        std::printf("keystrokes whose text reads as a size or date term: median %.2f ms, max %.2f ms\n",
                    median(withTerm), *std::max_element(withTerm.begin(), withTerm.end()));
    std::printf("reference (one thread, QString::contains): median %.2f ms; ours/reference %.3f\n", median(reference),
                median(plainOurs) / std::max(1e-9, median(reference)));
    std::printf("filter memory: %zu bytes per row (folded names, offsets, widest result)\n", bytesPerRowAtWidest);

    // Rows arriving during a search with a filter typed: append a batch, apply the same text.
    NameFilter arriving;
    arriving.apply(QStringLiteral("report"));
    double worstBatch = 0;
    std::vector<double> batchTimes;
    for (long first = 0; first < rows; first += batch) {
        const QStringList more = names.mid(first, batch);
        timer.restart();
        arriving.append(more);
        arriving.apply(QStringLiteral("report"));
        batchTimes.push_back(timer.nsecsElapsed() / 1e6);
        worstBatch = std::max(worstBatch, batchTimes.back());
    }
    std::printf("arriving rows in batches of %ld with \"report\" typed: median batch %.3f ms, worst %.2f ms\n", batch,
                median(batchTimes), worstBatch);
    std::printf("load average at end: %s\n", loadAverage().constData());
    return 0;
}
