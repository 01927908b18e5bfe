#pragma once
// UTF-8, written and read by one hand for the whole program: the readers write it, the matcher and
// the query read it, the web service checks its forms with it.
//
// A sequence is well-formed as Unicode defines it: no overlong forms, no surrogates, nothing past
// U+10FFFF.
#include <string>
#include <string_view>

// Appends c; a surrogate or a value past U+10FFFF is written as U+FFFD.
void appendUtf8(std::string &out, char32_t c);

// Reads the sequence starting at s[i] into c and moves i past it. A malformed or cut sequence gives
// false and moves i by one byte, so a caller can go on from the next byte.
bool readUtf8(std::string_view s, size_t &i, char32_t &c);

// The code point starting at s[i], U+FFFD for a malformed sequence (one per byte); i moves past it.
inline char32_t decodeUtf8(std::string_view s, size_t &i)
{
    char32_t c;
    return readUtf8(s, i, c) ? c : char32_t(0xFFFD);
}

// Whether every sequence is well-formed. With cutEndAllowed, a sequence cut short by the end of s
// counts as well-formed (s is the first piece of a longer text).
bool isValidUtf8(std::string_view s, bool cutEndAllowed = false);

// Whether s[at] starts a code point (is not a continuation byte).
inline bool startsCodePoint(std::string_view s, size_t at)
{
    return (static_cast<unsigned char>(s[at]) & 0xC0) != 0x80;
}
