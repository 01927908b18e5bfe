#pragma once
// Fixtures made by bytes: names that are not valid UTF-8 and paths longer than the system takes
// whole, built one folder at a time from an opened folder.
#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>

#include <QList>

#include <dirent.h>
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bytefixture {

// U+FFFD twice in UTF-8: the text an invalid name like "\xff\xfe.pdf" decodes to.
inline const QByteArray kTwinName = QByteArray("\xef\xbf\xbd\xef\xbf\xbd.pdf");

// Makes `depth` nested folders of `nameLength` characters below `base` and returns the deepest as
// bytes ending in "/".
inline QByteArray makeDeepFolder(const QByteArray &base, int depth, int nameLength)
{
    int fd = ::open(base.constData(), O_RDONLY | O_DIRECTORY);
    QByteArray path = base.endsWith('/') ? base : base + '/';
    for (int level = 0; level < depth && fd >= 0; ++level) {
        const QByteArray name = QByteArray::number(level).rightJustified(nameLength, 'd');
        ::mkdirat(fd, name.constData(), 0700);
        const int next = ::openat(fd, name.constData(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = next;
        path += name + '/';
    }
    if (fd >= 0)
        ::close(fd);
    return path;
}

// The folder holding a path of any length, opened piece by piece.
inline int openFolderOf(const QByteArray &path)
{
    QByteArray rest = path.left(path.lastIndexOf('/'));
    int fd = AT_FDCWD;
    while (!rest.isEmpty()) {
        const qsizetype cut = rest.size() > 3000 ? rest.lastIndexOf('/', 3000) : rest.size();
        const QByteArray piece = rest.left(cut);
        const int next = ::openat(fd, piece.isEmpty() ? "/" : piece.constData(), O_RDONLY | O_DIRECTORY);
        if (fd != AT_FDCWD)
            ::close(fd);
        if (next < 0)
            return -1;
        fd = next;
        rest = rest.mid(cut + 1);
    }
    return fd == AT_FDCWD ? ::open("/", O_RDONLY | O_DIRECTORY) : fd;
}

// Writes a file at a path of any length, through its deepest folder opened piece by piece.
inline bool writeBytesFile(const QByteArray &path, const QByteArray &content)
{
    const qsizetype slash = path.lastIndexOf('/');
    const int fd = openFolderOf(path);
    if (fd < 0)
        return false;
    const int file = ::openat(fd, path.mid(slash + 1).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::close(fd);
    if (file < 0)
        return false;
    const bool written = ::write(file, content.constData(), size_t(content.size())) == content.size();
    ::close(file);
    return written;
}

// Reads a file at a path of any length; a null array when it is missing.
inline QByteArray readBytesFile(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    const int fd = openFolderOf(path);
    if (fd < 0)
        return QByteArray();
    const int file = ::openat(fd, path.mid(slash + 1).constData(), O_RDONLY);
    ::close(fd);
    if (file < 0)
        return QByteArray();
    QByteArray content(65536, '\0');
    const ssize_t n = ::read(file, content.data(), size_t(content.size()));
    ::close(file);
    content.resize(n < 0 ? 0 : n);
    return content.isNull() ? QByteArray("") : content;
}

// The names in a folder as bytes (a directory listing in Qt leaves out names it cannot decode).
inline QList<QByteArray> listNames(const QByteArray &folder)
{
    QList<QByteArray> names;
    if (DIR *listing = ::opendir(folder.constData())) {
        while (const dirent *entry = ::readdir(listing)) {
            const QByteArray name(entry->d_name);
            if (name != "." && name != "..")
                names.append(name);
        }
        ::closedir(listing);
    }
    return names;
}

// Removes a tree whose paths may be longer than the system takes whole. Through posix_spawn rather
// than QProcess: under ThreadSanitizer (clang 14) the way Qt starts a child trips the runtime's own
// check and ends the test.
inline void removeTree(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    char rm[] = "rm", options[] = "-rf", end[] = "--";
    char *const argv[] = {rm, options, end, const_cast<char *>(name.constData()), nullptr};
    pid_t pid = 0;
    if (::posix_spawnp(&pid, "rm", nullptr, nullptr, argv, environ) == 0)
        ::waitpid(pid, nullptr, 0);
}

} // namespace bytefixture
