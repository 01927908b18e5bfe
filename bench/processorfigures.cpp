/*
 * Turns the figure lines written by ProcessorWatch::report, keyed "<prefix>_...", back into
 * readable text. printProcessorUse prints one run's readers' time, cores and wait, then each
 * thread's time and wait. summariseProcessorUse gathers the same keys over many runs into
 * median-and-range lines through spreadOf and printSpread. Thread names are recovered from the
 * keys themselves, so every thread that got a figure shows up without a fixed list.
 */
#include "processorfigures.h"
#include "benchstats.h"

#include <QList>

#include <cmath>
#include <cstdio>

namespace bench {

namespace {

// The window's threads by the names their figures carry, the best known first.
QList<QByteArray> threadNames(const Figures &figures, const QByteArray &prefix)
{
    const QByteArray head = prefix + "_thread_";
    QList<QByteArray> names;
    for (auto it = figures.cbegin(); it != figures.cend(); ++it) {
        // The name lies between the head and the 4-byte "_cpu"; with prefix "search",
        // "search_thread_content_search_cpu" gives "content_search".
        if (it.key().startsWith(head) && it.key().endsWith("_cpu"))
            names << it.key().mid(head.size(), it.key().size() - head.size() - 4);
    }
    static const QList<QByteArray> known{"window", "content_search", "TFileSearcher", "text_cache"};
    // Known names come in list order, then the rest alphabetically; {"zeta", "window", "alpha"}
    // sorts to window, alpha, zeta, since both unknown names rank as known.size().
    std::sort(names.begin(), names.end(), [](const QByteArray &a, const QByteArray &b) {
        const qsizetype ia = known.indexOf(a), ib = known.indexOf(b);
        if (ia != ib)
            return (ia < 0 ? known.size() : ia) < (ib < 0 ? known.size() : ib);
        return a < b;
    });
    return names;
}

QByteArray shown(QByteArray name)
{
    // report turned spaces into underscores to keep a name one token; this turns them back, so
    // "text_cache" shows as "text cache".
    return name.replace('_', ' ');
}

} // namespace

void printProcessorUse(const Figures &f, const QByteArray &prefix)
{
    // report always writes _readers_run, so its absence means the run has no figures for this
    // prefix.
    if (!f.contains(prefix + "_readers_run"))
        return;
    std::printf("            processor: readers %.2f s", f.value(prefix + "_readers_run"));
    // report writes _reader_cores only when both the span and the run time are above zero.
    if (f.contains(prefix + "_reader_cores"))
        std::printf(" = %.2f cores (running or ready %.2f) over %.2f s from %.0f ms after the click to the last "
                    "answer",
                    f.value(prefix + "_reader_cores"), f.value(prefix + "_reader_demand"),
                    f.value(prefix + "_readers_span_seconds"), f.value(prefix + "_readers_first_start_ms"));
    std::printf(" (waited %.2f s for a processor);", f.value(prefix + "_readers_wait"));
    const QList<QByteArray> names = threadNames(f, prefix);
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QByteArray key = prefix + "_thread_" + names.at(i);
        std::printf("%s %s %.2f s (waited %.2f)", i ? "," : "", shown(names.at(i)).constData(), f.value(key + "_cpu"),
                    f.value(key + "_wait"));
    }
    std::printf(", ended threads %.2f s, the watch %.3f s\n", f.value(prefix + "_threads_ended_cpu"),
                f.value(prefix + "_watch_cpu"));
}

void summariseProcessorUse(const std::vector<Figures> &runs, const QByteArray &prefix, int labelWidth)
{
    const auto line = [&](const QByteArray &label, const char *unit, const QByteArray &key) {
        std::vector<double> values;
        for (const Figures &f : runs)
            values.push_back(f.contains(key) ? f.value(key) : std::nan(""));
        const Spread s = spreadOf(values);
        if (!s.empty)
            printSpread(labelWidth, label.constData(), unit, s);
    };
    line("readers' cores, first document handed over .. last answer", "cores", prefix + "_reader_cores");
    line("  running or ready to run (the cores they would use if free)", "cores", prefix + "_reader_demand");
    line("readers' processor time", "s", prefix + "_readers_run");
    line("  readers ready but waiting for a processor", "s", prefix + "_readers_wait");
    // The union of every run's names, in first-seen order, so a thread seen in only some runs
    // still gets its lines.
    QList<QByteArray> names;
    for (const Figures &f : runs) {
        for (const QByteArray &name : threadNames(f, prefix)) {
            if (!names.contains(name))
                names << name;
        }
    }
    for (const QByteArray &name : names) {
        const QByteArray key = prefix + "_thread_" + name;
        line("window process, thread '" + shown(name) + "'", "s", key + "_cpu");
        line("  waiting for a processor", "s", key + "_wait");
    }
    line("window process, threads that ended between two looks", "s", prefix + "_threads_ended_cpu");
    line("the watch's own processor time (50 ms samples)", "s", prefix + "_watch_cpu");
}

} // namespace bench
