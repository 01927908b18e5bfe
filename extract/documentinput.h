#pragma once
// A document to read: the descriptor the window handed over, or a member of an archive, an e-book
// or a message, unpacked in memory. Readers that stream take either; the others need it whole.
#include <string>
#include <string_view>

class DocumentInput {
public:
    static DocumentInput descriptor(int fd) { return DocumentInput(fd, {}); }
    // bytes must stay valid while the document is read.
    static DocumentInput memory(std::string_view bytes) { return DocumentInput(-1, bytes); }

    bool inMemory() const { return m_fd < 0; }
    int fd() const { return m_fd; }
    std::string_view bytes() const { return m_bytes; }

    // The first 4 KiB (fewer for a shorter document), by which its format is known.
    std::string firstBytes() const;
    // The whole document: the bytes in memory, or the file read into storage. A file larger than
    // WholeBytes is not read rather than taking the reader's memory.
    std::string_view whole(std::string &storage) const;

    static constexpr size_t WholeBytes = 128u << 20;

private:
    DocumentInput(int fd, std::string_view bytes)
        : m_fd(fd)
        , m_bytes(bytes)
    {
    }

    int m_fd;
    std::string_view m_bytes;
};
