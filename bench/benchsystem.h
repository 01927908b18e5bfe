#pragma once
// What the search benchmark needs from the system around a run: child processes timed with their
// own processor time, the machine's load, the page cache and a spinning helper that keeps one core
// busy. Plain POSIX, so that the figures of find and fd are taken exactly like ours.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <sys/types.h>

namespace bench {

struct ProcessRun {
    double wallSeconds = 0;
    double cpuSeconds = 0;  // user + system of the process (and of its threads)
    int exitStatus = -1;    // the exit code, or -1 when it did not exit normally
    QByteArray output;      // its standard output, when captured
    double othersCores = 0; // cores the rest of the machine kept busy meanwhile, on average
};

// What one measured run printed: "key value" lines. A check printed more than once ("…_ok", a run
// that checks its answer after each of several searches) keeps its lowest value: one failure fails.
using Figures = QHash<QByteArray, double>;
Figures parseFigures(const QByteArray &output);

// Runs `program` with `arguments` and waits for it. Standard output goes to /dev/null unless
// `captureOutput`; standard error is kept for our own program and dropped for the others.
ProcessRun runProcess(const QString &program, const QStringList &arguments, bool captureOutput, bool keepErrors);

// Processor time the whole machine spent outside idle so far, in seconds (all cores).
double machineBusySeconds();
// The one-minute load average.
double loadAverage();
// This process's processor time, all threads, in seconds.
double processCpuSeconds();
// Kilobytes of a field of /proc/self/status ("VmHWM:", "VmRSS:").
qint64 statusKilobytes(const char *field);

// Writes back dirty pages and empties the page cache, dentries and inodes. Returns an empty text
// on success, otherwise why it could not.
QString dropPageCache();

// The full path of an executable found on PATH, or an empty text.
QString findOnPath(const QString &name);

// A child process that spins on one core until stopped.
class Spinner {
public:
    Spinner() = default;
    Spinner(const Spinner &) = delete;
    Spinner &operator=(const Spinner &) = delete;
    ~Spinner() { stop(); }
    bool start();
    void stop();

private:
    pid_t m_pid = -1;
};

} // namespace bench
