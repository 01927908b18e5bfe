// Fuzz target: an e-book through the EPUB reader (package document, table of contents, chapters
// in spine order) into the word matcher. Every input must end as text read or "not readable".
#include "contentcore/wordmatcher.h"
#include "epub/epubreader.h"
#include "notreadable.h"
#include "zipcontainer.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    WordMatcher matcher({"needle", "two words"});
    try {
        ZipContainer zip(std::string_view(reinterpret_cast<const char *>(data), size));
        if (epub::isEpub(zip))
            epub::readEpub(zip, matcher);
    } catch (const NotReadable &) {
    }
    matcher.finish();
    return 0;
}
