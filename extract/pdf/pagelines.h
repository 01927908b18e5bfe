#pragma once
// A page's text from MuPDF's structured text, as writePageText takes it: each line ended, a blank
// line after each block. MuPDF gives the characters of a line in the order they are drawn, left to
// right; right-to-left script (Hebrew, Arabic) is put into reading order here, and its words get
// the blanks the page shows as gaps, which MuPDF does not find between glyphs placed one by one.
// An accent drawn as a glyph of its own on a letter (as TeX's older fonts do) becomes that letter's
// combining mark, so that the word is not cut in two.
#include <mupdf/fitz.h>

#include <string>

namespace pdf {

std::u32string linesOf(const fz_stext_page &text);

// A line drawn left to right, in reading order: each run of right-to-left letters (with the blanks,
// marks and punctuation between them) reversed, numbers inside it kept left to right. Left-to-right
// text around and between such runs stays where it is.
std::u32string readingOrder(std::u32string_view drawn);

} // namespace pdf
