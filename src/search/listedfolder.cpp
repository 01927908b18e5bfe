/*
 * Opens the subfolder without following a link, takes its status, then lists every entry into one
 * packed name buffer; a failed open or status records its errno and leaves entries empty.
 */
#include "search/listedfolder.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

ListedFolder::~ListedFolder()
{
    if (fd >= 0)
        ::close(fd);
}

void ListedFolder::read(int parentFd, const char *name, FolderListing &listing)
{
    fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        openError = errno;
        return;
    }
    if (::fstat(fd, &st) != 0) {
        statError = errno;
        return;
    }
    listing.start(fd);
    const char *entry = nullptr;
    unsigned char type = 0;
    while (listing.next(entry, type)) {
        // The offset is taken before the append, so it points at this name's first byte.
        entries.emplace_back(names.size(), type);
        names.append(entry).push_back('\0');
    }
}
