#pragma once
// The MuPDF calls of the PDF reader. MuPDF reports errors by longjmp, which must never cross a C++
// frame that has something to destroy: each call below runs in a small C-style function of its own
// that catches the error in that frame and answers with what went wrong, for the caller to turn
// into our exceptions. Nothing with a destructor is alive in those functions.
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cstddef>

namespace pdf::mupdf {

enum class Failure {
    None,
    Memory, // an allocation failed: the reader's memory cap
    Other,  // anything else MuPDF could not do with the file
};

// The process's one context, made before the filter goes on: its store is capped, so that cached
// fonts and images leave room for the document, and its diagnostics go to quiet handlers (a
// write to the error output ends a reader under its filter). Null when it could not be made.
fz_context *context();

// bytes must stay valid until the document is dropped.
Failure openDocument(fz_context *ctx, const char *bytes, size_t size, pdf_document **document);
// Whether opening needs a password (the empty one, which documents protected only against changes
// have, is tried).
Failure needsPassword(fz_context *ctx, pdf_document *document, bool *needed);
Failure countPages(fz_context *ctx, pdf_document *document, int *pages);
Failure loadPage(fz_context *ctx, pdf_document *document, int index, fz_page **page);
// The page's text as blocks of lines, in the order the page draws them; ligatures are spelled out
// and every kind of blank becomes a space. Text outside the page's box is left out (it is not seen).
Failure pageText(fz_context *ctx, fz_page *page, fz_stext_page **text);

} // namespace pdf::mupdf
