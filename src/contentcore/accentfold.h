#pragma once
// The folding content search compares with, in the window and in the reader program alike:
// canonical decomposition, full case folding (casefold.h), decomposition again, and then, for words
// typed without accents, the accents dropped. A precomposed "ü" and "u" followed by a combining
// diaeresis (as PDFs often write it) thus fold to the same bytes; "Müller" with accents dropped is
// "muller".
//
// The accents dropped are the combining diacritical marks (U+0300–U+036F and their supplements).
// Letters that are not a base letter plus such a mark stay themselves: "ø", "ł", "æ", "đ" do not
// become "o", "l", "ae", "d"; and marks of other scripts that are part of a letter (the kana voicing
// marks, Indic vowel signs) are kept. The accents are dropped after the case folding, so the Greek
// iota subscript, which folds to a letter iota, stays.
//
// The Unicode data come from ICU: its normaliser decomposes, one table built from it once per
// process holds the result for every code point that changes.
#include <cstdint>
#include <string>
#include <string_view>

enum class Accents : uint8_t { Kept, Dropped };

// Appends the folding of one code point (any: ASCII is folded too).
void appendMatchFolded(char32_t c, Accents accents, std::string &out);
// Puts the marks of out from `from` on into canonical order among the marks before them, as
// decomposition does within a string: "e" + U+0302 + U+0323 becomes "e" + U+0323 + U+0302.
void orderMarks(std::string &out, size_t from);
// An accent that Accents::Dropped leaves out.
bool isDroppedAccent(char32_t c);
// Whether text folded with accents kept holds one of the accents that folding without drops.
bool holdsAccent(std::string_view folded);
// The code point that base and mark compose to canonically, or 0 when they do not: a term ending in
// base is not found where mark follows in the text ("cafe" typed exactly is not in "café").
char32_t composedPair(char32_t base, char32_t mark);
// The last letter of folded text with its marks composed (NFC), or 0 when they do not compose to one
// code point.
char32_t lastLetterComposed(std::string_view folded);
// Whether c is a combining mark (a canonical combining class other than 0).
bool isCombiningMark(char32_t c);
// Builds the table and loads ICU's data: the reader program calls it before its system call filter
// is in place. Any folding does the same on first use.
void prepareMatchFolding();
