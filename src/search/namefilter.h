#pragma once
// The name filter of the result list, without any widget: which rows a typed text keeps.
//
// The caller hands in the file names (the name part, not the folder) row by row, in row order:
// prepare() for a whole list, append() for rows that arrive while a search runs, each row with its
// size and modification time for the size and date terms where they are known. apply() returns the
// indexes of the rows that match every typed word and term (see filterwords.h), ascending.
//
// Cheap per keystroke on a million rows: each name is case folded once, into one UTF-8 buffer with a
// 4-byte offset per row; a scan runs on every core; when the new text only narrows the old one (it
// grew), only the rows shown before are looked at again; the same text again looks only at the rows
// appended since. Sizes and times take 16 bytes per row, kept only for the blocks of rows that have
// any.
#include "search/filterwords.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The name part of a path: what follows its last "/" (the folder never takes part in the filter).
QStringView fileNamePart(QStringView path);

class NameFilter {
public:
    using Rows = std::vector<uint32_t>;
    // Appends the case-folded UTF-8 name of row i of the rows being appended to `out` (see
    // namefolding.h); called from several threads at once, so it must only read. The caller folds, so
    // that names it holds as bytes are folded where they lie, without a text made for each.
    using FoldNameAt = std::function<void(qsizetype i, std::string &out)>;
    // The size and time of row i of the rows being appended; called on the caller's thread.
    using FactsAt = std::function<RowFacts(qsizetype i)>;

    // Forgets every row and the last result.
    void clear();
    // The rows are exactly names (row i has names[i]).
    void prepare(const QStringList &names);
    // The same with each row's size and time (facts[i] for row i).
    void prepare(const QStringList &names, const std::vector<RowFacts> &facts);
    // Adds rows after the existing ones. The last result stays valid for the rows it covered.
    // Without factsAt the rows' sizes and times are unknown: no size or date term matches them.
    void append(const QStringList &names, const std::vector<RowFacts> &facts = {});
    void append(qsizetype count, const FoldNameAt &foldNameAt, const FactsAt &factsAt = {});
    // Gives back spare capacity, for when no more rows will come.
    void squeeze();

    qsizetype rowCount() const { return qsizetype(m_rows); }
    // The folded name of a row, as matched.
    std::string_view foldedName(qsizetype row) const;
    // The size and time of a row, as matched.
    RowFacts facts(qsizetype row) const
    {
        const Block &block = m_blocks[size_t(row) >> BlockShift];
        return block.facts.empty() ? RowFacts() : block.facts[size_t(row) & (BlockRows - 1)];
    }

    // The rows that match every word of text, ascending; every row when text has no word. Date terms
    // are read against today in the system's zone.
    // The reference stays valid until the next call of a non-const function.
    const Rows &apply(const QString &text);
    // Whether the last apply() had a word, that is whether it may have hidden rows.
    bool isActive() const { return !m_words.empty(); }

    // Bytes held by the filter: folded names, offsets, sizes and times, the last result.
    size_t memoryBytes() const;

    // The steps of apply() for a caller that keeps the shown rows itself (in an order of its own)
    // and parses the text with parseFilterWords(). Neither touches the last result of apply().
    // The rows in [first, end) whose names match every word, ascending.
    Rows matchingRows(const std::vector<FilterWord> &words, uint32_t first, uint32_t end) const;
    // Sets marks[row] to 1 for the rows in [first, end) whose names match every word (marks holds at
    // least `end` bytes; the others stay as they are) and returns how many it set: no list of rows
    // is built, which saves copying when most rows match.
    size_t markMatching(const std::vector<FilterWord> &words, uint32_t first, uint32_t end, uint8_t *marks) const;
    // Those of the `count` rows at `rows` (any order) whose names match every word, in their order.
    Rows matchingAmong(const uint32_t *rows, size_t count, const std::vector<FilterWord> &words) const;
    // Keeps only the given rows, renumbered: the new row i is the old row rows[i]. The folded names
    // are copied, not folded again. Forgets the last result.
    void keepRows(const std::vector<uint32_t> &rows);

private:
    static constexpr size_t BlockShift = 12;
    static constexpr size_t BlockRows = size_t(1) << BlockShift;
    // Where a row's name starts in its block, and where the next row's would (past the '\0').
    size_t rowStart(size_t row) const { return m_blocks[row >> BlockShift].starts[row & (BlockRows - 1)]; }
    size_t rowEnd(size_t row) const
    {
        const Block &block = m_blocks[row >> BlockShift];
        const size_t next = (row & (BlockRows - 1)) + 1;
        return next < block.starts.size() ? block.starts[next] : block.names.size();
    }
    void scanBlock(uint32_t first, uint32_t end, const std::vector<FilterWord> &words, Rows &out) const;
    void startBlock();
    void appendFolded(const std::string &folded, const std::vector<uint32_t> &lengths, const FactsAt &factsAt,
                      qsizetype firstIndex);
    bool rowMatches(uint32_t row, const std::vector<FilterWord> &words, const FilterWord *skip) const;
    void scanRows(uint32_t first, uint32_t end, const std::vector<FilterWord> &words, Rows &out) const;
    void checkRows(const uint32_t *rows, size_t count, const std::vector<FilterWord> &words, Rows &out) const;
    Rows scanAll(uint32_t first, uint32_t end, const std::vector<FilterWord> &words) const;
    Rows checkAll(const Rows &rows, const std::vector<FilterWord> &words) const;

    // The folded names of each BlockRows rows in one buffer, each followed by a '\0', and where each
    // starts: rows arriving during a search never move the names or starts before them (no list that
    // doubles and copies itself as a million rows arrive), and 4 bytes per row locate a name. The
    // sizes and times of the block's rows, or nothing while none of them has any.
    struct Block {
        std::string names;
        std::vector<uint32_t> starts;
        std::vector<RowFacts> facts;
    };
    static void appendFacts(Block &block, const RowFacts &facts);
    std::vector<Block> m_blocks;
    uint32_t m_rows = 0;
    std::vector<FilterWord> m_words; // of the last apply()
    uint32_t m_coveredRows = 0;      // rows the last result was computed for
    Rows m_shown;                    // the last result
};
