#pragma once
// Text of a PDF document through MuPDF, each page a place, its blocks in the order the page draws
// them (right-to-left script put into reading order). MuPDF is under the AGPL: this reader links
// into the reader program only, never the window.
#include "contentcore/textsink.h"

#include <string_view>

namespace pdf {

// Sets the engine up before the filter goes on: the process's one MuPDF context, with a capped
// store and its diagnostics sent to quiet handlers (made on the first document otherwise).
void setUpEngine();

// bytes must stay valid while reading. Throws NotReadable: "encrypted" for a document that needs a
// password to open (one protected only against changes is read), "no text (scanned?)" for pages
// without a text layer, "damaged" for what MuPDF cannot open; std::bad_alloc when memory runs out.
// A page begun once the sink is done is not read.
void readPdf(std::string_view bytes, TextSink &sink);

} // namespace pdf
