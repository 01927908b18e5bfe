#include "search/captionsort.h"
#include "search/ordering.h"
#include "search/resultrow.h"
#include "search/rowsort.h"

#include <algorithm>
#include <cstring>
#include <thread>

// Comparing whole captions reads two captions scattered over memory for every comparison, and full
// paths share long folder prefixes, so a plain comparison sort of a million captions spends most of
// its time waiting for memory. Instead the captions are sorted by small integer keys, a few code units
// at a time (most significant first): a range of captions that agree so far skips the part all of
// them share, sorts by the next three code units packed into one 64-bit key, and only the groups
// whose keys tie go one step deeper. Small groups fall back to comparing captions.
//
// A key holds three code units, each folded (a-z as A-Z) and stored plus one in 17 bits; a position
// past the end of the caption is 0. So keys compare exactly as the captions' next three units do,
// with a caption that ends first (a prefix) coming first. Two captions with equal keys either both
// go on past those three units, or both end at the same place and are equal as a whole.
//
// Captions are read in place (see CaptionParts): the rows of one folder share its text, so the folder
// part of two such captions is known to agree without reading it.

namespace {

// 12 bytes, not 16: a million-row sort holds one item a row, and the key is read where it lies.
#pragma pack(push, 4)
struct Item {
    uint64_t key;
    uint32_t pos;
};
#pragma pack(pop)
static_assert(sizeof(Item) == 12);

constexpr int kUnitsPerKey = 3;
constexpr int kUnitBits = 17;
constexpr uint64_t kLastUnitMask = (uint64_t(1) << kUnitBits) - 1;
constexpr std::ptrdiff_t kCompareBelow = 24;     // groups this small are sorted by comparing captions
constexpr std::ptrdiff_t kParallelFrom = 100000; // groups this large are shared between two threads

inline char16_t folded(char16_t c)
{
    return (c >= u'a' && c <= u'z') ? char16_t(c - (u'a' - u'A')) : c;
}

// Source gives the caption of a position: CaptionParts operator()(uint32_t pos) const.
template <typename Source> class Sorter {
public:
    Sorter(const Source &source, bool descending)
        : m_source(source)
        , m_descending(descending)
        , m_flip(descending ? ~uint64_t(0) : 0)
    {
    }

    void sortRange(Item *first, Item *last, qsizetype offset) const;

private:
    static uint64_t keyAt(const CaptionParts &text, qsizetype offset);
    qsizetype sharedLength(const Item *first, const Item *last, qsizetype offset) const;
    void sortByComparing(Item *first, Item *last, qsizetype offset) const;
    void sortByKey(Item *first, Item *last) const;
    void sortTies(Item *first, Item *last, qsizetype offset) const;

    const Source &m_source;
    bool m_descending;
    uint64_t m_flip; // descending order sorts the inverted keys ascending
};

template <typename Source> uint64_t Sorter<Source>::keyAt(const CaptionParts &text, qsizetype offset)
{
    const qsizetype size = text.size();
    uint64_t key = 0;
    for (int j = 0; j < kUnitsPerKey; ++j) {
        const qsizetype i = offset + j;
        key = (key << kUnitBits) | (i < size ? uint64_t(folded(text.at(i))) + 1 : 0);
    }
    return key;
}

// How many code units from `offset` on all captions of the range share (folded).
template <typename Source>
qsizetype Sorter<Source>::sharedLength(const Item *first, const Item *last, qsizetype offset) const
{
    const CaptionParts head = m_source(first->pos);
    qsizetype shared = head.size() - offset;
    for (const Item *it = first + 1; it != last && shared > 0; ++it) {
        const CaptionParts text = m_source(it->pos);
        const qsizetype n = std::min(shared, text.size() - offset);
        qsizetype i = 0;
        const qsizetype folders = std::min(head.folder.size(), text.folder.size());
        if (head.folder.utf16() == text.folder.utf16() && head.folder.size() == text.folder.size()) {
            i = std::clamp<qsizetype>(folders - offset, 0, n);
        } else {
            const char16_t *h = head.folder.utf16();
            const char16_t *t = text.folder.utf16();
            for (; i + 4 <= n && offset + i + 4 <= folders; i += 4) {
                if (std::memcmp(h + offset + i, t + offset + i, 4 * sizeof(char16_t)) != 0)
                    break;
            }
        }
        for (; i < n; ++i) {
            const char16_t a = head.at(offset + i);
            const char16_t b = text.at(offset + i);
            if (a != b && folded(a) != folded(b))
                break;
        }
        shared = i;
    }
    return std::max<qsizetype>(shared, 0);
}

template <typename Source> void Sorter<Source>::sortByComparing(Item *first, Item *last, qsizetype offset) const
{
    std::sort(first, last, [this, offset](const Item &a, const Item &b) {
        const int c = compareCaptions(m_source(a.pos), m_source(b.pos), offset);
        if (c != 0)
            return m_descending ? c > 0 : c < 0;
        return a.pos < b.pos;
    });
}

template <typename Source> void Sorter<Source>::sortByKey(Item *first, Item *last) const
{
    const auto less = [](const Item &a, const Item &b) { return a.key != b.key ? a.key < b.key : a.pos < b.pos; };
    if (last - first < kParallelFrom) {
        std::sort(first, last, less);
        return;
    }
    Item *middle = first + (last - first) / 2;
    std::thread firstHalf([&] { std::sort(first, middle, less); });
    std::sort(middle, last, less);
    firstHalf.join();
    std::inplace_merge(first, middle, last, less);
}

// Every caption of the range has at least `offset` units, and the first `offset` agree (folded).
template <typename Source> void Sorter<Source>::sortRange(Item *first, Item *last, qsizetype offset) const
{
    if (last - first < 2)
        return;
    if (last - first < kCompareBelow) {
        sortByComparing(first, last, offset);
        return;
    }
    offset += sharedLength(first, last, offset);
    for (Item *it = first; it != last; ++it)
        it->key = keyAt(m_source(it->pos), offset) ^ m_flip;
    sortByKey(first, last);
    sortTies(first, last, offset);
}

// Each run of equal keys is sorted further from the next units on, unless its captions already ended
// (then they are equal and stay in position order). A large range shares its runs between two threads.
template <typename Source> void Sorter<Source>::sortTies(Item *first, Item *last, qsizetype offset) const
{
    const auto sortRuns = [this, offset](Item *from, Item *to) {
        for (Item *run = from; run != to;) {
            Item *end = run + 1;
            while (end != to && end->key == run->key)
                ++end;
            if (end - run > 1 && ((run->key ^ m_flip) & kLastUnitMask) != 0)
                sortRange(run, end, offset + kUnitsPerKey);
            run = end;
        }
    };
    if (last - first < kParallelFrom) {
        sortRuns(first, last);
        return;
    }
    // Split at a run boundary near the middle.
    Item *middle = first + (last - first) / 2;
    while (middle != last && middle != first && middle->key == (middle - 1)->key)
        ++middle;
    std::thread firstHalf([&] { sortRuns(first, middle); });
    sortRuns(middle, last);
    firstHalf.join();
}

template <typename Source>
std::vector<uint32_t> sortedPositions(std::size_t count, const Source &source, bool descending)
{
    std::vector<Item> items(count);
    for (std::size_t i = 0; i < count; ++i)
        items[i] = {0, uint32_t(i)};
    Sorter<Source>(source, descending).sortRange(items.data(), items.data() + items.size(), 0);
    std::vector<uint32_t> order(count);
    for (std::size_t i = 0; i < count; ++i)
        order[i] = items[i].pos;
    return order;
}

} // namespace

std::vector<uint32_t> captionOrder(const std::vector<QStringView> &captions, bool descending)
{
    const auto source = [&captions](uint32_t pos) { return CaptionParts(captions[pos]); };
    return sortedPositions(captions.size(), source, descending);
}

std::vector<uint32_t> captionOrder(const ListedRows &rows, bool descending)
{
    const auto source = [&rows](uint32_t pos) { return rows[pos].captionParts(); };
    return sortedPositions(rows.size(), source, descending);
}
