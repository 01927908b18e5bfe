#pragma once
#include <QByteArray>
#include <QString>

#include <chrono>
#include <optional>

// Plain file-system steps of the file actions: existence tests, a rename that never replaces and a
// delete that never reaches a folder. Paths are full paths as the file system's bytes (a Linux name
// need not be valid UTF-8); nothing is resolved against the working folder on purpose. A path longer
// than the system takes whole is reached a piece at a time, from an opened folder, so every file the
// walk lists can be acted on. The QString forms encode the text first, for paths typed or chosen as
// text.
namespace platform {

// Opens a folder (following links, as open() does) for the *at calls; -1 with errno on failure.
int openFolder(const QByteArray &path);

// The folder holding a path, opened, and the last name in it.
class ParentFolder {
public:
    explicit ParentFolder(const QByteArray &path);
    ~ParentFolder();
    ParentFolder(const ParentFolder &) = delete;
    ParentFolder &operator=(const ParentFolder &) = delete;
    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    const QByteArray &name() const { return m_name; }
    int error() const { return m_error; } // why it could not be opened

private:
    int m_fd = -1;
    int m_error = 0;
    QByteArray m_name;
};

// The path names a folder (following a symbolic link).
bool isExistingFolder(const QByteArray &path);
bool isExistingFolder(const QString &path);
// The same, for the window's thread: asked on a thread of its own and waited for at most `limit`;
// nothing when the file system has not answered by then (a network share that went away), and the
// question is left to finish on its own.
std::optional<bool> isExistingFolderWithin(const QByteArray &path, std::chrono::milliseconds limit);
// The path names something that is not a folder: a file, or a link (which is then acted on itself).
bool isExistingFile(const QByteArray &path);
bool isExistingFile(const QString &path);

// Gives a file a new path. Fails when the new path is taken (nothing is ever replaced), when the
// old file is gone or is a folder, or when the file system refuses; `error` then receives the
// system error number. Only success counts.
bool renameNoReplace(const QByteArray &oldPath, const QByteArray &newPath, int *error = nullptr);
bool renameNoReplace(const QString &oldPath, const QString &newPath);

// Removes exactly this one file (or link). A folder is never removed, not even an empty one.
bool deleteFileOnly(const QByteArray &path, int *error = nullptr);
bool deleteFileOnly(const QString &path);

// The text of the system error number, as the system phrases it.
QString systemErrorText(int error);

} // namespace platform
