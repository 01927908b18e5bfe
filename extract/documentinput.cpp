#include "documentinput.h"

#include "notreadable.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

// Reads up to size bytes at offset, as many as there are.
size_t readAt(int fd, char *into, size_t size, off_t offset)
{
    for (;;) {
        const ssize_t n = pread(fd, into, size, offset);
        if (n >= 0)
            return size_t(n);
        if (errno != EINTR)
            throw ReadFailure(std::string("cannot be read: ") + std::strerror(errno));
    }
}

} // namespace

std::string DocumentInput::firstBytes() const
{
    if (inMemory())
        return std::string(m_bytes.substr(0, 4096));
    std::string bytes(4096, '\0');
    bytes.resize(readAt(m_fd, bytes.data(), bytes.size(), 0));
    return bytes;
}

std::string_view DocumentInput::whole(std::string &storage) const
{
    if (inMemory())
        return m_bytes;
    storage.clear();
    char buffer[65536];
    for (;;) {
        const size_t n = readAt(m_fd, buffer, sizeof buffer, off_t(storage.size()));
        if (n == 0)
            return storage;
        if (storage.size() + n > WholeBytes)
            throw NotReadable("too large");
        storage.append(buffer, n);
    }
}
