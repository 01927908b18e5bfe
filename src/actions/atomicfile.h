#pragma once
#include <QByteArray>
#include <QString>

// A file written under a temporary name beside its target and renamed over the target only when
// complete. Until commit() the target is untouched; a failure or a destruction without commit()
// removes the temporary file.
//
// A target that is a symbolic link is written through: the file the link leads to is replaced (the
// temporary file sits beside it and takes its permissions), and the link stays a link. When that
// file's folder cannot take a temporary file but the file itself may be written, it is rewritten in
// place; only then can a failure leave it half written.
class AtomicFile {
public:
    // Creates the temporary file; fails with "Cannot create file "<target>". <system error>".
    explicit AtomicFile(const QString &target);
    ~AtomicFile();
    AtomicFile(const AtomicFile &) = delete;
    AtomicFile &operator=(const AtomicFile &) = delete;

    // Failures: "Cannot write file "<target>". <system error>".
    void write(const QByteArray &bytes);
    // Flushes the data to disk and renames the temporary file over the target.
    void commit();

private:
    [[noreturn]] void failWrite(int error);
    bool openInPlace();

    QString m_target;       // as given, for the messages
    QByteArray m_final;     // the file actually replaced: the target with its links followed
    QByteArray m_temporary; // empty when writing in place
    int m_fd = -1;
};
