#pragma once
// One reader process (orvendale-extract) and the window's end of its socket pair.
#include <QByteArray>
#include <QString>

#include <memory>
#include <string>
#include <sys/types.h>

struct ReaderSettings {
    QByteArray program;      // the reader program's path
    quint64 memoryMiB = 256; // the data segment each reader may use
    bool testFaults = false; // tests only: documents may make the reader crash or hang
};

class ReaderProcess {
public:
    // Starts a reader; null with error set when it cannot be started.
    static std::unique_ptr<ReaderProcess> start(const ReaderSettings &settings, QString &error);
    // Ends the reader if it still runs.
    ~ReaderProcess();
    ReaderProcess(const ReaderProcess &) = delete;
    ReaderProcess &operator=(const ReaderProcess &) = delete;

    int socket() const { return m_socket; }
    pid_t pid() const { return m_pid; }
    // False when the reader is gone.
    bool send(const std::string &message, int fd = -1);
    // Ends the reader at once (it may be in the middle of a document) and collects it.
    void kill();
    // After the reader closed its end: collects it and says how it ended, for the user.
    QString collectEnd();
    // After a receive that brought no message (received <= 0; error: its errno) or one the reader
    // never sends: why the reader is gone, for the user. A reader that ended with a document it had
    // not started resets the connection instead of closing it.
    QString endAfterReceive(ssize_t received, int error);

    quint64 query = 0; // the search whose terms it holds, 0 for none

private:
    ReaderProcess(pid_t pid, int socket);

    pid_t m_pid;
    int m_socket;
};
