#include "bytestream.h"

#include "notreadable.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <utility>

std::string_view ByteStream::nextPiece()
{
    if (m_inMemory)
        return std::exchange(m_memory, std::string_view());
    for (;;) {
        const ssize_t n = pread(m_fd, m_buffer, sizeof m_buffer, m_offset);
        if (n >= 0) {
            m_offset += n;
            return std::string_view(m_buffer, size_t(n));
        }
        if (errno != EINTR)
            throw ReadFailure(std::string("cannot be read: ") + std::strerror(errno));
    }
}
