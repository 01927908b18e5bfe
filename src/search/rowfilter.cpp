#include "search/rowfilter.h"
#include "search/namefolding.h"
#include "search/resultrow.h"
#include "search/rowstore.h"

#include <algorithm>

namespace {

// The filter looks at a row's file name only, never its folder. An ASCII name (nearly every one) is
// folded straight from the row's bytes.
void appendFoldedFileName(const ResultRow &row, std::string &out)
{
    if (row.nameIsAscii())
        appendCaseFoldedAscii(row.nameBytes(), out);
    else
        appendCaseFoldedUtf8(row.nameText(), out);
}

// What the size and date terms compare: the size and the date the list shows, unknown where it shows
// "-" (no size calculated or readable, no readable date).
RowFacts factsOf(const ResultRow &row)
{
    RowFacts facts;
    if (row.sizeShown && row.size >= 0)
        facts.size = row.size;
    if (row.hasDate)
        facts.mtime = row.mtime;
    return facts;
}

} // namespace

RowFilter::Change RowFilter::setText(const QString &text)
{
    std::vector<FilterWord> words = parseFilterWords(text);
    const bool active = std::any_of(words.begin(), words.end(), [](const FilterWord &word) { return !word.anything; });
    m_text = text;
    Change change = Change::Other;
    if (active == m_active && (!active || words == m_words))
        change = Change::Same;
    else if (active && m_active && wordsNarrow(words, m_words))
        change = Change::Narrower;
    m_words = std::move(words);
    m_active = active;
    return change;
}

void RowFilter::clearRows()
{
    m_names.clear();
}

void RowFilter::addStored(const RowStore &store, uint32_t first, uint32_t count)
{
    m_names.append(
        qsizetype(count),
        [&store, first](qsizetype i, std::string &out) { appendFoldedFileName(store[first + uint32_t(i)], out); },
        [&store, first](qsizetype i) { return factsOf(store[first + uint32_t(i)]); });
}

void RowFilter::renumber(const std::vector<uint32_t> &oldIndexes)
{
    m_names.keepRows(oldIndexes);
}

QList<uint32_t> RowFilter::keepStored(uint32_t first, uint32_t end) const
{
    const NameFilter::Rows kept = m_names.matchingRows(m_words, first, end);
    return QList<uint32_t>(kept.begin(), kept.end());
}

QList<uint32_t> RowFilter::keep(const uint32_t *stored, size_t count) const
{
    const NameFilter::Rows kept = m_names.matchingAmong(stored, count, m_words);
    return QList<uint32_t>(kept.begin(), kept.end());
}

QList<uint32_t> RowFilter::keepInOrder(const QList<uint32_t> &order) const
{
    // The scan finds the matching names at memmem's speed, in store order, and marks them; one pass
    // then picks the marked rows out of the list order.
    std::vector<uint8_t> marks(size_t(m_names.rowCount()), 0);
    const size_t marked = m_names.markMatching(m_words, 0, uint32_t(m_names.rowCount()), marks.data());
    QList<uint32_t> shown(qsizetype(std::min(marked, size_t(order.size()))));
    uint32_t *out = shown.data();
    for (const uint32_t stored : order)
        if (marks[stored])
            *out++ = stored;
    shown.resize(out - shown.constData()); // fewer where marked rows have left the list
    return shown;
}
