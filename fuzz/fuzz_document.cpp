// Fuzz target: one document of any kind through the reader program's own path — format by the
// first bytes, then its reader (Office Open XML, OpenDocument, RTF, text, PDF, 97-2003) and the word
// matcher. Every input must end as an answer, "not readable" or "unrecognised", without a fault.
#include "readdocument.h"
#include "contentcore/wordmatcher.h"

#include <cstddef>
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The reader gets an open descriptor, as from the window: a file in memory, written whole.
    const int fd = memfd_create("document", MFD_CLOEXEC);
    if (fd < 0)
        return 0;
    size_t written = 0;
    while (written < size) {
        const ssize_t n = write(fd, data + written, size - written);
        if (n <= 0)
            break;
        written += size_t(n);
    }
    WordMatcher matcher({"needle", "two words"});
    (void)readDocument(fd, matcher);
    close(fd);
    return 0;
}
