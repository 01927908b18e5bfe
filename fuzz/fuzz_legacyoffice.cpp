// Fuzz target: the 97-2003 Office readers (compound file, Word, Excel, PowerPoint) on any bytes.
// Every input must end in text, "not a document of ours" or NotReadable, without a fault.
#include "legacy/legacyoffice.h"
#include "notreadable.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

// Takes the text as the pool's sink would; the first input byte decides after how many pieces
// it is satisfied, so the readers' early stops are fuzzed too.
class Sink : public TextSink {
public:
    explicit Sink(size_t patience)
        : m_patience(patience)
    {
    }
    void beginPlace(PlaceKind, int, std::string_view name) override { m_bytes += name.size(); }
    void text(std::string_view utf8) override
    {
        m_bytes += utf8.size();
        ++m_pieces;
    }
    void endParagraph() override { ++m_pieces; }
    bool done() const override { return m_patience != 0 && m_pieces >= m_patience; }

private:
    size_t m_patience;
    size_t m_pieces = 0;
    size_t m_bytes = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Sink sink(size > 600 ? data[size - 1] % 8 : 0);
    try {
        legacy::readLegacyOffice(std::string_view(reinterpret_cast<const char *>(data), size), sink);
    } catch (const NotReadable &) {
    }
    return 0;
}
