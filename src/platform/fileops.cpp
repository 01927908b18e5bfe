#include "platform/fileops.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <memory>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// The longest piece of a path given to one call, with room for the closing zero byte.
constexpr qsizetype kPathPiece = PATH_MAX - 1;

bool setError(int *error, int value)
{
    if (error)
        *error = value;
    return false;
}

bool statAt(const QByteArray &path, struct stat &info, bool followLink, int *error = nullptr)
{
    if (path.isEmpty())
        return setError(error, ENOENT);
    const ParentFolder parent(path);
    if (!parent.isOpen())
        return setError(error, parent.error());
    if (::fstatat(parent.fd(), parent.name().constData(), &info, followLink ? 0 : AT_SYMLINK_NOFOLLOW) != 0)
        return setError(error, errno);
    return true;
}

// Link + unlink: for file systems without the no-replace flag. linkat() itself never replaces.
bool renameByLink(const ParentFolder &from, const ParentFolder &to, int *error)
{
    if (::linkat(from.fd(), from.name().constData(), to.fd(), to.name().constData(), 0) != 0)
        return setError(error, errno);
    if (::unlinkat(from.fd(), from.name().constData(), 0) != 0) {
        const int failure = errno;
        ::unlinkat(to.fd(), to.name().constData(), 0); // keep the file under its old name only
        return setError(error, failure);
    }
    return true;
}

} // namespace

int openFolder(const QByteArray &path)
{
    constexpr int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    if (path.isEmpty()) {
        errno = ENOENT;
        return -1;
    }
    if (path.size() <= kPathPiece)
        return ::open(path.constData(), flags);
    // Too long for one call: each piece ends at a "/" and is opened from the folder before it.
    int fd = AT_FDCWD;
    qsizetype from = 0;
    while (from < path.size()) {
        qsizetype to = path.size();
        if (to - from > kPathPiece) {
            to = path.lastIndexOf('/', from + kPathPiece);
            if (to <= from) {
                if (fd != AT_FDCWD)
                    ::close(fd);
                errno = ENAMETOOLONG; // a single name longer than any file system takes
                return -1;
            }
            to += 1;
        }
        const QByteArray piece = path.mid(from, to - from);
        const int next = ::openat(fd, piece.constData(), flags);
        const int failure = errno;
        if (fd != AT_FDCWD)
            ::close(fd);
        if (next < 0) {
            errno = failure;
            return -1;
        }
        fd = next;
        from = to;
    }
    return fd;
}

ParentFolder::ParentFolder(const QByteArray &path)
{
    qsizetype slash = path.lastIndexOf('/');
    // A path ending in "/" names a folder: its parent is found like that of the folder itself.
    while (slash > 0 && slash == path.size() - 1)
        slash = path.lastIndexOf('/', slash - 1);
    if (slash < 0 || path.isEmpty()) {
        m_error = ENOENT; // only full paths: a bare name would be resolved against the working folder
        return;
    }
    m_name = path.mid(slash + 1);
    if (m_name.isEmpty())
        m_name = ".";
    m_fd = openFolder(slash == 0 ? QByteArray("/") : path.left(slash));
    if (m_fd < 0)
        m_error = errno;
}

ParentFolder::~ParentFolder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool isExistingFolder(const QByteArray &path)
{
    struct stat info { };
    return statAt(path, info, true) && S_ISDIR(info.st_mode);
}

bool isExistingFolder(const QString &path)
{
    return isExistingFolder(QFile::encodeName(path));
}

std::optional<bool> isExistingFolderWithin(const QByteArray &path, std::chrono::milliseconds limit)
{
    // The thread owns what it touches, so it may outlive the caller, or the window, safely.
    auto answer = std::make_shared<std::promise<bool>>();
    std::future<bool> result = answer->get_future();
    std::thread([answer, path] { answer->set_value(isExistingFolder(path)); }).detach();
    if (result.wait_for(limit) != std::future_status::ready)
        return std::nullopt;
    return result.get();
}

bool isExistingFile(const QByteArray &path)
{
    struct stat info { };
    return statAt(path, info, false) && !S_ISDIR(info.st_mode);
}

bool isExistingFile(const QString &path)
{
    return isExistingFile(QFile::encodeName(path));
}

bool renameNoReplace(const QByteArray &oldPath, const QByteArray &newPath, int *error)
{
    struct stat info { };
    if (!statAt(oldPath, info, false, error))
        return false;
    if (S_ISDIR(info.st_mode))
        return setError(error, EISDIR);
    if (newPath.isEmpty())
        return setError(error, ENOENT);
    const ParentFolder from(oldPath);
    const ParentFolder to(newPath);
    if (!from.isOpen() || !to.isOpen())
        return setError(error, from.isOpen() ? to.error() : from.error());
    if (::renameat2(from.fd(), from.name().constData(), to.fd(), to.name().constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)
        return renameByLink(from, to, error);
    return setError(error, errno);
}

bool renameNoReplace(const QString &oldPath, const QString &newPath)
{
    return renameNoReplace(QFile::encodeName(oldPath), QFile::encodeName(newPath));
}

bool deleteFileOnly(const QByteArray &path, int *error)
{
    const ParentFolder parent(path);
    if (!parent.isOpen())
        return setError(error, parent.error());
    struct stat info { };
    if (::fstatat(parent.fd(), parent.name().constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return setError(error, errno);
    if (S_ISDIR(info.st_mode))
        return setError(error, EISDIR);
    // unlinkat() without AT_REMOVEDIR never removes a folder; a link is removed itself, never its target.
    if (::unlinkat(parent.fd(), parent.name().constData(), 0) != 0)
        return setError(error, errno);
    return true;
}

bool deleteFileOnly(const QString &path)
{
    return deleteFileOnly(QFile::encodeName(path));
}

QString systemErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace platform
