/*
 * Each MuPDF call runs inside fz_try, so its error never leaves as a longjmp. Every wrapper writes
 * its result through its out pointer only on success, and otherwise leaves that pointer untouched
 * and answers Memory or Other. All of them take the one context from context().
 */
#include "pdf/mupdfcalls.h"

namespace pdf::mupdf {

namespace {

// Fonts and images MuPDF keeps for reuse between pages: enough for a manual's fonts, small beside
// the reader's memory cap.
constexpr size_t StoreBytes = 32u << 20;

// Discards every message MuPDF would report.
void quiet(void *, const char *)
{
}

Failure failureOf(fz_context *ctx)
{
    // Only an allocation failure is told apart. Every other error code becomes Other.
    return fz_caught(ctx) == FZ_ERROR_MEMORY ? Failure::Memory : Failure::Other;
}

fz_context *makeContext()
{
    fz_context *ctx = fz_new_context(nullptr, nullptr, StoreBytes);
    if (ctx) {
        fz_set_error_callback(ctx, quiet, nullptr);
        fz_set_warning_callback(ctx, quiet, nullptr);
    }
    return ctx;
}

} // namespace

fz_context *context()
{
    // The static is made once, on the first call. A null result is kept as well and never tried
    // again.
    static fz_context *const ctx = makeContext();
    return ctx;
}

Failure openDocument(fz_context *ctx, const char *bytes, size_t size, pdf_document **document)
{
    fz_stream *stream = nullptr;
    pdf_document *opened = nullptr;
    // fz_var keeps these variables valid after the longjmp that fz_catch lands from.
    fz_var(stream);
    fz_var(opened);
    fz_try(ctx)
    {
        stream = fz_open_memory(ctx, reinterpret_cast<const unsigned char *>(bytes), size);
        opened = pdf_open_document_with_stream(ctx, stream);
    }
    fz_always(ctx)
    {
        // This runs on success and on failure alike.
        fz_drop_stream(ctx, stream); // the document keeps its own reference
    }
    fz_catch(ctx)
    {
        return failureOf(ctx);
    }
    *document = opened;
    return Failure::None;
}

Failure needsPassword(fz_context *ctx, pdf_document *document, bool *needed)
{
    int result = 0;
    fz_var(result);
    fz_try(ctx)
    {
        result = pdf_needs_password(ctx, document);
    }
    fz_catch(ctx)
    {
        return failureOf(ctx);
    }
    *needed = result != 0;
    return Failure::None;
}

Failure countPages(fz_context *ctx, pdf_document *document, int *pages)
{
    int count = 0;
    fz_var(count);
    fz_try(ctx)
    {
        count = pdf_count_pages(ctx, document);
    }
    fz_catch(ctx)
    {
        return failureOf(ctx);
    }
    *pages = count;
    return Failure::None;
}

Failure loadPage(fz_context *ctx, pdf_document *document, int index, fz_page **page)
{
    fz_page *loaded = nullptr;
    fz_var(loaded);
    fz_try(ctx)
    {
        // super is the generic fz_document that the pdf_document extends.
        loaded = fz_load_page(ctx, &document->super, index);
    }
    fz_catch(ctx)
    {
        return failureOf(ctx);
    }
    *page = loaded;
    return Failure::None;
}

Failure pageText(fz_context *ctx, fz_page *page, fz_stext_page **text)
{
    fz_stext_options options{};
    // With this flag, characters outside the page's media box are left out.
    options.flags = FZ_STEXT_MEDIABOX_CLIP;
    fz_stext_page *made = nullptr;
    fz_device *device = nullptr;
    fz_var(made);
    fz_var(device);
    fz_try(ctx)
    {
        made = fz_new_stext_page(ctx, fz_bound_page(ctx, page));
        device = fz_new_stext_device(ctx, made, &options);
        fz_run_page(ctx, page, device, fz_identity, nullptr);
        fz_close_device(ctx, device);
    }
    fz_always(ctx)
    {
        fz_drop_device(ctx, device);
    }
    fz_catch(ctx)
    {
        // A text page made before the device or the run failed is dropped here, because the caller
        // gets nothing. The device itself was already dropped in fz_always.
        fz_drop_stext_page(ctx, made);
        return failureOf(ctx);
    }
    *text = made;
    return Failure::None;
}

} // namespace pdf::mupdf
