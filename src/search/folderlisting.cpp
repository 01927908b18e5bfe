#include "search/folderlisting.h"

#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
// One record as the kernel writes it: the name follows the fixed part and ends in a zero byte.
struct KernelEntry {
    uint64_t ino;
    int64_t off;
    unsigned short reclen;
    unsigned char type;
    char name[1];
};
} // namespace

FolderListing::FolderListing(std::size_t bufferBytes)
    : m_capacity(bufferBytes)
    , m_buffer(new char[bufferBytes])
{
}

void FolderListing::start(int fd)
{
    m_fd = fd;
    m_filled = 0;
    m_pos = 0;
}

bool FolderListing::refill()
{
    m_pos = 0;
    m_filled = 0;
    if (m_fd < 0)
        return false;
    const long got = ::syscall(SYS_getdents64, m_fd, m_buffer.get(), m_capacity);
    if (got <= 0) {
        m_fd = -1; // the end, or an error: either way nothing more comes from this folder
        return false;
    }
    m_filled = std::size_t(got);
    return true;
}

bool FolderListing::next(const char *&name, unsigned char &type)
{
    for (;;) {
        if (m_pos >= m_filled && !refill())
            return false;
        const auto *entry = reinterpret_cast<const KernelEntry *>(m_buffer.get() + m_pos);
        m_pos += entry->reclen;
        const char *n = entry->name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
            continue;
        name = n;
        type = entry->type;
        return true;
    }
}
