#pragma once
// The name filter of the result list, without any widget: which rows a typed text keeps.
//
// The caller hands in the file names (the name part, not the folder) row by row, in row order:
// prepare() for a whole list, append() for rows that arrive while a search runs. apply() returns the
// indexes of the rows whose names match every typed word (see filterwords.h), ascending.
//
// Cheap per keystroke on a million rows: each name is case folded once, into one UTF-8 buffer with a
// 4-byte offset per row; a scan runs on every core; when the new text only narrows the old one (it
// grew), only the rows shown before are looked at again; the same text again looks only at the rows
// appended since.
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
    // casefold.h); called from several threads at once, so it must only read. The caller folds, so
    // that names it holds as bytes are folded where they lie, without a text made for each.
    using FoldNameAt = std::function<void(qsizetype i, std::string &out)>;

    // Forgets every row and the last result.
    void clear();
    // The rows are exactly names (row i has names[i]).
    void prepare(const QStringList &names);
    // Adds rows after the existing ones. The last result stays valid for the rows it covered.
    void append(const QStringList &names);
    void append(qsizetype count, const FoldNameAt &foldNameAt);
    // Gives back spare capacity, for when no more rows will come.
    void squeeze();

    qsizetype rowCount() const { return qsizetype(m_rows); }
    // The folded name of a row, as matched.
    std::string_view foldedName(qsizetype row) const;

    // The rows whose names match every word of text, ascending; every row when text has no word.
    // The reference stays valid until the next call of a non-const function.
    const Rows &apply(const QString &text);
    // Whether the last apply() had a word, that is whether it may have hidden rows.
    bool isActive() const { return !m_words.empty(); }

    // Bytes held by the filter: folded names, offsets, the last result.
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
    void appendFolded(const std::string &folded, const std::vector<uint32_t> &lengths);
    bool rowMatches(uint32_t row, const std::vector<FilterWord> &words, const FilterWord *skip) const;
    void scanRows(uint32_t first, uint32_t end, const std::vector<FilterWord> &words, Rows &out) const;
    void checkRows(const uint32_t *rows, size_t count, const std::vector<FilterWord> &words, Rows &out) const;
    Rows scanAll(uint32_t first, uint32_t end, const std::vector<FilterWord> &words) const;
    Rows checkAll(const Rows &rows, const std::vector<FilterWord> &words) const;

    // The folded names of each BlockRows rows in one buffer, each followed by a '\0', and where each
    // starts: rows arriving during a search never move the names or starts before them (no list that
    // doubles and copies itself as a million rows arrive), and 4 bytes per row locate a name.
    struct Block {
        std::string names;
        std::vector<uint32_t> starts;
    };
    std::vector<Block> m_blocks;
    uint32_t m_rows = 0;
    std::vector<FilterWord> m_words; // of the last apply()
    uint32_t m_coveredRows = 0;      // rows the last result was computed for
    Rows m_shown;                    // the last result
};
