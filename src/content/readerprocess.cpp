/*
 * Starts a reader program with posix_spawn, with stdin and stdout on /dev/null, one end of a
 * sequenced-packet socket pair as descriptor 3, and an environment holding only the sanitizer
 * variables that are set. The returned object owns the other end and the child process. kill and
 * collectEnd both close the socket and reap the child after SIGKILL, leaving pid 0 and socket -1,
 * so a later destructor call does nothing more.
 */
#include "content/readerprocess.h"

#include "contentcore/protocol.h"

#include <QCoreApplication>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// The reader's descriptor for its end of the socket pair.
constexpr int ReaderSocket = 3;

// Only what a sanitizer build needs travels into the reader's environment.
std::vector<QByteArray> readerEnvironment()
{
    std::vector<QByteArray> environment;
    for (const char *name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS", "LSAN_OPTIONS"}) {
        if (qEnvironmentVariableIsSet(name))
            environment.push_back(QByteArray(name) + '=' + qgetenv(name));
    }
    return environment;
}

int reap(pid_t pid)
{
    int status = 0;
    // Retries only when a signal interrupts the wait; on any other failure status stays 0, which
    // the callers read as a normal exit with status 0.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    return status;
}

} // namespace

ReaderProcess::ReaderProcess(pid_t pid, int socket)
    : m_pid(pid)
    , m_socket(socket)
{
}

std::unique_ptr<ReaderProcess> ReaderProcess::start(const ReaderSettings &settings, QString &error)
{
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        return nullptr;
    }
    // dup2 onto the same number would keep close-on-exec: make sure the reader's end is elsewhere.
    if (pair[1] == ReaderSocket) {
        const int moved = fcntl(pair[1], F_DUPFD_CLOEXEC, ReaderSocket + 1);
        close(pair[1]);
        pair[1] = moved;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pair[1], ReaderSocket);
    // Every descriptor from 4 up is closed in the child, so the reader gets only 0, 1, the
    // inherited stderr and the socket at 3.
    posix_spawn_file_actions_addclosefrom_np(&actions, ReaderSocket + 1);

    const QByteArray memory = "--memory-mib=" + QByteArray::number(settings.memoryMiB);
    std::vector<char *> argv{const_cast<char *>(settings.program.constData()), const_cast<char *>(memory.constData())};
    if (settings.testFaults)
        argv.push_back(const_cast<char *>("--test-faults"));
    argv.push_back(nullptr);
    std::vector<QByteArray> environment = readerEnvironment();
    std::vector<char *> envp;
    for (QByteArray &variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    pid_t pid = 0;
    // The program path is used as given, with no PATH search, and a failure comes back as the
    // return value rather than in errno.
    const int spawned = posix_spawn(&pid, settings.program.constData(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the reader's end is closed whatever the spawn did, so the reader's exit
    // shows up as end of file on pair[0].
    close(pair[1]);
    if (spawned != 0) {
        close(pair[0]);
        error = QString::fromLocal8Bit(std::strerror(spawned));
        return nullptr;
    }
    return std::unique_ptr<ReaderProcess>(new ReaderProcess(pid, pair[0]));
}

ReaderProcess::~ReaderProcess()
{
    kill();
}

bool ReaderProcess::send(const std::string &message, int fd)
{
    return m_socket >= 0 && extractprotocol::sendMessage(m_socket, message, fd);
}

void ReaderProcess::kill()
{
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        reap(m_pid);
        m_pid = 0;
    }
    if (m_socket >= 0) {
        close(m_socket);
        m_socket = -1;
    }
}

QString ReaderProcess::endAfterReceive(ssize_t received, int error)
{
    // A receive of 0 is the reader closing its end, and ECONNRESET is a reset; either way it is
    // gone, so its exit is collected. Any other result is not reaped here; the destructor's kill
    // does that.
    if (received == 0 || (received < 0 && error == ECONNRESET))
        return collectEnd();
    return QStringLiteral("the reader failed");
}

QString ReaderProcess::collectEnd()
{
    if (m_socket >= 0) {
        close(m_socket);
        m_socket = -1;
    }
    if (m_pid <= 0)
        return QStringLiteral("the reader ended");
    // Its socket is closed, so it has ended or is ending; a process that is ending keeps the cause
    // it ends by, so the kill only makes sure the wait is short.
    ::kill(m_pid, SIGKILL);
    const int status = reap(m_pid);
    m_pid = 0;
    if (WIFSIGNALED(status)) {
        if (WTERMSIG(status) == SIGSYS)
            return QStringLiteral("the reader was stopped: it tried something a reader may not do");
        return QStringLiteral("the reader failed (signal %1)").arg(WTERMSIG(status));
    }
    return QStringLiteral("the reader ended unexpectedly (status %1)").arg(WEXITSTATUS(status));
}
