#include "actions/atomicfile.h"
#include "platform/fileops.h"
#include "platform/linktarget.h"

#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::runtime_error fileError(const char *what, const QString &target, int error)
{
    return std::runtime_error(QStringLiteral("%1 \"%2\". %3")
                                  .arg(QLatin1String(what), target, platform::systemErrorText(error))
                                  .toStdString());
}

// mkstemp() makes the file private; an export gets the permissions of any new file of the user
// (or keeps those of the file it replaces).
mode_t targetMode(const QByteArray &target)
{
    struct stat info { };
    if (::stat(target.constData(), &info) == 0)
        return info.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

AtomicFile::AtomicFile(const QString &target)
    : m_target(target)
{
    struct stat info { };
    if (target.isEmpty() || target.endsWith(QLatin1Char('/')))
        throw fileError("Cannot create file", target, EISDIR);
    m_final = platform::finalLinkTarget(QFile::encodeName(target));
    if (m_final.isEmpty())
        throw fileError("Cannot create file", target, errno);
    if (::stat(m_final.constData(), &info) == 0 && S_ISDIR(info.st_mode))
        throw fileError("Cannot create file", target, EISDIR);
    const qsizetype slash = m_final.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray() : m_final.left(slash + 1);
    const QByteArray base = m_final.mid(slash + 1);
    // The temporary name must stay within the file system's name limit even for a long target name.
    QByteArray pattern = folder + '.' + base.left(200) + ".XXXXXX";
    m_fd = ::mkstemp(pattern.data());
    if (m_fd < 0) {
        const int error = errno;
        if ((error == EACCES || error == EPERM || error == EROFS) && openInPlace())
            return;
        throw fileError("Cannot create file", target, error);
    }
    m_temporary = pattern;
    ::fchmod(m_fd, targetMode(m_final));
}

// A writable regular file in a folder that takes no new file (a shared folder of someone else, for
// one) is truncated and written directly, as any editor would.
bool AtomicFile::openInPlace()
{
    struct stat info { };
    if (::stat(m_final.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    m_fd = ::open(m_final.constData(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    return m_fd >= 0;
}

AtomicFile::~AtomicFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_temporary.isEmpty())
        ::unlink(m_temporary.constData());
}

void AtomicFile::failWrite(int error)
{
    ::close(m_fd);
    m_fd = -1;
    if (!m_temporary.isEmpty())
        ::unlink(m_temporary.constData());
    m_temporary.clear();
    throw fileError("Cannot write file", m_target, error);
}

void AtomicFile::write(const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            failWrite(n < 0 ? errno : ENOSPC);
        done += n;
    }
}

void AtomicFile::commit()
{
    // On disk before the rename, so a crash cannot leave an empty file in place of a good one.
    if (::fdatasync(m_fd) != 0 && errno != EINVAL)
        failWrite(errno);
    if (::close(m_fd) != 0) {
        m_fd = -1;
        failWrite(errno);
    }
    m_fd = -1;
    if (m_temporary.isEmpty())
        return; // written in place
    if (::rename(m_temporary.constData(), m_final.constData()) != 0)
        failWrite(errno);
    m_temporary.clear();
}
