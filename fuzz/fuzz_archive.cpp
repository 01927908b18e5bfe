// Fuzz target: an archive (tar, packed or not, 7z, zip) through the archive reader, every member
// read by its format within the limits of the whole file. Every input must end as an answer.
#include "archive/archivereader.h"
#include "contentcore/wordmatcher.h"
#include "documentinput.h"
#include "nesting.h"
#include "notreadable.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    WordMatcher matcher({"needle", "two words"});
    NestingBudget budget;
    try {
        archives::readArchive(DocumentInput::memory(std::string_view(reinterpret_cast<const char *>(data), size)),
                              matcher, budget);
    } catch (const NotReadable &) {
    } catch (const Unrecognised &) {
    }
    matcher.finish();
    return 0;
}
