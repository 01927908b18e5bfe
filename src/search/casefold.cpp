/*
 * Folds text for matching that ignores letter case, writing the result as UTF-8. ASCII units are
 * lower-cased on the spot. Any other code point is first looked up by binary search in a table of
 * multi-character foldings. If it is not in the table, QChar's one-to-one folding is used and the
 * result is encoded by hand. The table must be sorted by character, and a compile-time check
 * enforces this.
 */
#include "search/casefold.h"

#include <QChar>

#include <algorithm>
#include <iterator>

namespace {

struct FullFolding {
    char32_t character;
    const char *folded; // UTF-8
};

constexpr FullFolding FullFoldings[] = {
#include "search/fullcasefold_table.inc"
};

// lower_bound in fullFolding depends on this ascending order, so a table out of order stops the
// build instead of silently missing entries.
static_assert(std::is_sorted(std::begin(FullFoldings), std::end(FullFoldings),
                             [](const FullFolding &a, const FullFolding &b) { return a.character < b.character; }));

const char *fullFolding(char32_t c)
{
    const auto it = std::lower_bound(std::begin(FullFoldings), std::end(FullFoldings), c,
                                     [](const FullFolding &f, char32_t value) { return f.character < value; });
    // nullptr means c has no multi-character folding and the caller falls back to the simple
    // folding.
    return it != std::end(FullFoldings) && it->character == c ? it->folded : nullptr;
}

// Picks the byte count by range: one byte below 0x80, two below 0x800, three below 0x10000,
// otherwise four. For example, U+00E9 gives 0xC3 (0xC0|3) and 0xA9 (0x80|0x29).
void appendUtf8(char32_t c, std::string &out)
{
    if (c < 0x80) {
        out.push_back(char(c));
    } else if (c < 0x800) {
        out.push_back(char(0xC0 | (c >> 6)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(char(0xE0 | (c >> 12)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (c >> 18)));
        out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    }
}

// The code point starting at text[i]; i moves past it.
char32_t nextCodePoint(QStringView text, qsizetype &i)
{
    const char16_t c = text[i++].unicode();
    // A high surrogate followed by a low one is combined into a single code point above U+FFFF,
    // and i advances past both units.
    if (QChar::isHighSurrogate(c) && i < text.size() && QChar::isLowSurrogate(text[i].unicode()))
        return QChar::surrogateToUcs4(c, text[i++].unicode());
    // A lone low surrogate, or a high surrogate at the end or before a non-low unit, becomes
    // U+FFFD, so no surrogate ever reaches appendUtf8.
    if (QChar::isSurrogate(c))
        return QChar::ReplacementCharacter;
    return c;
}

} // namespace

void appendCaseFoldedUtf8(QStringView text, std::string &out)
{
    for (qsizetype i = 0; i < text.size();) {
        const char16_t unit = text[i].unicode();
        // Most names are mostly ASCII: those letters fold on the spot.
        if (unit < 0x80) {
            out.push_back(unit >= 'A' && unit <= 'Z' ? char(unit + ('a' - 'A')) : char(unit));
            ++i;
            continue;
        }
        const char32_t c = nextCodePoint(text, i);
        // Table entries are already UTF-8 and are appended as they are; every other code point
        // folds to exactly one code point.
        if (const char *full = fullFolding(c))
            out.append(full);
        else
            appendUtf8(QChar::toCaseFolded(c), out);
    }
}

void appendCaseFoldedAscii(QByteArrayView ascii, std::string &out)
{
    for (const char c : ascii)
        out.push_back(c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c);
}

std::string caseFoldedUtf8(QStringView text)
{
    std::string out;
    // One byte per UTF-16 unit is exact for all-ASCII text; longer output simply grows the string.
    out.reserve(size_t(text.size()));
    appendCaseFoldedUtf8(text, out);
    return out;
}
