/*
 * Samples processor use through /proc while the measured work runs. start takes a first look under
 * the mutex and launches loop, which refreshes m_seen every 50 ms and records the watch thread's
 * own time; sample takes an extra look on the caller's thread. m_seen and both descriptor maps are
 * touched only under m_mutex. Each look walks /proc/self/task, reads each thread's schedstat,
 * finds reader processes among the threads' children by their name, and reads the readers'
 * schedstat and VmHWM. The static report works only on two samples and prints their differences.
 */
#include "processorwatch.h"
#include "windowrun.h"

#include <QList>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace bench {

namespace {

constexpr auto Interval = std::chrono::milliseconds(50);
// Ten 50 ms ticks: the readers' VmHWM is read every half second by the loop, and on every start
// and sample call.
constexpr int MemoryEveryTicks = 10;

// The text of a /proc file read through a descriptor kept open; empty when the task is gone.
QByteArray readAt(int fd)
{
    char text[4096];
    // pread from offset 0 rereads a descriptor kept open with no seek; a failed or empty read
    // gives an empty result.
    const ssize_t got = fd >= 0 ? ::pread(fd, text, sizeof text, 0) : -1;
    return got > 0 ? QByteArray(text, got) : QByteArray();
}

QByteArray readOnce(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    const QByteArray text = readAt(fd);
    if (fd >= 0)
        ::close(fd);
    return text;
}

int openProc(const QByteArray &path)
{
    return ::open(path.constData(), O_RDONLY | O_CLOEXEC);
}

void closeAll(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    // Setting -1 makes later reads through it return empty, and a second call closes nothing.
    fd = -1;
}

// "run-ns wait-ns slices": false when the task is gone.
bool readSchedstat(int fd, double &run, double &wait)
{
    const QByteArray text = readAt(fd);
    unsigned long long r = 0, w = 0;
    if (text.isEmpty() || std::sscanf(text.constData(), "%llu %llu", &r, &w) != 2)
        return false;
    run = double(r) / 1e9;
    wait = double(w) / 1e9;
    return true;
}

// Called only from loop, so this is the watch thread's own time.
double threadCpuSeconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

double processCpuSeconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

} // namespace

// The kernel keeps 15 bytes of a program's name, so the reader's name is cut to match what /proc
// shows.
ProcessorWatch::ProcessorWatch(QByteArray readerName)
    : m_readerName(readerName.left(15))
    , m_pid(::getpid())
    , m_processName(readOnce("/proc/self/comm").trimmed())
{
}

ProcessorWatch::~ProcessorWatch()
{
    // The loop is stopped first so that no look reads a descriptor while it is closed.
    stop();
    for (auto *files : {&m_threadFiles, &m_readerFiles}) {
        for (auto &[id, open] : *files) {
            closeAll(open.schedstat);
            closeAll(open.children);
            closeAll(open.status);
        }
    }
}

double ProcessorWatch::now()
{
    timespec now{};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

void ProcessorWatch::start()
{
    {
        std::lock_guard lock(m_mutex);
        m_running = true;
        // The first look, with memory, happens before the thread exists, so a sample taken at once
        // already has a baseline.
        refresh(true);
    }
    m_thread = std::thread([this] { loop(); });
}

void ProcessorWatch::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_running = false;
    }
    m_wake.notify_all();
    // With nothing to join, stop returns at once, as when the destructor follows an explicit stop.
    if (m_thread.joinable())
        m_thread.join();
}

ProcessorSample ProcessorWatch::sample()
{
    std::lock_guard lock(m_mutex);
    refresh(true);
    return m_seen;
}

void ProcessorWatch::loop()
{
    pthread_setname_np(pthread_self(), "bench watch");
    {
        std::lock_guard lock(m_mutex);
        // Recorded before the first tick so that refreshThreads leaves the watch thread out; its
        // time goes to watchCpuSeconds instead.
        m_watchTid = pid_t(::gettid());
    }
    for (int tick = 1;; ++tick) {
        std::unique_lock lock(m_mutex);
        // The predicate returns true once stop has cleared m_running, ending the loop; otherwise
        // the wait times out after 50 ms and a look follows.
        if (m_wake.wait_for(lock, Interval, [this] { return !m_running; }))
            return;
        refresh(tick % MemoryEveryTicks == 0);
        // Taken after the look, so the watch's time includes the look's own cost.
        m_seen.watchCpuSeconds = threadCpuSeconds();
    }
}

// Under the lock.
void ProcessorWatch::refresh(bool memory)
{
    m_seen.at = now();
    m_seen.processCpuSeconds = processCpuSeconds();
    refreshThreads();
    refreshReaders(memory);
}

void ProcessorWatch::refreshThreads()
{
    DIR *tasks = ::opendir("/proc/self/task");
    if (!tasks)
        return;
    while (const dirent *entry = ::readdir(tasks)) {
        // "." and ".." parse to 0 and are skipped.
        const pid_t tid = pid_t(std::atoi(entry->d_name));
        if (tid <= 0 || tid == m_watchTid)
            continue;
        // Descriptors are opened only the first time a thread is seen; a thread that ended keeps
        // its entry with closed descriptors.
        auto [it, added] = m_threadFiles.try_emplace(tid);
        if (added) {
            const QByteArray base = "/proc/self/task/" + QByteArray::number(tid) + '/';
            it->second.schedstat = openProc(base + "schedstat");
            it->second.children = openProc(base + "children");
        }
        readThread(tid, it->second);
    }
    ::closedir(tasks);
}

void ProcessorWatch::readThread(pid_t tid, Open &open)
{
    ThreadUse &use = m_seen.threads[tid];
    // A thread names itself as it starts: read the name again once, after that it stays.
    if (open.nameReads < 2) {
        ++open.nameReads;
        const QByteArray name = readOnce("/proc/self/task/" + QByteArray::number(tid) + "/comm").trimmed();
        // The thread whose id equals the process id is the first thread; one still carrying the
        // process's name never named itself.
        use.name = tid == m_pid ? QByteArray("window") : name == m_processName ? QByteArray("unnamed") : name;
    }
    // A failed read means the thread is gone: its figures keep their last values and its
    // descriptors are closed.
    if (!readSchedstat(open.schedstat, use.runSeconds, use.waitSeconds)) {
        closeAll(open.schedstat);
        closeAll(open.children);
        return;
    }
    findReaders(open);
}

// The readers are started by a thread of ours, so they are among its children.
void ProcessorWatch::findReaders(Open &open)
{
    // The children file lists process ids separated by spaces; empty text or a trailing token
    // parses to 0 and is skipped.
    for (const QByteArray &child : readAt(open.children).split(' ')) {
        const pid_t pid = pid_t(child.trimmed().toInt());
        if (pid > 0 && !m_readerFiles.contains(pid))
            addReader(pid);
    }
}

void ProcessorWatch::addReader(pid_t pid)
{
    const QByteArray base = "/proc/" + QByteArray::number(pid) + '/';
    const QByteArray stat = readOnce(base + "stat");
    // The name is taken between the first '(' and the last ')', since it may itself hold spaces or
    // parentheses.
    const qsizetype open = stat.indexOf('('), close = stat.lastIndexOf(')');
    const QByteArray comm = open >= 0 && close > open ? stat.mid(open + 1, close - open - 1) : QByteArray();
    // Another child, or one spawned but not yet the reader program (it carries the name of the
    // thread that spawned it until exec): looked at again next time.
    if (comm != m_readerName)
        return;
    Open &files = m_readerFiles[pid];
    files.schedstat = openProc(base + "schedstat");
    files.status = openProc(base + "status");
    // Field 22, the start in clock ticks since boot; the rest starts at field 3.
    const QList<QByteArray> rest = stat.mid(close + 2).split(' ');
    ReaderUse &reader = m_seen.readers[pid];
    reader.startedAt = rest.value(19).toDouble() / double(::sysconf(_SC_CLK_TCK));
}

void ProcessorWatch::refreshReaders(bool memory)
{
    for (auto &[pid, files] : m_readerFiles) {
        ReaderUse &reader = m_seen.readers[pid];
        // A reader that ended keeps its last run, wait and peak values.
        if (!reader.alive)
            continue;
        if (!readSchedstat(files.schedstat, reader.runSeconds, reader.waitSeconds)) {
            reader.alive = false;
            closeAll(files.schedstat);
            closeAll(files.status);
            continue;
        }
        if (!memory)
            continue;
        const QByteArray status = readAt(files.status);
        const qsizetype at = status.indexOf("VmHWM:");
        if (at >= 0)
            reader.peakKb = std::max(reader.peakKb, status.mid(at + 6, 32).trimmed().split(' ').value(0).toLongLong());
    }
}

void ProcessorWatch::report(const QByteArray &prefix, const ProcessorSample &before, const ProcessorSample &after,
                            double clickAt, double lastAnswerAt)
{
    std::map<QByteArray, ThreadUse> byName;
    double threadsRun = 0;
    for (const auto &[tid, use] : after.threads) {
        const auto was = before.threads.find(tid);
        // A thread absent from `before` started in between and counts from zero.
        const double run = use.runSeconds - (was != before.threads.end() ? was->second.runSeconds : 0);
        const double wait = use.waitSeconds - (was != before.threads.end() ? was->second.waitSeconds : 0);
        ThreadUse &sum = byName[QByteArray(use.name).replace(' ', '_')];
        sum.runSeconds += run;
        sum.waitSeconds += wait;
        threadsRun += run;
    }
    for (const auto &[name, use] : byName) {
        // Names with neither run nor wait time in between are left out.
        if (use.runSeconds <= 0 && use.waitSeconds <= 0)
            continue;
        print(prefix + "_thread_" + name + "_cpu", use.runSeconds);
        print(prefix + "_thread_" + name + "_wait", use.waitSeconds);
    }
    const double watch = after.watchCpuSeconds - before.watchCpuSeconds;
    // Process time left after the live threads and the watch is what threads that ended between
    // two looks used; clamped at zero, since the process clock and the schedstat files are read at
    // slightly different moments.
    print(prefix + "_threads_ended_cpu",
          std::max(0.0, after.processCpuSeconds - before.processCpuSeconds - threadsRun - watch));
    print(prefix + "_watch_cpu", watch);

    double run = 0, wait = 0, firstStart = -1;
    for (const auto &[pid, reader] : after.readers) {
        const auto was = before.readers.find(pid);
        run += reader.runSeconds - (was != before.readers.end() ? was->second.runSeconds : 0);
        wait += reader.waitSeconds - (was != before.readers.end() ? was->second.waitSeconds : 0);
        // Ticks of 10 ms: a reader started by this search may seem to start just before the click.
        if (reader.startedAt >= clickAt - 0.02 && (firstStart < 0 || reader.startedAt < firstStart))
            firstStart = reader.startedAt;
    }
    // With click 100.0, first start 100.3 and last answer 102.3, span is 2.0 s; run 3.0 s gives
    // 1.5 cores, and wait 1.0 s a demand of 2.0.
    const double from = firstStart >= 0 ? std::max(firstStart, clickAt) : clickAt;
    const double span = lastAnswerAt - from;
    print(prefix + "_readers_run", run);
    print(prefix + "_readers_wait", wait);
    print(prefix + "_readers_first_start_ms", (from - clickAt) * 1000);
    print(prefix + "_readers_span_seconds", span);
    // Cores are printed only when both the span and the run time are above zero, so nothing is
    // divided by zero.
    if (span > 0 && run > 0) {
        print(prefix + "_reader_cores", run / span);
        // Running or ready to run: what the readers would have used of free processors. On a
        // machine others keep busy this, not the cores they got, shows whether the search kept
        // them fed.
        print(prefix + "_reader_demand", (run + wait) / span);
    }
}

} // namespace bench
