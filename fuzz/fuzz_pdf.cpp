// Fuzz target: the PDF reader (MuPDF, our reading order and page text shaping) on any bytes. Every
// input must end in text, NotReadable or out of memory (which the reader answers as "too large"),
// without a fault, a leak or a hang. MuPDF itself comes built by Debian, without the fuzzer's
// coverage marks: the search is guided by our code's reactions only.
#include "notreadable.h"
#include "pdf/pdfreader.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <string_view>

namespace {

class Sink : public TextSink {
public:
    void beginPlace(PlaceKind, int, std::string_view) override { }
    void text(std::string_view utf8) override { m_bytes += utf8.size(); }
    void endParagraph() override { }
    bool done() const override { return false; }

private:
    size_t m_bytes = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Sink sink;
    try {
        pdf::readPdf(std::string_view(reinterpret_cast<const char *>(data), size), sink);
    } catch (const NotReadable &) {
    } catch (const std::bad_alloc &) {
    }
    return 0;
}
