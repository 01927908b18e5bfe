#include "search/ordering.h"
#include "search/categories.h"
#include "search/resultmodel.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

inline char16_t foldAsciiLower(char16_t c)
{
    return (c >= u'a' && c <= u'z') ? char16_t(c - (u'a' - u'A')) : c;
}

template <typename T> int compareNumbers(T a, T b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

// "-" rows first, then the values.
int compareOptional(bool hasA, qint64 a, bool hasB, qint64 b)
{
    if (hasA != hasB)
        return hasA ? 1 : -1;
    return hasA ? compareNumbers(a, b) : 0;
}

// Whole seconds, as the date text shows them (floor also for times before 1970).
qint64 shownSeconds(qint64 msecs)
{
    return msecs >= 0 ? msecs / 1000 : -((-msecs + 999) / 1000);
}

} // namespace

int compareCaptions(QStringView a, QStringView b)
{
    return compareCaptions(CaptionParts(a), CaptionParts(b));
}

// Long equal prefixes (the folder part of full paths) are skipped four code units at a time, and not
// at all when both captions read the same folder text.
int compareCaptions(const CaptionParts &a, const CaptionParts &b, qsizetype from)
{
    const qsizetype n = std::min(a.size(), b.size());
    qsizetype i = from;
    const qsizetype folders = std::min(a.folder.size(), b.folder.size());
    if (a.folder.utf16() == b.folder.utf16() && a.folder.size() == b.folder.size()) {
        i = std::max(i, folders);
    } else {
        const char16_t *pa = a.folder.utf16();
        const char16_t *pb = b.folder.utf16();
        for (; i + 4 <= folders; i += 4) {
            uint64_t wa, wb;
            std::memcpy(&wa, pa + i, sizeof wa);
            std::memcpy(&wb, pb + i, sizeof wb);
            if (wa != wb)
                break;
        }
    }
    for (; i < n; ++i) {
        const char16_t ua = a.at(i);
        const char16_t ub = b.at(i);
        if (ua == ub)
            continue;
        const char16_t fa = foldAsciiLower(ua);
        const char16_t fb = foldAsciiLower(ub);
        if (fa != fb)
            return fa < fb ? -1 : 1;
    }
    return compareNumbers(a.size(), b.size());
}

int ListView1Compare(const ResultRow &Item1, const ResultRow &Item2, int SortedColumn, bool Descending)
{
    int result = 0;
    switch (SortedColumn) {
    case ColumnSize: result = compareOptional(Item1.sizeShown, Item1.size, Item2.sizeShown, Item2.size); break;
    case ColumnDate:
        result = compareOptional(Item1.hasDate, shownSeconds(Item1.mtime), Item2.hasDate, shownSeconds(Item2.mtime));
        break;
    default: result = compareCaptions(Item1.captionParts(), Item2.captionParts()); break;
    }
    return Descending ? -result : result;
}
