/*
 * Reads one PDF with one engine in a process of its own and turns that process's standard output
 * into an EngineRun. runProgram forks, execs with standard output into a pipe, reads it to the end
 * and then waits. The reader path starts this same program again through /proc/self/exe with
 * "--child" and parses the tab-separated report; the pdftotext path starts it with "--spawn",
 * where spawnMeasured forks pdftotext, waits with wait4 and appends a marked usage line that
 * runPdftotext cuts off before shaping the rest into pages and words.
 */
#include "enginerun.h"

#include "pagewords.h"

#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace pdfengines {

namespace {

// Begins the usage line spawnMeasured prints; it is searched for after a newline, so pdftotext's
// own text cannot be taken for it.
constexpr std::string_view UsageMark = "ORVENDALE-PDFENGINES-USAGE\t";

// started stays false when pipe2 or fork fails; the output is then empty.
struct Finished {
    std::string output;
    int status = 0;
    bool started = false;
};

// Runs a program with its standard output into a pipe, standard error dropped.
Finished runProgram(const std::vector<std::string> &arguments)
{
    Finished finished;
    // The pointers point into the strings of arguments, which must outlive the execv call.
    std::vector<char *> argv;
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    int pipeEnds[2];
    // Close-on-exec keeps stray copies of both ends out of the executed program; dup2 gives
    // standard output a descriptor without that flag.
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        return finished;
    // Everything the child needs is prepared before fork: after it, only exec-safe calls.
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(pipeEnds[1], STDOUT_FILENO);
        if (null >= 0)
            dup2(null, STDERR_FILENO);
        execv(argv[0], argv.data());
        // 127 reaches the parent as "exit status 127" when the program cannot be executed.
        _exit(127);
    }
    // The parent's copy of the write end must be closed before reading, or read would never see
    // end of file.
    close(pipeEnds[1]);
    if (pid < 0) {
        close(pipeEnds[0]);
        return finished;
    }
    finished.started = true;
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(pipeEnds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        finished.output.append(buffer, size_t(n));
    }
    close(pipeEnds[0]);
    // Reading to end of file before waiting keeps the child from blocking on a full pipe; both
    // calls are retried on EINTR.
    while (waitpid(pid, &finished.status, 0) < 0 && errno == EINTR) { }
    return finished;
}

QString exitText(int status)
{
    if (WIFSIGNALED(status))
        return QStringLiteral("ended by signal %1").arg(WTERMSIG(status));
    return QStringLiteral("exit status %1").arg(WEXITSTATUS(status));
}

// The child's report (see runChild): a first line "ok|failed <TAB> seconds <TAB> pages <TAB> peak
// KiB <TAB> reason", then one word a line.
EngineRun parseChildReport(const Finished &finished)
{
    EngineRun run;
    // Empty lines are dropped; every line after the first is one word.
    const QStringList lines = QString::fromUtf8(finished.output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QStringList head = lines.value(0).split(QLatin1Char('\t'));
    // A short first line means the child ended without a report, e.g. killed under the memory cap,
    // giving "ended by signal 9".
    if (head.size() < 5) {
        run.failure = exitText(finished.status);
        return run;
    }
    run.ok = head[0] == QLatin1String("ok");
    run.cpuSeconds = head[1].toDouble();
    run.pages = head[2].toInt();
    run.maxRssKiB = head[3].toLong();
    run.failure = head[4];
    for (qsizetype i = 1; i < lines.size(); ++i)
        run.words.insert(lines[i]);
    return run;
}

EngineRun runReader(const std::string &path)
{
    return parseChildReport(runProgram({"/proc/self/exe", "--child", path}));
}

// pdftotext started by a fresh copy of this program (see spawnMeasured), whose last line of output
// is pdftotext's usage.
EngineRun runPdftotext(const std::string &path)
{
    Finished finished = runProgram(
        {"/proc/self/exe", "--spawn", "/usr/bin/pdftotext", "-q", "-enc", "UTF-8", path, "-"});
    EngineRun run;
    // rfind takes the last mark; spawnMeasured puts a newline before it, so it starts a line even
    // if pdftotext's text did not end with one.
    const size_t usageLine = finished.output.rfind("\n" + std::string(UsageMark));
    if (!finished.started || usageLine == std::string::npos) {
        run.failure = QStringLiteral("pdftotext could not be started");
        return run;
    }
    // The fields are processor seconds, peak KiB and the raw wait status.
    const QStringList usage = QString::fromStdString(finished.output.substr(usageLine + 1 + UsageMark.size()))
                                  .split(QLatin1Char('\t'));
    // Keeps the text up to and including the newline before the mark, so the usage line is not
    // shaped as page text.
    finished.output.resize(usageLine + 1);
    run.cpuSeconds = usage.value(0).toDouble();
    run.maxRssKiB = usage.value(1).toLong();
    const int status = usage.value(2).toInt();
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!run.ok)
        run.failure = exitText(status);
    const PageText text = shapePdftotextOutput(finished.output);
    run.pages = text.pages;
    run.words = wordsOf(text.paragraphs);
    return run;
}

} // namespace

EngineRun runEngine(Engine engine, const std::string &path)
{
    return engine == Engine::Reader ? runReader(path) : runPdftotext(path);
}

int spawnMeasured(char **argv)
{
    // Anything still buffered is written before pdftotext writes to the same standard output.
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0)
            dup2(null, STDERR_FILENO);
        execv(argv[0], argv);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    // If fork failed no wait is done, usage stays zero and the status is sent as 127 << 8, read
    // back as exit status 127.
    while (pid > 0 && wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) { }
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    // On Linux ru_maxrss is in kilobytes, so it fills the peak-KiB field directly.
    std::printf("\n%s%.6f\t%ld\t%d\n", UsageMark.data(), seconds(usage.ru_utime) + seconds(usage.ru_stime),
                usage.ru_maxrss, pid > 0 ? status : 127 << 8);
    return 0;
}

long baselineRssKiB()
{
    return parseChildReport(runProgram({"/proc/self/exe", "--child", "--baseline"})).maxRssKiB;
}

QString engineName(Engine engine)
{
    return engine == Engine::Reader ? QStringLiteral("reader") : QStringLiteral("pdftotext");
}

} // namespace pdfengines
