#include "pdf/pdfreader.h"

#include "notreadable.h"
#include "paragraphwriter.h"
#include "pdf/pagetext.h"

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>

#include <climits>
#include <memory>

namespace pdf {

// Poppler reports every oddity of a damaged file on the error output, a write the reader's filter
// refuses; the answer "not readable" already says what matters.
void setUpEngine()
{
    static const bool silenced = [] {
        poppler::set_debug_error_function([](const std::string &, void *) {}, nullptr);
        return true;
    }();
    (void)silenced;
}

void readPdf(std::string_view bytes, TextSink &sink)
{
    setUpEngine();
    if (bytes.size() > size_t(INT_MAX))
        throw NotReadable("too large");
    const std::unique_ptr<poppler::document> document(
        poppler::document::load_from_raw_data(bytes.data(), int(bytes.size())));
    if (!document)
        throw NotReadable("damaged");
    if (document->is_locked())
        throw NotReadable("encrypted");
    const int pages = document->pages();
    if (pages <= 0)
        throw NotReadable("damaged");
    ParagraphWriter out(sink);
    // A page Poppler cannot find is passed over; a long run of them means the page count is a lie.
    int missing = 0;
    for (int i = 0; i < pages && !out.done() && missing < 1000; ++i) {
        const std::unique_ptr<poppler::page> page(document->create_page(i));
        missing = page ? 0 : missing + 1;
        if (!page)
            continue;
        out.beginPlace(PlaceKind::Page, i + 1);
        const poppler::byte_array utf8 = page->text(poppler::rectf(), poppler::page::non_raw_non_physical_layout)
                                             .to_utf8();
        writePageText(std::string_view(utf8.data(), utf8.size()), out);
    }
    out.finish();
    if (!out.sawText())
        throw NotReadable("no text (scanned?)");
}

} // namespace pdf
