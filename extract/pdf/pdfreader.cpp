#include "pdf/pdfreader.h"

#include "notreadable.h"
#include "paragraphwriter.h"
#include "pdf/mupdfcalls.h"
#include "pdf/pagelines.h"
#include "pdf/pagetext.h"

#include <memory>
#include <new>
#include <string>

namespace pdf {

namespace {

using mupdf::Failure;

// A page MuPDF cannot find is passed over; a long run of them means the page count is a lie.
constexpr int MissingPagesLimit = 1000;

fz_context *engine()
{
    fz_context *ctx = mupdf::context();
    if (!ctx)
        throw std::bad_alloc();
    return ctx;
}

// Drops what MuPDF made when the reading leaves, however it leaves (dropping never throws).
struct DocumentDrop {
    fz_context *ctx;
    void operator()(pdf_document *document) const { fz_drop_document(ctx, &document->super); }
};
struct PageDrop {
    fz_context *ctx;
    void operator()(fz_page *page) const { fz_drop_page(ctx, page); }
};
struct TextDrop {
    fz_context *ctx;
    void operator()(fz_stext_page *text) const { fz_drop_stext_page(ctx, text); }
};
using Document = std::unique_ptr<pdf_document, DocumentDrop>;
using Page = std::unique_ptr<fz_page, PageDrop>;
using Text = std::unique_ptr<fz_stext_page, TextDrop>;

// What the engine could not do with the file as a whole.
void throwIfFailed(Failure failure)
{
    if (failure == Failure::Memory)
        throw std::bad_alloc();
    if (failure == Failure::Other)
        throw NotReadable("damaged");
}

Document open(fz_context *ctx, std::string_view bytes)
{
    pdf_document *document = nullptr;
    throwIfFailed(mupdf::openDocument(ctx, bytes.data(), bytes.size(), &document));
    Document opened(document, DocumentDrop{ctx});
    bool locked = false;
    throwIfFailed(mupdf::needsPassword(ctx, document, &locked));
    if (locked)
        throw NotReadable("encrypted");
    return opened;
}

int pageCount(fz_context *ctx, pdf_document *document)
{
    int pages = 0;
    throwIfFailed(mupdf::countPages(ctx, document, &pages));
    if (pages <= 0)
        throw NotReadable("damaged");
    return pages;
}

// Null for a page that cannot be had: a broken page costs its own text only. Out of memory is the
// document's end.
Page loadPage(fz_context *ctx, pdf_document *document, int index)
{
    fz_page *page = nullptr;
    const Failure failure = mupdf::loadPage(ctx, document, index, &page);
    if (failure == Failure::Memory)
        throw std::bad_alloc();
    return Page(failure == Failure::None ? page : nullptr, PageDrop{ctx});
}

Text pageText(fz_context *ctx, fz_page *page)
{
    fz_stext_page *text = nullptr;
    const Failure failure = mupdf::pageText(ctx, page, &text);
    if (failure == Failure::Memory)
        throw std::bad_alloc();
    return Text(failure == Failure::None ? text : nullptr, TextDrop{ctx});
}

} // namespace

// The context is made before the reader's filter goes on, and kept for the life of the process.
void setUpEngine()
{
    (void)mupdf::context();
}

void readPdf(std::string_view bytes, TextSink &sink)
{
    fz_context *ctx = engine();
    const Document document = open(ctx, bytes);
    const int pages = pageCount(ctx, document.get());
    ParagraphWriter out(sink);
    int missing = 0;
    for (int i = 0; i < pages && !out.done() && missing < MissingPagesLimit; ++i) {
        const Page page = loadPage(ctx, document.get(), i);
        missing = page ? 0 : missing + 1;
        if (!page)
            continue;
        out.beginPlace(PlaceKind::Page, i + 1);
        // Beginning a page may settle the answer: its text is then not worth making.
        if (out.done())
            break;
        if (const Text text = pageText(ctx, page.get()))
            writePageText(linesOf(*text), out);
    }
    out.finish();
    if (!out.sawText())
        throw NotReadable("no text (scanned?)");
}

} // namespace pdf
