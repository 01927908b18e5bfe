#include "platform/trash.h"
#include "platform/fileops.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

struct TrashTarget {
    QByteArray folder; // the trash folder holding files/ and info/
    QByteArray topdir; // for a file-system trash: the mount point the recorded path is relative to
};

bool lstatBytes(const QByteArray &path, struct stat &info)
{
    return ::lstat(path.constData(), &info) == 0;
}

// Creates the folder and any missing parents; new folders are private to the user, as the trash
// specification asks for the trash folders.
bool makePrivateFolder(const QByteArray &path)
{
    struct stat info { };
    if (lstatBytes(path, info))
        return S_ISDIR(info.st_mode);
    const int slash = path.lastIndexOf('/');
    if (slash > 0 && !makePrivateFolder(path.left(slash)))
        return false;
    return ::mkdir(path.constData(), 0700) == 0 || errno == EEXIST;
}

QByteArray parentOf(const QByteArray &path)
{
    const int slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

// The mount point of the file system holding `folder`: the highest ancestor on the same device.
QByteArray mountPointOf(QByteArray folder, dev_t device)
{
    while (folder != "/") {
        const QByteArray up = parentOf(folder);
        struct stat info { };
        if (::stat(up.constData(), &info) != 0 || info.st_dev != device)
            break;
        folder = up;
    }
    return folder;
}

// $topdir/.Trash/$uid when the administrator prepared a shared .Trash (a real folder with the
// sticky bit), else $topdir/.Trash-$uid.
bool topdirTrash(const QByteArray &topdir, TrashTarget &target)
{
    const QByteArray base = topdir == "/" ? QByteArray() : topdir;
    const QByteArray uid = QByteArray::number(static_cast<qulonglong>(::getuid()));
    struct stat info { };
    const QByteArray shared = base + "/.Trash";
    if (lstatBytes(shared, info) && S_ISDIR(info.st_mode) && (info.st_mode & S_ISVTX)) {
        const QByteArray mine = shared + '/' + uid;
        if (makePrivateFolder(mine) && lstatBytes(mine, info) && S_ISDIR(info.st_mode) && info.st_uid == ::getuid()) {
            target = {mine, topdir};
            return true;
        }
    }
    const QByteArray own = base + "/.Trash-" + uid;
    if (lstatBytes(own, info) || ::mkdir(own.constData(), 0700) == 0) {
        if (lstatBytes(own, info) && S_ISDIR(info.st_mode) && info.st_uid == ::getuid()) {
            target = {own, topdir};
            return true;
        }
    }
    return false;
}

bool chooseTrash(const QByteArray &file, const struct stat &fileInfo, TrashTarget &target)
{
    const QByteArray home = QFile::encodeName(homeTrashFolder());
    if (home.isEmpty())
        return false;
    // Qt's own trash call would put files/ and info/ into the working folder when the data folder
    // is missing; the home trash is made here, first, with every missing parent.
    if (!makePrivateFolder(home))
        return false;
    struct stat homeInfo { };
    if (::stat(home.constData(), &homeInfo) != 0)
        return false;
    if (homeInfo.st_dev == fileInfo.st_dev) {
        target = {home, QByteArray()};
        return true;
    }
    return topdirTrash(mountPointOf(parentOf(file), fileInfo.st_dev), target);
}

// Percent-encoding of the path's bytes; "/" and the unreserved characters stay as they are.
QByteArray encodeTrashPath(const QByteArray &path)
{
    return path.toPercentEncoding("/");
}

QByteArray trashInfoText(const QByteArray &recordedPath)
{
    return "[Trash Info]\nPath=" + encodeTrashPath(recordedPath) + "\nDeletionDate="
           + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toLatin1() + '\n';
}

// The longest entry name whose info file ("<entry>.trashinfo") still fits the 255-byte name limit.
constexpr qsizetype kMaxEntryName = 255 - qsizetype(sizeof(".trashinfo") - 1);

// "name", "name.2", "name.3" ...: the candidates for the first free entry name in the trash. A name
// too long for its info file is shortened (keeping a short extension, and never cutting a UTF-8
// character in two); the recorded path keeps the whole original name.
QByteArray candidateName(const QByteArray &name, int attempt)
{
    const QByteArray suffix = attempt == 1 ? QByteArray() : '.' + QByteArray::number(attempt);
    if (name.size() + suffix.size() <= kMaxEntryName)
        return name + suffix;
    const qsizetype dot = name.lastIndexOf('.');
    const QByteArray extension = dot > 0 && name.size() - dot <= 16 ? name.mid(dot) : QByteArray();
    qsizetype keep = kMaxEntryName - suffix.size() - extension.size();
    while (keep > 0 && (static_cast<unsigned char>(name.at(keep)) & 0xC0) == 0x80)
        --keep;
    return name.left(keep) + suffix + extension;
}

bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// Reserves the info file with O_EXCL (so two programs never take the same name), writes it, then
// moves the file in without replacing anything. On any failure the info file is taken back.
bool moveIntoTrash(const QByteArray &file, const ParentFolder &parent, const TrashTarget &target, QByteArray &trashed,
                   int &error)
{
    const QByteArray files = target.folder + "/files";
    const QByteArray infos = target.folder + "/info";
    error = EACCES;
    if (!makePrivateFolder(files) || !makePrivateFolder(infos))
        return false;
    const QByteArray name = file.mid(file.lastIndexOf('/') + 1);
    const QByteArray recorded = target.topdir.isEmpty() ? file
                                                        : file.mid(target.topdir == "/" ? 1 : target.topdir.size() + 1);
    for (int attempt = 1; attempt < 10000; ++attempt) {
        const QByteArray entry = candidateName(name, attempt);
        const QByteArray info = infos + '/' + entry + ".trashinfo";
        const int fd = ::open(info.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            error = errno;
            return false;
        }
        const bool written = writeAll(fd, trashInfoText(recorded));
        const bool closed = ::close(fd) == 0;
        if (!written || !closed) {
            error = errno ? errno : EIO;
            ::unlink(info.constData());
            return false;
        }
        const QByteArray destination = files + '/' + entry;
        // From the opened folder: the file's own path may be longer than the system takes whole.
        if (::renameat2(parent.fd(), parent.name().constData(), AT_FDCWD, destination.constData(), RENAME_NOREPLACE)
            == 0) {
            trashed = destination;
            return true;
        }
        error = errno;
        ::unlink(info.constData());
        if (error != EEXIST)
            return false;
    }
    error = EEXIST;
    return false;
}

} // namespace

QString homeTrashFolder()
{
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (data.isEmpty() || !QDir::isAbsolutePath(data)) {
        const QString home = qEnvironmentVariable("HOME");
        if (home.isEmpty() || !QDir::isAbsolutePath(home))
            return QString();
        data = home + QStringLiteral("/.local/share");
    }
    return QDir::cleanPath(data) + QStringLiteral("/Trash");
}

bool moveToTrash(const QByteArray &file, QByteArray *trashedAs, int *error)
{
    int failure = 0;
    const auto fail = [error](int value) {
        if (error)
            *error = value;
        return false;
    };
    // Only full paths: a bare name would be resolved against the working folder.
    if (!file.startsWith('/'))
        return fail(ENOENT);
    const ParentFolder parent(file);
    if (!parent.isOpen())
        return fail(parent.error());
    struct stat info { };
    if (::fstatat(parent.fd(), parent.name().constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return fail(errno);
    if (S_ISDIR(info.st_mode))
        return fail(EISDIR);
    TrashTarget target;
    QByteArray trashed;
    if (!chooseTrash(file, info, target))
        return fail(EACCES);
    if (!moveIntoTrash(file, parent, target, trashed, failure))
        return fail(failure);
    if (trashedAs)
        *trashedAs = trashed;
    return true;
}

bool moveToTrash(const QString &path, QString *trashedAs)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return false;
    QByteArray trashed;
    if (!moveToTrash(QFile::encodeName(path), &trashed))
        return false;
    if (trashedAs)
        *trashedAs = QFile::decodeName(trashed);
    return true;
}

} // namespace platform
