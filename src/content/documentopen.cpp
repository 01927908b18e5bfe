/*
 * Opens a document read-only by its path's bytes once stat shows a regular file, then checks the
 * descriptor again with fstat. The open goes through a function pointer held atomically, so
 * setOpenCall can swap it while searches run; any failure leaves fd at -1 with a reason.
 */
#include "content/documentopen.h"
#include "platform/fileops.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

int openFile(const char *path, int flags)
{
    return ::open(path, flags);
}

std::atomic<OpenCall> openCall{&openFile};

} // namespace

void setOpenCall(OpenCall call)
{
    openCall.store(call ? call : &openFile);
}

OpenedDocument openDocument(const QByteArray &path)
{
    OpenedDocument document;
    if (stat(path.constData(), &document.status) != 0) {
        document.reason = QStringLiteral("cannot be opened: ") + platform::systemErrorText(errno);
        return document;
    }
    document.hasStatus = true;
    if (!S_ISREG(document.status.st_mode)) {
        document.reason = QStringLiteral("not a regular file");
        return document;
    }
    const int fd = openCall.load()(path.constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // errno is read here, before the message is built, and only EACCES or EPERM counts as
        // denied.
        document.denied = errno == EACCES || errno == EPERM;
        document.reason = QStringLiteral("cannot be opened: ") + platform::systemErrorText(errno);
        return document;
    }
    struct stat opened;
    if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        close(fd);
        document.reason = QStringLiteral("not a regular file");
        return document;
    }
    document.fd = fd;
    return document;
}
