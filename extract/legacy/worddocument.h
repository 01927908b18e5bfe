#pragma once
// Text of a Word 97-2003 document (.doc, .dot): main text, footnotes, headers and footers,
// comments, endnotes and text boxes, in that order, through the document's piece table.
#include "legacy/compoundfile.h"
#include "contentcore/textsink.h"

namespace legacy {

// Throws NotReadable for encrypted, fast-saved, older (Word 95 and before) and damaged files.
void readWordDocument(const CompoundFile &file, TextSink &sink);

} // namespace legacy
