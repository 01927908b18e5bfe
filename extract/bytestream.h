#pragma once
// A document's bytes read from its descriptor in large pieces, for the readers that scan bytes
// (RTF, plain text, HTML). Reads by offset, so the descriptor's own position never matters. A
// document unpacked from an archive or a message is read from memory instead, as one piece.
#include <cstddef>
#include <string_view>
#include <sys/types.h>

class ByteStream {
public:
    explicit ByteStream(int fd)
        : m_fd(fd)
    {
    }
    // bytes must stay valid while the stream is read.
    explicit ByteStream(std::string_view bytes)
        : m_memory(bytes)
        , m_inMemory(true)
    {
    }
    // The next piece, empty at the end. Throws NotReadable when reading fails.
    std::string_view nextPiece();
    // One byte, or -1 at the end.
    int next()
    {
        if (m_at == m_piece.size()) {
            m_piece = nextPiece();
            m_at = 0;
            if (m_piece.empty())
                return -1;
        }
        return static_cast<unsigned char>(m_piece[m_at++]);
    }
    // Gives back the byte just read by next().
    void unget()
    {
        if (m_at > 0)
            --m_at;
    }

private:
    int m_fd = -1;
    std::string_view m_memory;
    bool m_inMemory = false;
    off_t m_offset = 0;
    char m_buffer[64 * 1024];
    std::string_view m_piece;
    size_t m_at = 0;
};
