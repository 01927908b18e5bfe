#include "contentbenchwindow.h"
#include "benchsystem.h"
#include "contentcorpus.h"
#include "processorwatch.h"
#include "stallwatch.h"
#include "testenv.h"
#include "windowrun.h"

#include "localization/catalogue.h"
#include "search/categories.h"
#include "search/resultmodel.h"
#include "actions/resultlist.h"
#include "search/searchcontroller.h"
#include "content/contentsearch.h"
#include "shell/appform.h"
#include "shell/application.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace bench {

namespace {

// ---- what the benchmark reads from and does to the window: kept here, in one place ----

constexpr int kWord = 1, kPdf = 4, kAllFiles = 6;
const char kContentEdit[] = "ContentEdit";

QLineEdit *contentEdit(TAppForm &form)
{
    return form.findChild<QLineEdit *>(QLatin1String(kContentEdit));
}

// The search is over as the user sees it: walk and reading ended, controls back, the busy label
// gone, the final text shown.
bool searchEndShown(TAppForm &form, int category, const QString &textPrefix)
{
    if (form.Search->Searching() || form.Search->Walking())
        return false;
    QToolButton *button = categoryButton(form, category);
    return button->isEnabled() && button->text() == TAppForm::categoryCaption(Category(category))
           && form.StatusPanel1->text().startsWith(textPrefix) && form.SearchBusyLabel->isHidden();
}

// Every listed row's path relative to the corpus root (rows outside it keep their full path).
QStringList listedPaths(TAppForm &form, const QString &root)
{
    const QByteArray prefix = QFile::encodeName(root) + '/';
    QStringList paths;
    for (int i = 0; i < form.resultList()->model()->rowCount(); ++i) {
        QByteArray path = form.resultList()->model()->pathBytes(i);
        if (path.startsWith(prefix))
            path = path.mid(prefix.size());
        paths << QFile::decodeName(path);
    }
    return paths;
}

// ---- measuring ----

// ---- checking the answer ----

QStringList expectedRows(const corpus::Corpus &corpus, ContentRunKind kind)
{
    if (kind == ContentRunKind::PdfAbsent || kind == ContentRunKind::RealFolder || kind == ContentRunKind::RealPdfs)
        return {};
    if (kind != ContentRunKind::Word)
        return corpus.expectedHits([](const corpus::CorpusFile &) { return true; });
    const QStringList extensions = categories::extensions(Category::Word, QString()).split(QLatin1Char(';'));
    return corpus.expectedHits(
        [&](const corpus::CorpusFile &f) { return extensions.contains(QFileInfo(f.path).suffix().toLower()); });
}

// Prints how the listed rows differ from the planted answer. `partial`: a stopped search may have
// listed only some of the expected rows, but never another one.
void checkAnswer(const corpus::Corpus &corpus, ContentRunKind kind, const QStringList &listed, bool partial)
{
    const QStringList expected = expectedRows(corpus, kind);
    const QSet<QString> want(expected.begin(), expected.end());
    const QSet<QString> got(listed.begin(), listed.end());
    QHash<QString, const corpus::CorpusFile *> byPath;
    for (const corpus::CorpusFile &f : corpus.files)
        byPath.insert(f.path, &f);
    QStringList missing, extra;
    for (const QString &p : expected) {
        if (!got.contains(p))
            missing << p;
    }
    for (const QString &p : got) {
        if (!want.contains(p))
            extra << p;
    }
    const int duplicates = int(listed.size() - got.size());
    const bool ok = extra.isEmpty() && duplicates == 0 && (partial || missing.isEmpty());
    print("rows", double(listed.size()));
    print("expected_rows", double(expected.size()));
    print("missing_rows", partial ? 0 : double(missing.size()));
    print("extra_rows", double(extra.size()));
    print("duplicate_rows", double(duplicates));
    print("answer_ok", ok ? 1 : 0);
    if (ok)
        return;
    const auto describe = [&](const QString &path) {
        const corpus::CorpusFile *f = byPath.value(path);
        return f ? QStringLiteral("%1 (%2, %3: %4)")
                       .arg(path, corpus::formatName(f->format), corpus::roleName(f->role), f->places)
                 : path + QStringLiteral(" (not in the corpus)");
    };
    if (!partial) {
        std::fprintf(stderr, "WRONG ANSWER: %lld of %lld expected documents missing\n", qlonglong(missing.size()),
                     qlonglong(expected.size()));
        for (const QString &p : missing.mid(0, 20))
            std::fprintf(stderr, "  missing %s\n", qPrintable(describe(p)));
    }
    if (!extra.isEmpty())
        std::fprintf(stderr, "WRONG ANSWER: %lld documents listed that must not be\n", qlonglong(extra.size()));
    for (const QString &p : extra.mid(0, 20))
        std::fprintf(stderr, "  listed %s\n", qPrintable(describe(p)));
    if (duplicates)
        std::fprintf(stderr, "WRONG ANSWER: %d rows listed twice\n", duplicates);
}

// ---- the runs ----

// Wall and processor time of a search: ours, our readers' and the rest of the machine's, and each
// thread's share of ours.
struct Phase {
    explicit Phase(ProcessorWatch &watch)
        : watch(watch)
    {
    }
    ProcessorWatch &watch;
    QElapsedTimer clock;
    ProcessorSample before, after;
    double clickAt = 0;
    double cpuStart = 0, busyStart = 0;
    double seconds = 0, cpu = 0, busy = 0;
    void start()
    {
        before = watch.sample();
        busyStart = machineBusySeconds();
        cpuStart = processCpuSeconds();
        clickAt = ProcessorWatch::now();
        clock.start();
    }
    void finish()
    {
        seconds = double(clock.nsecsElapsed()) / 1e9;
        cpu = processCpuSeconds() - cpuStart;
        busy = machineBusySeconds() - busyStart;
        after = watch.sample();
    }
    static double readersRun(const ProcessorSample &sample)
    {
        double run = 0;
        for (const auto &[pid, reader] : sample.readers)
            run += reader.runSeconds;
        return run;
    }
    void report(const QByteArray &prefix, double lastAnswerAt) const
    {
        const double readers = readersRun(after) - readersRun(before);
        print(prefix + "_seconds", seconds);
        print(prefix + "_cpu", cpu);
        print(prefix + "_reader_cpu", readers);
        print(prefix + "_others", std::max(0.0, busy - cpu - readers) / seconds);
        ProcessorWatch::report(prefix, before, after, clickAt, lastAnswerAt > clickAt ? lastAnswerAt : after.at);
    }
};

// When the content search last handed answers to the window: the readers' work ends there.
class AnswerClock {
public:
    explicit AnswerClock(ContentSearch *search)
    {
        QObject::connect(search, &ContentSearch::answered, &m_context, [this] { m_last = ProcessorWatch::now(); });
    }
    double last() const { return m_last; }

private:
    QObject m_context;
    double m_last = 0;
};

void printReaders(ProcessorWatch &watch)
{
    const ProcessorSample sample = watch.sample();
    qint64 peak = 0;
    for (const auto &[pid, reader] : sample.readers)
        peak = std::max(peak, reader.peakKb);
    print("readers", double(sample.readers.size()));
    print("reader_peak_kb", double(peak));
}

// The documents the search could not read, and of those named in the tool tip (up to 20) the ones
// whose reader was stopped by its filter: on benign documents there must be none.
void printNotReadable(const TAppForm &form, const QByteArray &prefix)
{
    const QLabel *label = form.NotReadableLabel;
    const QString count = label->isVisible()
                              ? QString(label->text()).remove(QRegularExpression(QStringLiteral("[^0-9]")))
                              : QStringLiteral("0");
    print(prefix + "_not_readable", count.toDouble());
    print(prefix + "_stopped", double(label->toolTip().count(QStringLiteral("the reader was stopped"))));
    if (prefix == "search" && !label->toolTip().isEmpty())
        std::fprintf(stderr, "not readable:\n%s\n", qPrintable(label->toolTip()));
}

int categoryOf(ContentRunKind kind)
{
    switch (kind) {
    case ContentRunKind::Word: return kWord;
    case ContentRunKind::PdfAbsent:
    case ContentRunKind::RealPdfs:
    case ContentRunKind::FirstPageHits: return kPdf;
    default: return kAllFiles;
    }
}

// The moment the list model first holds `rows` rows (a row is listed once it is in the model, whatever
// its Hits column shows yet), on the watch's clock; 0 until then.
class ListedClock {
public:
    ListedClock(QAbstractItemModel *model, int rows)
    {
        const auto check = [this, model, rows] {
            if (m_at == 0 && model->rowCount() >= rows)
                m_at = ProcessorWatch::now();
        };
        QObject::connect(model, &QAbstractItemModel::rowsInserted, &m_context, check);
        QObject::connect(model, &QAbstractItemModel::modelReset, &m_context, check);
        QObject::connect(model, &QAbstractItemModel::layoutChanged, &m_context, check);
    }
    double at() const { return m_at; }

private:
    QObject m_context;
    double m_at = 0;
};

// One click on the category and the wait for "Finished"; figures printed with the prefix.
void searchOnce(TAppForm &form, const corpus::Corpus &corpus, ContentRunKind kind, ProcessorWatch &watch,
                const QByteArray &prefix)
{
    const int category = categoryOf(kind);
    StallWatch stalls;
    Phase phase(watch);
    AnswerClock answers(form.contentSearch());
    const int expected = int(expectedRows(corpus, kind).size());
    ListedClock listed(form.resultList()->model(), std::max(expected, 1));
    const QString finished = statusPrefix("Finished (Elapsed Time: %s sec)");
    phase.start();
    stalls.start();
    categoryButton(form, category)->click();
    runUntil([&] { return searchEndShown(form, category, finished); });
    phase.finish();
    print(prefix + "_stall_ms", stalls.stop());
    print(prefix + "_stall_waiting_ms", stalls.longestWaitingMs());
    phase.report(prefix, answers.last());
    if (expected > 0 && listed.at() > 0)
        print(prefix + "_all_listed_seconds", listed.at() - phase.clickAt);
    checkAnswer(corpus, kind, listedPaths(form, corpus.root), false);
    printNotReadable(form, prefix);
}

bool repeatsFromCache(ContentRunKind kind)
{
    return kind == ContentRunKind::AllFiles || kind == ContentRunKind::RealFolder;
}

// ALL FILES is searched twice: the second time the window answers from the text the first
// search remembered (on by default), once that text is stored.
int search(TAppForm &form, const corpus::Corpus &corpus, ContentRunKind kind, ProcessorWatch &watch)
{
    print("load", loadAverage());
    searchOnce(form, corpus, kind, watch, "search");
    print("peak_kb", double(statusKilobytes("VmHWM:")));
    printReaders(watch);
    if (!repeatsFromCache(kind))
        return 0;
    QElapsedTimer storing;
    storing.start();
    const ProcessorSample beforeFlush = watch.sample();
    form.contentSearch()->flushTextCache();
    print("cache_flush_seconds", double(storing.nsecsElapsed()) / 1e9);
    const ProcessorSample afterFlush = watch.sample();
    for (const auto &[tid, use] : afterFlush.threads) {
        if (use.name == "text cache") {
            const auto was = beforeFlush.threads.find(tid);
            print("cache_flush_writer_cpu",
                  use.runSeconds - (was != beforeFlush.threads.end() ? was->second.runSeconds : 0));
        }
    }
    const QFileInfo cacheFile(qEnvironmentVariable("XDG_CACHE_HOME")
                              + QStringLiteral("/orvendale/documenttext.sqlite"));
    print("cache_file_mb", double(cacheFile.size()) / 1e6);
    settle();
    searchOnce(form, corpus, kind, watch, "repeat");
    return 0;
}

int stopHalfWay(TAppForm &form, const corpus::Corpus &corpus, qint64 stopAfterMs, ProcessorWatch &watch)
{
    const QString interrupted = statusPrefix("Interrupted by user (Elapsed Time: %s sec)");
    const QString finished = statusPrefix("Finished (Elapsed Time: %s sec)");
    QToolButton *button = categoryButton(form, kAllFiles);
    StallWatch stalls;
    // The user clicks STOP after `stopAfterMs`, whatever the window is busy with: the click waits
    // for the event loop like a real one, and that wait belongs to the latency.
    QElapsedTimer sinceRequest;
    std::atomic<bool> requested{false};
    std::mutex mutex;
    std::condition_variable ended;
    bool over = false;
    std::thread user([&] {
        std::unique_lock lock(mutex);
        if (ended.wait_for(lock, std::chrono::milliseconds(stopAfterMs), [&] { return over; }))
            return;
        sinceRequest.start();
        requested.store(true, std::memory_order_release);
        QMetaObject::invokeMethod(
            button,
            [&] {
                if (form.Search->Searching())
                    button->click();
            },
            Qt::QueuedConnection);
    });
    print("load", loadAverage());
    Phase phase(watch);
    AnswerClock answers(form.contentSearch());
    phase.start();
    stalls.start();
    button->click();
    runUntil([&] { return searchEndShown(form, kAllFiles, interrupted) || searchEndShown(form, kAllFiles, finished); });
    const double stopMs = requested.load(std::memory_order_acquire) ? double(sinceRequest.nsecsElapsed()) / 1e6 : -1;
    {
        std::lock_guard lock(mutex);
        over = true;
    }
    ended.notify_all();
    user.join();
    QCoreApplication::processEvents();
    phase.finish();
    print("stop_stall_ms", stalls.stop());
    phase.report("stop", answers.last());
    const bool stopped = form.StatusPanel1->text().startsWith(interrupted);
    if (stopped) // otherwise the search ended before the click
        print("stop_ms", stopMs);
    // Readers still reading after the stop would show as processor time spent after it.
    const double readerCpuAtStop = Phase::readersRun(watch.sample());
    QTest::qWait(500);
    print("stop_reader_cpu_after_ms", (Phase::readersRun(watch.sample()) - readerCpuAtStop) * 1000);
    printReaders(watch);
    checkAnswer(corpus, ContentRunKind::StopHalfWay, listedPaths(form, corpus.root), stopped);
    return 0;
}

// What a run searches: the planted corpus, or a folder that has no manifest (real documents, whose
// answer is empty, and the first-page PDFs, every one of which holds the word).
QString loadRunCorpus(ContentRunKind kind, const QString &root, corpus::Corpus &corpus)
{
    corpus.root = root;
    switch (kind) {
    case ContentRunKind::RealFolder:
    case ContentRunKind::RealPdfs: return QString();
    case ContentRunKind::FirstPageHits:
        for (const QString &name : QDir(root).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name)) {
            corpus::CorpusFile file;
            file.path = name;
            file.format = corpus::Format::Pdf;
            file.role = corpus::Role::Hit;
            corpus.files << file;
        }
        return corpus.files.isEmpty() ? QStringLiteral("no PDFs in %1").arg(root) : QString();
    default: return corpus::loadCorpus(root, corpus);
    }
}

const char *queryOf(ContentRunKind kind)
{
    switch (kind) {
    case ContentRunKind::PdfAbsent:
    case ContentRunKind::RealFolder:
    case ContentRunKind::RealPdfs: return corpus::kAbsentWord;
    case ContentRunKind::FirstPageHits: return corpus::kWord;
    default: return corpus::kQuery;
    }
}

// "Remember Document Text" is on by default; off where a run measures the readers without it.
bool remembersText(ContentRunKind kind)
{
    return kind != ContentRunKind::Uncached && kind != ContentRunKind::FirstPageHits;
}

} // namespace

int runContentWindow(int &argc, char **argv, ContentRunKind kind, const QString &root, qint64 stopAfterMs)
{
    testenv::isolateHome();
    quietPlatformNotes();
    corpus::Corpus corpus;
    const QString error = loadRunCorpus(kind, root, corpus);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    TApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvendale"));
    TAppForm form;
    form.TimerChecker->stop(); // the update check is not part of a search
    form.resize(1080, 835);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        return 1;
    QLineEdit *content = contentEdit(form);
    if (!content) {
        std::fprintf(stderr, "ContentEdit not found: this main window has no content search to measure\n");
        return kNoContentSearch;
    }
    // The benchmark lives in a folder of its own, not beside the reader program as the window does;
    // a run may name another build of it (one kept aside, while the tree's is rebuilt).
    const QString reader = qEnvironmentVariable(kReaderVariable,
                                                QStringLiteral(ORVENDALE_BINARY_DIR "/bin/orvendale-extract"));
    form.contentSearch()->setReaderProgram(reader);
    form.SearchFolder = corpus.root;
    // A fresh install's options: subfolders and sizes on, no icons, full paths with extensions.
    form.CheckBox3->setChecked(true);
    form.CheckBox1->setChecked(true);
    form.CheckBox4->setChecked(false);
    form.CheckBox2->setChecked(false);
    form.CheckBox6->setChecked(false);
    // Typed as a user types it, key by key.
    content->setFocus();
    QTest::keyClicks(content, QString::fromLatin1(queryOf(kind)));
    settle();
    // A window that never shows the end of its search would hold the benchmark for ever.
    QTimer::singleShot(std::chrono::minutes(20), [] {
        std::fprintf(stderr, "the search did not end within 20 minutes\n");
        std::_Exit(4);
    });
    // Switched as a user does it, in the Settings menu (the choice is stored, so it is set each run).
    QAction *remember = form.findChild<QAction *>(QStringLiteral("RememberText1"));
    if (!remember) {
        std::fprintf(stderr, "RememberText1 not found\n");
        return 1;
    }
    if (remember->isChecked() != remembersText(kind))
        remember->trigger();
    ProcessorWatch watch(QFileInfo(reader).fileName().toLocal8Bit());
    watch.start();
    const int result = kind == ContentRunKind::StopHalfWay ? stopHalfWay(form, corpus, stopAfterMs, watch)
                                                           : search(form, corpus, kind, watch);
    watch.stop();
    std::fflush(stdout);
    return result;
}

} // namespace bench
