// Fuzz target: a web page through the HTML reader (libxml2's HTML parser, the character set
// chosen from the page) into the word matcher. Every input must end without a fault.
#include "bytestream.h"
#include "contentcore/wordmatcher.h"
#include "html/htmlreader.h"
#include "notreadable.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool setUp = (html::setUpParser(), true);
    (void)setUp;
    WordMatcher matcher({"needle", "two words"});
    ByteStream bytes{std::string_view(reinterpret_cast<const char *>(data), size)};
    try {
        html::readHtml(bytes, matcher);
    } catch (const NotReadable &) {
    }
    matcher.finish();
    return 0;
}
