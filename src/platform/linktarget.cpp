#include "platform/linktarget.h"

#include <cerrno>
#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// The text a link holds; empty when the path is not a link (or cannot be looked at).
QByteArray linkText(const QByteArray &path)
{
    struct stat info { };
    if (::lstat(path.constData(), &info) != 0 || !S_ISLNK(info.st_mode))
        return {};
    QByteArray text(qsizetype(info.st_size > 0 ? info.st_size : PATH_MAX), Qt::Uninitialized);
    const ssize_t n = ::readlink(path.constData(), text.data(), size_t(text.size()));
    if (n <= 0)
        return {};
    text.truncate(n);
    return text;
}

} // namespace

QByteArray finalLinkTarget(const QByteArray &path)
{
    // The same bound the system applies to a chain of links in a path.
    constexpr int kMaxLinks = 40;
    QByteArray current = path;
    for (int hop = 0; hop <= kMaxLinks; ++hop) {
        const QByteArray text = linkText(current);
        if (text.isEmpty())
            return current;
        if (text.startsWith('/')) {
            current = text;
        } else {
            const qsizetype slash = current.lastIndexOf('/');
            current = (slash < 0 ? QByteArray() : current.left(slash + 1)) + text;
        }
    }
    errno = ELOOP;
    return {};
}

} // namespace platform
