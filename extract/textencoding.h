#pragma once
// Text encodings of the binary formats, turned into UTF-8: UTF-16LE and the 8-bit
// Windows-1252 of "compressed" text. UTF-8 itself is written by contentcore/utf8.h.
#include "contentcore/utf8.h"

#include <cstdint>
#include <string>

char32_t fromWindows1252(uint8_t byte);

// Joins UTF-16 code units into code points; a lone low surrogate becomes U+FFFD, a lone high one
// is dropped.
class Utf16Decoder {
public:
    // Returns true and sets c when a code point is complete.
    bool put(uint16_t unit, char32_t &c);

private:
    uint16_t m_high = 0;
};
