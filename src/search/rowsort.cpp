#include "search/rowsort.h"
#include "search/captionsort.h"
#include "search/categories.h"

#include <algorithm>
#include <limits>
#include <thread>

namespace {

// A "-" text sorts before every real value.
constexpr qint64 kNoValue = std::numeric_limits<qint64>::min();

// Whole seconds, as the date text shows them (floor also for times before 1970).
qint64 shownSecondsOf(qint64 msecs)
{
    return msecs >= 0 ? msecs / 1000 : -((-msecs + 999) / 1000);
}

qint64 numericKey(const ResultRow &row, int column)
{
    if (column == ColumnSize)
        return row.sizeShown ? row.size : kNoValue;
    return row.hasDate ? shownSecondsOf(row.mtime) : kNoValue;
}

// 12 bytes, not 16: a million-row sort holds one record a row.
#pragma pack(push, 4)
struct Keyed {
    uint64_t key; // the value with its sign bit flipped, so unsigned order is signed order
    uint32_t pos;
};
#pragma pack(pop)
static_assert(sizeof(Keyed) == 12);

// Sizes and dates: the key of each row copied next to its position first, so the sort reads small
// contiguous records instead of rows; large lists are sorted in two halves on two threads.
std::vector<uint32_t> numericOrder(const ListedRows &rows, int column, bool descending)
{
    const uint64_t flip = descending ? ~(uint64_t(1) << 63) : (uint64_t(1) << 63);
    std::vector<Keyed> keyed(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        keyed[i] = {uint64_t(numericKey(rows[i], column)) ^ flip, uint32_t(i)};
    const auto less = [](const Keyed &a, const Keyed &b) { return a.key != b.key ? a.key < b.key : a.pos < b.pos; };
    if (keyed.size() < 100000) {
        std::sort(keyed.begin(), keyed.end(), less);
    } else {
        const auto middle = keyed.begin() + std::ptrdiff_t(keyed.size() / 2);
        std::thread firstHalf([&] { std::sort(keyed.begin(), middle, less); });
        std::sort(middle, keyed.end(), less);
        firstHalf.join();
        std::inplace_merge(keyed.begin(), middle, keyed.end(), less);
    }
    std::vector<uint32_t> order(keyed.size());
    for (std::size_t i = 0; i < keyed.size(); ++i)
        order[i] = keyed[i].pos;
    return order;
}

} // namespace

std::vector<uint32_t> rowOrder(const ListedRows &rows, int column, bool descending)
{
    if (column == ColumnSize || column == ColumnDate)
        return numericOrder(rows, column, descending);
    return captionOrder(rows, descending);
}
