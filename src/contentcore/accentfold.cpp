#include "contentcore/accentfold.h"

#include "contentcore/casefold.h"
#include "contentcore/utf8.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <vector>

namespace {

constexpr int BlockBits = 7;
constexpr char32_t BlockSize = 1 << BlockBits;
constexpr char32_t LastCodePoint = 0x10FFFF;

// For every code point whose folding is not itself: an offset into the pool, where the folding with
// accents kept and the one with accents dropped follow each other, each after its length. Blocks of
// code points that all stay themselves share block 0.
struct FoldTable {
    std::vector<uint16_t> blockOf;
    std::vector<uint32_t> entries;
    std::string pool;

    uint32_t entry(char32_t c) const
    {
        return c > LastCodePoint ? 0 : entries[size_t(blockOf[c >> BlockBits]) * BlockSize + (c & (BlockSize - 1))];
    }
};

const icu::Normalizer2 &decomposer()
{
    UErrorCode error = U_ZERO_ERROR;
    const icu::Normalizer2 *nfd = icu::Normalizer2::getNFDInstance(error);
    if (U_FAILURE(error) || nfd == nullptr)
        abort(); // ICU's data are linked in: this cannot fail short of a broken installation
    return *nfd;
}

std::string utf8Of(const icu::UnicodeString &text)
{
    std::string out;
    text.toUTF8String(out);
    return out;
}

// Canonical decomposition, full case folding, decomposition again: what canonical caseless
// matching compares.
std::string keptFolding(char32_t c, const icu::Normalizer2 &nfd)
{
    icu::UnicodeString decomposed;
    if (!nfd.getDecomposition(UChar32(c), decomposed))
        decomposed = icu::UnicodeString(UChar32(c));
    std::string folded;
    for (int32_t i = 0; i < decomposed.length(); i = decomposed.moveIndex32(i, 1))
        appendCaseFolded(char32_t(decomposed.char32At(i)), folded);
    UErrorCode error = U_ZERO_ERROR;
    const icu::UnicodeString again = nfd.normalize(icu::UnicodeString::fromUTF8(folded), error);
    return U_SUCCESS(error) ? utf8Of(again) : folded;
}

std::string withoutAccents(std::string_view folded)
{
    std::string out;
    for (size_t i = 0; i < folded.size();) {
        const size_t start = i;
        if (!isDroppedAccent(decodeUtf8(folded, i)))
            out.append(folded.substr(start, i - start));
    }
    return out;
}

// Also loads everything else of ICU the matcher uses, so that the first folding (the reader
// program's warm-up) leaves nothing to load under the system call filter.
FoldTable buildTable()
{
    const icu::Normalizer2 &nfd = decomposer();
    UErrorCode error = U_ZERO_ERROR;
    (void)icu::Normalizer2::getNFCInstance(error);
    (void)u_getCombiningClass(0x301);
    FoldTable table;
    table.blockOf.assign((LastCodePoint >> BlockBits) + 1, 0);
    table.entries.assign(BlockSize, 0); // block 0: every code point stays itself
    table.pool.assign(1, '\0');         // offset 0 means "itself"
    std::vector<uint32_t> block(BlockSize);
    std::string itself;
    std::string caseFolded;
    for (char32_t first = 0x80; first <= LastCodePoint; first += BlockSize) {
        // Planes 4 to 13 hold no characters, 15 and 16 are for private use: all stay themselves.
        if ((first >= 0x40000 && first < 0xE0000) || first >= 0xF0000)
            continue;
        bool changes = false;
        for (char32_t c = first; c < first + BlockSize; ++c) {
            block[c - first] = 0;
            if (c < 0x80 || (c >= 0xD800 && c < 0xE000))
                continue;
            itself.clear();
            appendUtf8(itself, c);
            caseFolded.clear();
            appendCaseFolded(c, caseFolded);
            // Most code points neither decompose nor fold: ICU tells them at a glance.
            if (caseFolded == itself && nfd.isInert(UChar32(c)))
                continue;
            const std::string kept = keptFolding(c, nfd);
            const std::string dropped = withoutAccents(kept);
            if (kept == itself && dropped == itself)
                continue;
            block[c - first] = uint32_t(table.pool.size());
            table.pool.push_back(char(kept.size()));
            table.pool += kept;
            table.pool.push_back(char(dropped.size()));
            table.pool += dropped;
            changes = true;
        }
        if (!changes)
            continue;
        table.blockOf[first >> BlockBits] = uint16_t(table.entries.size() / BlockSize);
        table.entries.insert(table.entries.end(), block.begin(), block.end());
    }
    return table;
}

const FoldTable &foldTable()
{
    static const FoldTable table = buildTable();
    return table;
}

} // namespace

void appendMatchFolded(char32_t c, Accents accents, std::string &out)
{
    if (c < 0x80) {
        out.push_back(c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : char(c));
        return;
    }
    const FoldTable &table = foldTable();
    const uint32_t at = table.entry(c);
    if (at == 0) {
        appendUtf8(out, c);
        return;
    }
    const char *kept = table.pool.data() + at;
    const auto keptBytes = static_cast<unsigned char>(kept[0]);
    if (accents == Accents::Kept) {
        out.append(kept + 1, keptBytes);
        return;
    }
    const char *dropped = kept + 1 + keptBytes;
    out.append(dropped + 1, static_cast<unsigned char>(dropped[0]));
}

void orderMarks(std::string &out, size_t from)
{
    for (size_t at = from; at < out.size();) {
        size_t next = at;
        const char32_t mark = decodeUtf8(out, next);
        size_t end = next;
        const uint8_t order = mark < 0x300 ? 0 : u_getCombiningClass(UChar32(mark));
        size_t start = at;
        while (order != 0 && start > 0) {
            size_t before = start - 1;
            while (before > 0 && !startsCodePoint(out, before))
                --before;
            size_t after = before;
            const char32_t previous = decodeUtf8(out, after);
            if (previous < 0x300 || u_getCombiningClass(UChar32(previous)) <= order)
                break;
            std::rotate(out.begin() + ptrdiff_t(before), out.begin() + ptrdiff_t(start), out.begin() + ptrdiff_t(end));
            end = before + (end - start);
            start = before;
        }
        at = next; // the bytes before it are the same ones, in another order
    }
}

bool isDroppedAccent(char32_t c)
{
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF)
           || (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE20 && c <= 0xFE2F);
}

bool holdsAccent(std::string_view folded)
{
    for (size_t i = 0; i < folded.size();) {
        if (static_cast<unsigned char>(folded[i]) < 0x80) {
            ++i;
            continue;
        }
        if (isDroppedAccent(decodeUtf8(folded, i)))
            return true;
    }
    return false;
}

char32_t composedPair(char32_t base, char32_t mark)
{
    const UChar32 composed = decomposer().composePair(UChar32(base), UChar32(mark));
    return composed < 0 ? 0 : char32_t(composed);
}

char32_t lastLetterComposed(std::string_view folded)
{
    const icu::UnicodeString text = icu::UnicodeString::fromUTF8(
        icu::StringPiece(folded.data(), int32_t(folded.size())));
    int32_t start = text.length();
    while (start > 0) {
        start = text.moveIndex32(start, -1);
        if (u_getCombiningClass(text.char32At(start)) == 0)
            break;
    }
    UErrorCode error = U_ZERO_ERROR;
    const icu::Normalizer2 *nfc = icu::Normalizer2::getNFCInstance(error);
    if (U_FAILURE(error) || start >= text.length())
        return 0;
    const icu::UnicodeString composed = nfc->normalize(text.tempSubString(start), error);
    if (U_FAILURE(error) || composed.countChar32() != 1)
        return 0;
    return char32_t(composed.char32At(0));
}

bool isCombiningMark(char32_t c)
{
    return c >= 0x300 && u_getCombiningClass(UChar32(c)) != 0;
}

void prepareMatchFolding()
{
    (void)foldTable();
    (void)composedPair('e', 0x301);
    (void)lastLetterComposed("e\xCC\x81");
    (void)isCombiningMark(0x301);
}
