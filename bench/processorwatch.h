#pragma once
// Processor use of this process's threads and of the reader processes it starts, sampled by a
// thread of its own every 50 ms: how much each of the window's threads (the window itself, the
// walk, the content-search worker, the text cache's writer) ran and waited for a processor, and how
// much the readers ran, waited, and how much of the machine they got while there was reading to do.
//
// Kept cheap, since it runs beside what it measures: each thread's and each reader's schedstat (run
// and wait time in nanoseconds) is read through a descriptor opened once, new readers are found
// through the threads' lists of children rather than a scan of /proc, a thread's name is read twice
// (it is set just after the thread starts) and a reader's peak memory every half second. The watch
// reports its own processor time, so its cost is shown rather than guessed.
#include <QByteArray>

#include <condition_variable>
#include <map>
#include <mutex>
#include <sys/types.h>
#include <thread>

namespace bench {

struct ThreadUse {
    QByteArray name;        // "window" for the process's first thread
    double runSeconds = 0;  // on a processor
    double waitSeconds = 0; // ready to run, waiting for one
};

struct ReaderUse {
    double startedAt = 0; // on the watch's clock
    double runSeconds = 0;
    double waitSeconds = 0;
    qint64 peakKb = 0; // VmHWM
    bool alive = true;
};

// Everything seen up to a moment: threads and readers that ended keep their last values, so the
// difference of two samples is what ran between them.
struct ProcessorSample {
    double at = 0; // on the watch's clock (seconds since boot, as /proc counts a process's start)
    std::map<pid_t, ThreadUse> threads;
    std::map<pid_t, ReaderUse> readers;
    double processCpuSeconds = 0; // all threads of this process, ended ones included
    double watchCpuSeconds = 0;   // the watch's own thread
};

class ProcessorWatch {
public:
    // readerName: the reader program's file name (the kernel keeps its first 15 bytes).
    explicit ProcessorWatch(QByteArray readerName);
    ~ProcessorWatch();
    ProcessorWatch(const ProcessorWatch &) = delete;
    ProcessorWatch &operator=(const ProcessorWatch &) = delete;

    void start();
    void stop();
    // Looks once more and returns all seen so far.
    ProcessorSample sample();
    // The watch's clock: seconds since boot.
    static double now();

    // Prints, as figure lines "<prefix>_...", what ran between two samples: each thread name's run
    // and wait time (threads of one name added up), the time of threads that ended between two
    // looks, the watch's own, and the readers': their run and wait time and the cores they kept
    // busy from the first document handed over (the first reader's start; the click when readers
    // were already running) until `lastAnswerAt`.
    static void report(const QByteArray &prefix, const ProcessorSample &before, const ProcessorSample &after,
                       double clickAt, double lastAnswerAt);

private:
    struct Open {
        int schedstat = -1;
        int children = -1; // threads only
        int status = -1;   // readers only
        int nameReads = 0; // threads only
    };
    void loop();
    void refresh(bool memory);
    void refreshThreads();
    void readThread(pid_t tid, Open &open);
    void findReaders(Open &open);
    void addReader(pid_t pid);
    void refreshReaders(bool memory);

    const QByteArray m_readerName;
    const pid_t m_pid;
    QByteArray m_processName; // a thread that never named itself carries this
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_running = false;
    ProcessorSample m_seen;
    std::map<pid_t, Open> m_threadFiles, m_readerFiles;
    pid_t m_watchTid = 0;
};

} // namespace bench
