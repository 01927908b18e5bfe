/*
 * Folds code points into UTF-8 with full case folding, taking ASCII letters on the spot and
 * everything else through a two-level lookup: the high bits of a code point pick a block, the low
 * bits an entry in it, and a nonzero entry is an offset into a pool that holds a length byte
 * followed by the folded UTF-8 bytes. An entry of 0 means the code point folds to itself. The
 * UTF-16 entry points decode surrogate pairs first and fold what they give.
 */
#include "contentcore/casefold.h"

#include "contentcore/utf8.h"

#include <cstdint>

namespace {

#include "contentcore/casefold_table.inc"

// The code point starting at text[i]; i moves past it.
char32_t nextCodePoint(std::u16string_view text, size_t &i)
{
    const char16_t c = text[i++];
    const bool high = c >= 0xD800 && c < 0xDC00;
    // A high surrogate followed by a low one joins into one code point: 0xD83D, 0xDE00 gives
    // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    if (high && i < text.size() && text[i] >= 0xDC00 && text[i] < 0xE000)
        return 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(text[i++]) - 0xDC00);
    // A surrogate left here is unpaired (a high one without its low, or a low one alone); i has
    // already moved past that single unit.
    if (c >= 0xD800 && c < 0xE000)
        return 0xFFFD;
    return c;
}

} // namespace

void appendCaseFolded(char32_t c, std::string &out)
{
    if (c < 0x80) {
        out.push_back(c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : char(c));
        return;
    }
    // Code points beyond U+10FFFF would index past the block table, so they take entry 0 and are
    // appended unchanged.
    const uint16_t at = c > 0x10FFFF ? 0 : FoldEntries[FoldBlockOf[c >> FoldBlockBits]][c & ((1 << FoldBlockBits) - 1)];
    if (at == 0) {
        appendUtf8(out, c);
        return;
    }
    // The pool byte at the offset is the count of folded bytes, which follow it.
    out.append(reinterpret_cast<const char *>(FoldPool + at + 1), FoldPool[at]);
}

void appendCaseFoldedUtf16(std::u16string_view text, std::string &out)
{
    for (size_t i = 0; i < text.size();) {
        const char16_t unit = text[i];
        // Most names are mostly ASCII: those letters fold on the spot.
        if (unit < 0x80) {
            out.push_back(unit >= 'A' && unit <= 'Z' ? char(unit + ('a' - 'A')) : char(unit));
            ++i;
            continue;
        }
        appendCaseFolded(nextCodePoint(text, i), out);
    }
}

void appendCaseFoldedAscii(std::string_view ascii, std::string &out)
{
    for (const char c : ascii)
        out.push_back(c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c);
}

std::string caseFoldedUtf16(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    appendCaseFoldedUtf16(text, out);
    return out;
}
