// Fuzz target: the messages a reader sends to the window (answers, pieces of recorded text and
// their end, a whole recorded document, and the call its filter refused), decoded as the window decodes them. A reader is not
// trusted: whatever it sends must decode to something sane or be refused, and whatever decodes must
// encode back to the same message.
#include "fuzzsupport.h"
#include "contentcore/protocol.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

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
    return 0;
}
