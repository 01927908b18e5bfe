#pragma once
// Text of a PDF document through Poppler, each page a place, in the reading order Poppler finds.
// Poppler is under the GPL: this reader links into the reader program only, never the window.
#include "contentcore/textsink.h"

#include <string_view>

namespace pdf {

// Sets the engine up before the filter goes on: its diagnostics go to a quiet handler (done again
// on the first document otherwise).
void setUpEngine();

// bytes must stay valid while reading. Throws NotReadable: "encrypted" for a document that needs a
// password to open (one protected only against changes is read), "no text (scanned?)" for pages
// without a text layer, "damaged" for what Poppler cannot open.
void readPdf(std::string_view bytes, TextSink &sink);

} // namespace pdf
