#pragma once
// Shapes the text of a page into paragraphs for the sink. The page comes as lines, each ended by a
// line break, and a blank line between paragraphs; a line break inside a paragraph is a blank. A
// word hyphenated at a line end is joined when the next line goes on in lower case
// ("transmog-" + "rification"), and typographic ligatures (U+FB00..U+FB06) become their letters,
// so both match what a user types.
#include "paragraphwriter.h"

#include <string_view>

namespace pdf {

void writePageText(std::u32string_view text, ParagraphWriter &out);
// The same from UTF-8 (a malformed byte is U+FFFD).
void writePageText(std::string_view utf8, ParagraphWriter &out);

} // namespace pdf
