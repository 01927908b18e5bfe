/*
 * Times the real main window's filter box. The result list is filled with the given names and
 * facts; then, in each run, every phrase is typed key by key, erased with Backspace and cleared
 * with Esc. Each key is timed from its sending until the list's rows area has painted. Typist
 * sends the keys and waits on PaintSeen and the model's reset signal; LoopWatch keeps the event
 * loop's longest stall across a run; Figures gathers the times that runFilterWindow reduces to
 * per-run and overall medians.
 */
#include "filterwindow.h"
#include "benchstats.h"
#include "testenv.h"

#include "search/resultmodel.h"
#include "actions/resultlist.h"
#include "shell/appform.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace bench {

namespace {

// The longest time between two ticks of a 1 ms timer beyond its interval: how long the window could
// not have answered the user.
class LoopWatch {
public:
    LoopWatch()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // The timer's own 1 ms interval is subtracted. For example, a tick arriving 13 ms
            // after the last one counts as a 12 ms stall, and only the largest is kept.
            m_longestMs = std::max(m_longestMs, double(m_sinceTick.nsecsElapsed()) / 1e6 - 1);
            m_sinceTick.restart();
        });
        m_sinceTick.start();
        m_timer.start();
    }
    double longestMs() const { return m_longestMs; }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceTick;
    double m_longestMs = 0;
};

// Notes that the list's rows area has painted.
class PaintSeen : public QObject {
public:
    explicit PaintSeen(QWidget *widget) { widget->installEventFilter(this); }
    bool seen = false;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            seen = true;
        // Returning false passes the paint event on, so the viewport still paints while being
        // watched.
        return false;
    }
};

QByteArray loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray("?");
}

void fillList(ResultModel &model, const QStringList &names, const std::vector<RowFacts> &facts)
{
    constexpr qsizetype kBatch = 10000; // as a search hands rows over, a batch at a time
    for (qsizetype first = 0; first < names.size(); first += kBatch) {
        QList<ResultRow> rows;
        const qsizetype end = std::min(names.size(), first + kBatch);
        rows.reserve(end - first);
        for (qsizetype i = first; i < end; ++i) {
            ResultRow row;
            // i % 997 spreads the rows over 997 folders, so paths differ in their folder part as
            // well as in their name.
            row.setPath(QStringLiteral("/home/user/Documents/folder%1/").arg(i % 997) + names.at(i));
            row.size = facts.at(size_t(i)).size;
            row.mtime = facts.at(size_t(i)).mtime;
            // Every row gets a size and a date, so size: and date: terms in the phrases have
            // something to match.
            row.hasDate = true;
            rows.append(std::move(row));
        }
        model.appendRows(std::move(rows));
    }
}

struct Figures {
    std::vector<double> typing, erasing, clearing, reference;
    // A subset of `typing`: the same times, counted again here.
    std::vector<double> typingTerms; // the keystrokes after which the text reads as a size or date term
    double longestStallMs = 0;
    size_t widestFilterBytes = 0;
};

class Typist {
public:
    Typist(TAppForm &form, Figures &figures)
        : m_form(form)
        , m_figures(figures)
        , m_paint(form.resultList()->ListView1->viewport())
    {
        // Only a model reset marks the shown rows as changed; press waits for a paint only after
        // one.
        QObject::connect(form.resultList()->model(), &QAbstractItemModel::modelReset, [this] { m_changed = true; });
    }

    // One key into the filter box, sent by `send`; the milliseconds until the list has painted its
    // new rows. `text` is what the box must hold then.
    double press(const std::function<void(QWidget *)> &send, const QString &text)
    {
        // The wait also lets the previous key's events settle before the timer starts.
        QTest::qWait(20); // the pause between two keys of a fast typist: the window is idle
        m_paint.seen = false;
        m_changed = false;
        QElapsedTimer timer;
        timer.start();
        send(m_form.resultList()->FilterEdit);
        // A key that leaves the shown rows as they were (a blank after a word) has nothing to paint.
        while (m_changed && !m_paint.seen && timer.elapsed() < 5000)
            QCoreApplication::processEvents();
        // The time covers sending the key, so it includes the synchronous work the key causes as
        // well as the wait for the paint. A key that changes nothing returns at once, and the wait
        // is capped at 5 s.
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        if (m_form.resultList()->FilterEdit->text() != text)
            std::printf("  typed text is \"%s\", not \"%s\"\n", qPrintable(m_form.resultList()->FilterEdit->text()),
                        qPrintable(text));
        // Sampled after every key, so the widest filter memory over all texts of the run is kept.
        m_figures.widestFilterBytes = std::max(m_figures.widestFilterBytes,
                                               m_form.resultList()->model()->filterMemoryBytes());
        return ms;
    }

private:
    TAppForm &m_form;
    Figures &m_figures;
    PaintSeen m_paint;
    bool m_changed = false;
};

std::function<void(QWidget *)> letter(char c)
{
    // One Latin-1 character per key: a phrase character outside Latin-1 would not be typed as
    // itself.
    return [c](QWidget *box) { QTest::keyClick(box, c); };
}

std::function<void(QWidget *)> key(Qt::Key k)
{
    return [k](QWidget *box) { QTest::keyClick(box, k); };
}

// Returns the texts the reference scan is to be timed with: that scan holds the event loop, so it
// runs once the window's figures are taken.
QStringList typePhrase(TAppForm &form, Typist &typist, const QString &phrase, Figures &figures)
{
    QStringList referenceTexts;
    std::vector<double> typed, erased;
    for (qsizetype length = 1; length <= phrase.size(); ++length) {
        const QString text = phrase.left(length);
        typed.push_back(typist.press(letter(phrase.at(length - 1).toLatin1()), text));
        const std::vector<FilterWord> words = parseFilterWords(text);
        if (std::any_of(words.begin(), words.end(), [](const FilterWord &word) { return word.isTerm(); }))
            figures.typingTerms.push_back(typed.back());
        // The reference scan reads neither patterns nor terms.
        if (!text.contains(QLatin1Char('*')) && !text.contains(QLatin1Char('?'))
            && !text.contains(QStringLiteral("size:")) && !text.contains(QStringLiteral("date:")))
            referenceTexts.append(text);
    }
    // Counted with the whole phrase still typed, before erasing changes the list.
    const qsizetype shown = form.resultList()->model()->rowCount();
    // Erases down to one character and leaves that last one to Esc. For example, "*.pdf" gives 5
    // typed keys, 4 Backspaces and one Esc.
    for (qsizetype length = phrase.size() - 1; length >= 1; --length)
        erased.push_back(typist.press(key(Qt::Key_Backspace), phrase.left(length)));
    // Esc is expected to empty the box; a different text is reported by press.
    const double cleared = typist.press(key(Qt::Key_Escape), QString());
    std::printf("  \"%s\": typing median %.1f ms, max %.1f ms (%lld rows shown at the end); erasing median %.1f ms, "
                "max %.1f ms; Esc %.1f ms\n",
                qPrintable(phrase), spreadOf(typed).median, spreadOf(typed).high, static_cast<long long>(shown),
                spreadOf(erased).median, spreadOf(erased).high, cleared);
    figures.typing.insert(figures.typing.end(), typed.begin(), typed.end());
    figures.erasing.insert(figures.erasing.end(), erased.begin(), erased.end());
    figures.clearing.push_back(cleared);
    return referenceTexts;
}

} // namespace

int runFilterWindow(int &argc, char **argv, const QStringList &names, const std::vector<RowFacts> &facts,
                    const QStringList &phrases, int runs, const std::function<double(const QString &)> &reference)
{
    testenv::isolateHome();
    QApplication app(argc, argv);
    std::printf("load average at start: %s\n", loadAverage().constData());
    TAppForm form;
    form.resize(1000, 700);
    form.show();
    // Without an exposed window no paint would arrive, and every key would wait out its 5 s cap.
    if (!QTest::qWaitForWindowExposed(&form)) {
        std::printf("the window was not shown\n");
        return 1;
    }
    // Filled before any timing, in the same batches of 10,000; the 100 ms wait lets the resulting
    // events finish.
    fillList(*form.resultList()->model(), names, facts);
    QTest::qWait(100);
    std::printf("%lld rows in the list\n", static_cast<long long>(form.resultList()->model()->rowCount()));

    std::vector<double> typingMedians, typingMaxima, erasingMedians, clearMedians, stalls, bytesPerRow, references;
    std::vector<double> termMedians, termMaxima;
    for (int run = 1; run <= runs; ++run) {
        std::printf("run %d\n", run);
        Figures figures;
        // Made new for each run, so the longest stall is per run.
        LoopWatch watch;
        Typist typist(form, figures);
        QStringList referenceTexts;
        for (const QString &phrase : phrases)
            referenceTexts += typePhrase(form, typist, phrase, figures);
        // Read before the reference scans, which hold the event loop and would otherwise count as
        // stalls.
        figures.longestStallMs = watch.longestMs();
        for (const QString &text : std::as_const(referenceTexts))
            figures.reference.push_back(reference(text));
        // Bytes of the widest filter seen during the run, divided by all rows in the list.
        const double perRow = double(figures.widestFilterBytes) / double(names.size());
        std::printf("  run %d: typing median %.1f ms, max %.1f ms; erasing median %.1f ms, max %.1f ms; Esc median "
                    "%.1f ms; longest stall %.1f ms; filter %.1f bytes per row; reference median %.1f ms\n",
                    run, spreadOf(figures.typing).median, spreadOf(figures.typing).high,
                    spreadOf(figures.erasing).median, spreadOf(figures.erasing).high, spreadOf(figures.clearing).median,
                    figures.longestStallMs, perRow, spreadOf(figures.reference).median);
        typingMedians.push_back(spreadOf(figures.typing).median);
        typingMaxima.push_back(spreadOf(figures.typing).high);
        erasingMedians.push_back(spreadOf(figures.erasing).median);
        clearMedians.push_back(spreadOf(figures.clearing).median);
        stalls.push_back(figures.longestStallMs);
        bytesPerRow.push_back(perRow);
        references.push_back(spreadOf(figures.reference).median);
        if (!figures.typingTerms.empty()) {
            std::printf("  run %d: keystrokes with a size or date term: median %.1f ms, max %.1f ms\n", run,
                        spreadOf(figures.typingTerms).median, spreadOf(figures.typingTerms).high);
            termMedians.push_back(spreadOf(figures.typingTerms).median);
            termMaxima.push_back(spreadOf(figures.typingTerms).high);
        }
    }
    // Per-run medians are reduced again across runs, so one slow run weighs no more than one
    // value.
    const double ours = spreadOf(typingMedians).median;
    const double plain = spreadOf(references).median;
    std::printf("median of %d runs: keystroke to painted list %.1f ms (typing; worst keystroke %.1f ms), "
                "erasing %.1f ms, Esc %.1f ms, longest stall %.1f ms, filter %.1f bytes per row\n",
                runs, ours, spreadOf(typingMaxima).median, spreadOf(erasingMedians).median,
                spreadOf(clearMedians).median, spreadOf(stalls).median, spreadOf(bytesPerRow).median);
    if (!termMedians.empty())
        std::printf("median of %d runs: keystroke with a size or date term to painted list %.1f ms (worst %.1f ms)\n",
                    runs, spreadOf(termMedians).median, spreadOf(termMaxima).median);
    std::printf("reference (one-thread QString::contains scan, no window) median %.1f ms; ours/reference %.3f\n", plain,
                ours / std::max(1e-9, plain));
    std::printf("load average at end: %s\n", loadAverage().constData());
    return 0;
}

} // namespace bench
