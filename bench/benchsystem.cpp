/*
 * Linux-only helpers the benchmarks use to measure runs. runProcess builds argv before fork, forks
 * and execs, and can read the child's stdout through a pipe. It then reaps the child with wait4 to
 * get its processor time and compares /proc/stat before and after to estimate the rest of the
 * machine's load. parseFigures turns the "key value" lines a child prints into a hash. The /proc
 * readers give the load average, memory fields and busy time. Spinner keeps one forked busy-loop
 * child and kills and reaps it in stop or in the destructor.
 */
#include "benchsystem.h"

#include <algorithm>

#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace bench {

Figures parseFigures(const QByteArray &output)
{
    Figures figures;
    for (const QByteArray &line : output.split('\n')) {
        const int space = line.indexOf(' ');
        if (space <= 0)
            continue;
        const QByteArray key = line.left(space);
        const double value = line.mid(space + 1).toDouble();
        if (key.endsWith("_ok") && figures.contains(key))
            figures[key] = std::min(figures[key], value);
        else
            figures.insert(key, value);
    }
    return figures;
}

namespace {

double monotonicSeconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

double seconds(const timeval &time)
{
    return double(time.tv_sec) + double(time.tv_usec) / 1e6;
}

// Reads until end of file (got == 0) or until an error other than EINTR, and returns whatever it
// collected either way.
QByteArray readAll(int fd)
{
    QByteArray all;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0)
            all.append(buffer, got);
        else if (got == 0 || errno != EINTR)
            return all;
    }
}

} // namespace

ProcessRun runProcess(const QString &program, const QStringList &arguments, bool captureOutput, bool keepErrors)
{
    // Everything the child needs is prepared before fork: after it, only exec-safe calls.
    std::vector<std::string> strings{QFile::encodeName(program).toStdString()};
    for (const QString &argument : arguments)
        strings.push_back(QFile::encodeName(argument).toStdString());
    std::vector<char *> argv;
    for (std::string &s : strings)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    // The pipe is only made when output is captured. If it fails, a default ProcessRun (exitStatus
    // -1) is returned before anything is forked.
    int pipeFds[2] = {-1, -1};
    if (captureOutput && ::pipe2(pipeFds, O_CLOEXEC) != 0)
        return {};
    const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);

    ProcessRun run;
    // Read before the fork, so the child's whole life falls between the two machine readings.
    const double busyBefore = machineBusySeconds();
    const double start = monotonicSeconds();
    const pid_t pid = ::fork();
    // In the child, the dup2 copies do not carry O_CLOEXEC, so stdout (and stderr when redirected)
    // survive exec while the original descriptors close. If execv fails, _exit(127) stops the
    // child from running on in the parent's code.
    if (pid == 0) {
        ::dup2(captureOutput ? pipeFds[1] : devNull, STDOUT_FILENO);
        if (!keepErrors)
            ::dup2(devNull, STDERR_FILENO);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    // The write end is closed before reading, or readAll would never see end of file. The output
    // is read fully before wait4, so a child that fills the pipe cannot block forever.
    if (captureOutput) {
        ::close(pipeFds[1]);
        if (pid > 0)
            run.output = readAll(pipeFds[0]);
        ::close(pipeFds[0]);
    }
    ::close(devNull);
    // Fork failed: the run keeps zero times and exit status -1.
    if (pid < 0)
        return run;
    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) { }
    run.wallSeconds = monotonicSeconds() - start;
    run.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // The machine's busy time minus the child's own processor time, clamped at 0 and divided by
    // wall time. For example, 10 s busy, 4 s of child processor time and 2 s of wall time give 3
    // cores.
    run.othersCores = std::max(0.0, machineBusySeconds() - busyBefore - run.cpuSeconds) / run.wallSeconds;
    return run;
}

// Returns 0 when /proc/stat cannot be read. Only fields 1 to 8 of the first line are added, and
// ticks are turned into seconds with the clock-tick rate.
double machineBusySeconds()
{
    QFile stat(QStringLiteral("/proc/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    // "cpu  user nice system idle iowait irq softirq steal ...": all but idle and iowait.
    const QList<QByteArray> fields = stat.readLine().simplified().split(' ');
    double ticks = 0;
    for (int i = 1; i < fields.size() && i <= 8; ++i) {
        if (i != 4 && i != 5)
            ticks += fields.at(i).toDouble();
    }
    return ticks / double(::sysconf(_SC_CLK_TCK));
}

// Returns -1 when the file cannot be read, otherwise the first field.
double loadAverage()
{
    QFile load(QStringLiteral("/proc/loadavg"));
    if (!load.open(QIODevice::ReadOnly))
        return -1;
    return load.readLine().split(' ').value(0).toDouble();
}

double processCpuSeconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Takes the first token after the field name on the first matching line. For example, "VmHWM:
// 123456 kB" gives 123456. A field that is missing or unreadable gives 0.
qint64 statusKilobytes(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// sync runs first so dirty pages are written back and can be dropped. The value 3 asks for the
// page cache, dentries and inodes.
QString dropPageCache()
{
    ::sync();
    const int fd = ::open("/proc/sys/vm/drop_caches", O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return QStringLiteral("cannot open /proc/sys/vm/drop_caches: %1 (needs root)")
            .arg(QString::fromLocal8Bit(std::strerror(errno)));
    const bool written = ::write(fd, "3", 1) == 1;
    // errno is saved before close, since close may change it.
    const int error = errno;
    ::close(fd);
    if (!written)
        return QStringLiteral("writing /proc/sys/vm/drop_caches was refused: %1")
            .arg(QString::fromLocal8Bit(std::strerror(error)));
    return QString();
}

QString findOnPath(const QString &name)
{
    return QStandardPaths::findExecutable(name);
}

// Stops any previous child first, so one Spinner never holds more than one. The volatile counter
// keeps the loop from being optimised away. Returns false when fork failed.
bool Spinner::start()
{
    stop();
    m_pid = ::fork();
    if (m_pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL); // never outlives the benchmark
        volatile unsigned long spins = 0;
        for (;;)
            spins = spins + 1;
    }
    return m_pid > 0;
}

// Kills and then reaps the child, retrying on EINTR, so no zombie is left. Setting m_pid to -1
// makes a second call do nothing.
void Spinner::stop()
{
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGKILL);
    while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) { }
    m_pid = -1;
}

} // namespace bench
