#pragma once
// Full Unicode case folding into UTF-8, the one folding of this program: the name filter folds names
// with it, and the content matcher folds queries and documents with it, in the window and in the
// reader program alike, so that the two never disagree.
//
// Full folding (CaseFolding.txt's C and F entries) maps "ß" to "ss" and "ﬁ" to "fi", which a
// one-character folding cannot; the table is generated from the Unicode data (scripts/casefold.py).
// Canonical equivalence (a precomposed "é" against "e" and a combining accent) is not applied.
#include <string>
#include <string_view>

// Appends the folding of one code point.
void appendCaseFolded(char32_t c, std::string &out);
// Appends the folding of UTF-16 text; lone surrogates become U+FFFD.
void appendCaseFoldedUtf16(std::u16string_view text, std::string &out);
// Appends ASCII bytes with A-Z folded; other bytes are copied as they are.
void appendCaseFoldedAscii(std::string_view ascii, std::string &out);
std::string caseFoldedUtf16(std::u16string_view text);
