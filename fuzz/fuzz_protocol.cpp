// Fuzz target: the messages a reader sends to the window (answers, pieces of recorded text and
// their end, a whole recorded document, and the call its filter refused), decoded as the window decodes them. A reader is not
// trusted: whatever it sends must decode to something sane or be refused, and whatever decodes must
// encode back to the same message. Also the other way: the same bytes typed into the content box
// (words, phrases, OR, "-", accents), whose query must fit one message and reach the reader as it
// was made, and a query message as the reader decodes it; either matcher then reads the bytes as a
// document's text.
#include "fuzzsupport.h"
#include "contentcore/contentquery.h"
#include "contentcore/protocol.h"
#include "contentcore/wordmatcher.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Reads the bytes as a document of two places, its lines paragraphs.
void matchAsDocument(WordMatcher &matcher, std::string_view bytes)
{
    matcher.reset();
    for (int place = 1; place <= 2 && !matcher.done(); ++place) {
        matcher.beginPlace(PlaceKind::Page, place, {});
        std::string_view rest = bytes;
        while (!rest.empty() && !matcher.done()) {
            const size_t end = rest.find('\n');
            matcher.text(rest.substr(0, end));
            matcher.endParagraph();
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        }
    }
    matcher.finish();
    FUZZ_CHECK(matcher.hits() >= 0 && matcher.hits() <= 2);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace extractprotocol;
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);

    Answer answer;
    if (decodeAnswer(bytes, answer)) {
        // A count is never negative; only a hit may leave it to follow.
        FUZZ_CHECK(answer.hits >= 0 || (answer.hits == HitsPending && answer.status == Status::Hit));
        if (answer.placeName.size() <= 1024 && answer.text.size() <= 4096)
            FUZZ_CHECK(encodeAnswer(answer) == bytes);
    }
    uint64_t id = 0;
    std::string piece;
    if (decodeText(bytes, id, piece))
        FUZZ_CHECK(encodeText(id, piece) == bytes);
    bool whole = false;
    if (decodeTextEnd(bytes, id, whole))
        FUZZ_CHECK(encodeTextEnd(id, whole) == bytes);
    uint32_t call = 0;
    std::string name;
    if (decodeRefused(bytes, call, name) && name.size() <= 55 && name.find('\0') == std::string::npos) {
        char message[64];
        FUZZ_CHECK(std::string_view(message, writeRefused(message, call, name.c_str())) == bytes);
    }
    CachedDocument document;
    if (decodeCachedDocument(bytes, document)) {
        FUZZ_CHECK(document.places.size() <= size / 16);
        for (const CachedPlace &place : document.places)
            FUZZ_CHECK(place.kind >= -1 && place.kind <= 2);
        FUZZ_CHECK(encodeCachedDocument(document) == bytes);
    }

    std::vector<std::string> terms;
    bool record = false;
    if (decodeQuery(bytes, terms, record)) {
        WordMatcher reader(terms);
        matchAsDocument(reader, bytes);
    }
    const ContentQuery query = parseContentQuery(bytes, size % 2 == 1);
    FUZZ_CHECK(!query.onlyExclusions || query.terms.empty());
    const std::string message = encodeQuery(query.terms, true);
    FUZZ_CHECK(message.size() <= MaxMessage);
    FUZZ_CHECK(decodeQuery(message, terms, record) && terms == query.terms && record);
    WordMatcher window(query.terms);
    matchAsDocument(window, bytes);
    return 0;
}
