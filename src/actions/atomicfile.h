#pragma once
#include <QByteArray>
#include <QString>

// A file written under a temporary name beside its target and renamed over the target only when
// complete. Until commit() the target is untouched; a failure or a destruction without commit()
// removes the temporary file.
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

    QString m_target;
    QByteArray m_temporary;
    int m_fd = -1;
};
