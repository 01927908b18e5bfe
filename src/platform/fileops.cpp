#include "platform/fileops.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

bool statPath(const QString &path, struct stat &info, bool followLink)
{
    if (path.isEmpty())
        return false;
    const QByteArray name = QFile::encodeName(path);
    return (followLink ? ::stat(name.constData(), &info) : ::lstat(name.constData(), &info)) == 0;
}

// Link + unlink: for file systems without the no-replace flag. link() itself never replaces.
bool renameByLink(const QByteArray &from, const QByteArray &to)
{
    if (::link(from.constData(), to.constData()) != 0)
        return false;
    if (::unlink(from.constData()) != 0) {
        ::unlink(to.constData()); // keep the file under its old name only
        return false;
    }
    return true;
}

} // namespace

bool isExistingFolder(const QString &path)
{
    struct stat info {};
    return statPath(path, info, true) && S_ISDIR(info.st_mode);
}

bool isExistingFile(const QString &path)
{
    struct stat info {};
    return statPath(path, info, false) && !S_ISDIR(info.st_mode);
}

bool renameNoReplace(const QString &oldPath, const QString &newPath)
{
    struct stat info {};
    if (!statPath(oldPath, info, false) || S_ISDIR(info.st_mode) || newPath.isEmpty())
        return false;
    const QByteArray from = QFile::encodeName(oldPath);
    const QByteArray to = QFile::encodeName(newPath);
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)
        return renameByLink(from, to);
    return false;
}

bool deleteFileOnly(const QString &path)
{
    struct stat info {};
    if (!statPath(path, info, false) || S_ISDIR(info.st_mode))
        return false;
    // unlink() never removes a folder; a link is removed itself, never its target.
    return ::unlink(QFile::encodeName(path).constData()) == 0;
}

QString systemErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace platform
