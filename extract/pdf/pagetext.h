#pragma once
// Shapes the text Poppler gives for a page into paragraphs for the sink. Poppler ends every line;
// a line break inside a paragraph is a blank, a blank line ends the paragraph. A word hyphenated at
// a line end is joined when the next line goes on in lower case ("transmog-" + "rification"), and
// typographic ligatures (U+FB00..U+FB06) become their letters, so both match what a user types.
#include "paragraphwriter.h"

#include <string_view>

namespace pdf {

void writePageText(std::string_view utf8, ParagraphWriter &out);

} // namespace pdf
