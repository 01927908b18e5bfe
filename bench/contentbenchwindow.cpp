#include "contentbenchwindow.h"
#include "benchsystem.h"
#include "contentcorpus.h"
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
const char kReaderName[] = "orvendale-extract";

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

// The reader processes the window starts: its children named like the reader program. A thread of
// its own looks at the known readers every 20 ms (peak memory, processor time) and for new ones
// every 100 ms (a scan of /proc: this kernel offers no list of a process's children).
class ReaderWatch {
public:
    void start()
    {
        m_running = true;
        m_thread = std::thread([this] { loop(); });
    }
    void stop()
    {
        {
            std::lock_guard lock(m_mutex);
            m_running = false;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }
    ~ReaderWatch() { stop(); }
    struct Totals {
        int readers = 0;
        double peakKb = 0;     // the largest VmHWM of any reader
        double cpuSeconds = 0; // all readers, as last seen
        int alive = 0;
    };
    Totals totals()
    {
        refresh(true);
        std::lock_guard lock(m_mutex);
        Totals t;
        t.readers = int(m_seen.size());
        for (const auto &[pid, seen] : m_seen) {
            t.peakKb = std::max(t.peakKb, double(seen.peakKb));
            t.cpuSeconds += seen.cpuSeconds;
            t.alive += seen.alive ? 1 : 0;
        }
        return t;
    }

private:
    struct Seen {
        qint64 peakKb = 0;
        double cpuSeconds = 0;
        bool alive = true;
    };

    // "pid (comm) state ppid ... utime stime ..." for `pid`, or an empty text when it is gone.
    static QByteArray statLine(const QByteArray &pid)
    {
        QFile stat(QByteArrayLiteral("/proc/") + pid + QByteArrayLiteral("/stat"));
        return stat.open(QIODevice::ReadOnly | QIODevice::Unbuffered) ? stat.read(1024) : QByteArray();
    }
    static bool isOurReader(const QByteArray &stat)
    {
        const qsizetype open = stat.indexOf('('), close = stat.lastIndexOf(')');
        if (open < 0 || close < 0)
            return false;
        // The kernel keeps 15 bytes of a program's name.
        const QByteArray comm = stat.mid(open + 1, close - open - 1);
        const QList<QByteArray> rest = stat.mid(close + 2).split(' ');
        return QByteArray(kReaderName).startsWith(comm) && comm.size() >= 14
               && rest.value(1).toLongLong() == ::getpid();
    }
    static double cpuOf(const QByteArray &stat)
    {
        const QList<QByteArray> rest = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        // utime and stime are fields 14 and 15 of the line; `rest` starts at field 3.
        return (rest.value(11).toDouble() + rest.value(12).toDouble()) / double(::sysconf(_SC_CLK_TCK));
    }
    static qint64 peakKbOf(const QByteArray &pid)
    {
        QFile status(QByteArrayLiteral("/proc/") + pid + QByteArrayLiteral("/status"));
        if (!status.open(QIODevice::ReadOnly))
            return -1;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').value(0).toLongLong();
        }
        return -1;
    }
    void look(const QByteArray &pid)
    {
        const QByteArray stat = statLine(pid);
        const qint64 peak = stat.isEmpty() || !isOurReader(stat) ? -1 : peakKbOf(pid);
        std::lock_guard lock(m_mutex);
        auto it = m_seen.find(pid);
        if (peak < 0) {
            if (it != m_seen.end())
                it->second.alive = false;
            return;
        }
        Seen &seen = m_seen[pid];
        seen.peakKb = std::max(seen.peakKb, peak);
        seen.cpuSeconds = cpuOf(stat);
        seen.alive = true;
    }
    void refresh(bool scan)
    {
        QList<QByteArray> pids;
        if (scan) {
            for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
                if (entry.at(0).isDigit())
                    pids << entry.toLatin1();
            }
        } else {
            std::lock_guard lock(m_mutex);
            for (const auto &[pid, seen] : m_seen) {
                if (seen.alive)
                    pids << pid;
            }
        }
        for (const QByteArray &pid : pids)
            look(pid);
    }
    void loop()
    {
        for (int tick = 0;; ++tick) {
            refresh(tick % 5 == 0);
            std::unique_lock lock(m_mutex);
            if (m_wake.wait_for(lock, std::chrono::milliseconds(20), [this] { return !m_running; }))
                return;
        }
    }

    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_running = false;
    std::map<QByteArray, Seen> m_seen;
};

// ---- checking the answer ----

QStringList expectedRows(const corpus::Corpus &corpus, ContentRunKind kind)
{
    if (kind == ContentRunKind::PdfAbsent || kind == ContentRunKind::RealFolder)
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

// Wall and processor time of a search: ours, our readers' and the rest of the machine's.
struct Phase {
    QElapsedTimer clock;
    double cpuStart = 0, busyStart = 0, readersStart = 0;
    double seconds = 0, cpu = 0, busy = 0;
    void start(double readerCpu)
    {
        busyStart = machineBusySeconds();
        cpuStart = processCpuSeconds();
        readersStart = readerCpu;
        clock.start();
    }
    void finish()
    {
        seconds = double(clock.nsecsElapsed()) / 1e9;
        cpu = processCpuSeconds() - cpuStart;
        busy = machineBusySeconds() - busyStart;
    }
    void report(const char *prefix, double readerCpu) const
    {
        const double readers = readerCpu - readersStart;
        const QByteArray p(prefix);
        print(p + "_seconds", seconds);
        print(p + "_cpu", cpu);
        print(p + "_reader_cpu", readers);
        print(p + "_others", std::max(0.0, busy - cpu - readers) / seconds);
    }
};

void printReaders(ReaderWatch &readers)
{
    const ReaderWatch::Totals t = readers.totals();
    print("readers", t.readers);
    print("reader_peak_kb", t.peakKb);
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

// One click on the category and the wait for "Finished"; figures printed with the prefix.
void searchOnce(TAppForm &form, const corpus::Corpus &corpus, ContentRunKind kind, ReaderWatch &readers,
                const QByteArray &prefix)
{
    const int category = kind == ContentRunKind::Word ? kWord : kind == ContentRunKind::PdfAbsent ? kPdf : kAllFiles;
    StallWatch watch;
    Phase phase;
    const QString finished = statusPrefix("Finished (Elapsed Time: %s sec)");
    phase.start(readers.totals().cpuSeconds);
    watch.start();
    categoryButton(form, category)->click();
    runUntil([&] { return searchEndShown(form, category, finished); });
    phase.finish();
    print(prefix + "_stall_ms", watch.stop());
    print(prefix + "_stall_waiting_ms", watch.longestWaitingMs());
    phase.report(prefix, readers.totals().cpuSeconds);
    checkAnswer(corpus, kind, listedPaths(form, corpus.root), false);
    printNotReadable(form, prefix);
}

// ALL FILES is searched twice: the second time the window answers from the text the first
// search remembered (on by default), once that text is stored.
int search(TAppForm &form, const corpus::Corpus &corpus, ContentRunKind kind, ReaderWatch &readers)
{
    print("load", loadAverage());
    searchOnce(form, corpus, kind, readers, "search");
    print("peak_kb", double(statusKilobytes("VmHWM:")));
    printReaders(readers);
    if (kind != ContentRunKind::AllFiles && kind != ContentRunKind::RealFolder)
        return 0;
    QElapsedTimer storing;
    storing.start();
    form.contentSearch()->flushTextCache();
    print("cache_flush_seconds", double(storing.nsecsElapsed()) / 1e9);
    const QFileInfo cacheFile(qEnvironmentVariable("XDG_CACHE_HOME")
                              + QStringLiteral("/orvendale/documenttext.sqlite"));
    print("cache_file_mb", double(cacheFile.size()) / 1e6);
    settle();
    searchOnce(form, corpus, kind, readers, "repeat");
    return 0;
}

int stopHalfWay(TAppForm &form, const corpus::Corpus &corpus, qint64 stopAfterMs, ReaderWatch &readers)
{
    const QString interrupted = statusPrefix("Interrupted by user (Elapsed Time: %s sec)");
    const QString finished = statusPrefix("Finished (Elapsed Time: %s sec)");
    QToolButton *button = categoryButton(form, kAllFiles);
    StallWatch watch;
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
    watch.start();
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
    print("stop_stall_ms", watch.stop());
    const bool stopped = form.StatusPanel1->text().startsWith(interrupted);
    if (stopped) // otherwise the search ended before the click
        print("stop_ms", stopMs);
    // Readers still reading after the stop would show as processor time spent after it.
    const double readerCpuAtStop = readers.totals().cpuSeconds;
    QTest::qWait(500);
    print("stop_reader_cpu_after_ms", (readers.totals().cpuSeconds - readerCpuAtStop) * 1000);
    printReaders(readers);
    checkAnswer(corpus, ContentRunKind::StopHalfWay, listedPaths(form, corpus.root), stopped);
    return 0;
}

} // namespace

int runContentWindow(int &argc, char **argv, ContentRunKind kind, const QString &root, qint64 stopAfterMs)
{
    testenv::isolateHome();
    quietPlatformNotes();
    corpus::Corpus corpus;
    corpus.root = root;
    const QString error = kind == ContentRunKind::RealFolder ? QString() : corpus::loadCorpus(root, corpus);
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
    // The benchmark lives in a folder of its own, not beside the reader program as the window does.
    form.contentSearch()->setReaderProgram(QStringLiteral(ORVENDALE_BINARY_DIR "/bin/orvendale-extract"));
    form.SearchFolder = corpus.root;
    // A fresh install's options: subfolders and sizes on, no icons, full paths with extensions.
    form.CheckBox3->setChecked(true);
    form.CheckBox1->setChecked(true);
    form.CheckBox4->setChecked(false);
    form.CheckBox2->setChecked(false);
    form.CheckBox6->setChecked(false);
    // Typed as a user types it, key by key.
    content->setFocus();
    const bool absent = kind == ContentRunKind::PdfAbsent || kind == ContentRunKind::RealFolder;
    QTest::keyClicks(content, QString::fromLatin1(absent ? corpus::kAbsentWord : corpus::kQuery));
    settle();
    // A window that never shows the end of its search would hold the benchmark for ever.
    QTimer::singleShot(std::chrono::minutes(20), [] {
        std::fprintf(stderr, "the search did not end within 20 minutes\n");
        std::_Exit(4);
    });
    // "Remember Document Text" is on by default and off only for the run that measures without it;
    // switched as a user does it, in the Settings menu (the choice is stored, so it is set each run).
    QAction *remember = form.findChild<QAction *>(QStringLiteral("RememberText1"));
    if (!remember) {
        std::fprintf(stderr, "RememberText1 not found\n");
        return 1;
    }
    if (remember->isChecked() != (kind != ContentRunKind::Uncached))
        remember->trigger();
    ReaderWatch readers;
    readers.start();
    const int result = kind == ContentRunKind::StopHalfWay ? stopHalfWay(form, corpus, stopAfterMs, readers)
                                                           : search(form, corpus, kind, readers);
    readers.stop();
    std::fflush(stdout);
    return result;
}

} // namespace bench
