#pragma once
// A folder's entries read straight from the kernel in large blocks: one call returns hundreds of
// entries, and reading a folder allocates nothing once the buffer exists (a directory stream would
// allocate its own buffer for every folder and fetch a smaller block per call).
#include <cstddef>
#include <memory>

class FolderListing {
public:
    explicit FolderListing(std::size_t bufferBytes);

    // Starts reading the folder open as fd (not taken over) from where its offset stands.
    void start(int fd);
    // The next entry other than "." and ".."; false at the end of the folder or when it can no longer
    // be read (it was removed meanwhile, or the file system refuses). `name` stays valid until the
    // next call.
    bool next(const char *&name, unsigned char &type);

private:
    bool refill();

    std::size_t m_capacity;
    std::unique_ptr<char[]> m_buffer;
    int m_fd = -1;
    std::size_t m_filled = 0;
    std::size_t m_pos = 0;
};
