#pragma once
// The name filter as the result list applies it: the typed words and terms, and the folded file
// names, sizes and dates of the stored rows (by store index), kept up to date as rows are stored, so
// that a keystroke only scans.
//
// The list keeps two orders of store indexes: every row, and the rows shown. This class answers which
// of them a text keeps; the list decides where they go.
#include "search/filterwords.h"
#include "search/namefilter.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <vector>

class RowStore;
struct ResultRow;

class RowFilter {
public:
    // How a new text relates to the one before, which decides how little work it needs.
    enum class Change {
        Same,     // the same words and terms: nothing to do
        Narrower, // every row the new text keeps, the old one kept too: look at the shown rows only
        Other,    // look at every row again (or show them all)
    };

    // Whether the text can hide a row (it has a term, or a word that is not only stars).
    bool active() const { return m_active; }
    const QString &text() const { return m_text; }
    Change setText(const QString &text);

    // Forgets the stored rows' names; the text stays, for the next search.
    void clearRows();
    // The rows stored at [first, first + count) join; their names are folded now.
    void addStored(const RowStore &store, uint32_t first, uint32_t count);
    // The store was compacted: the new store index i is the old index oldIndexes[i].
    void renumber(const std::vector<uint32_t> &oldIndexes);

    // The store indexes in [first, end) that the text keeps, ascending.
    QList<uint32_t> keepStored(uint32_t first, uint32_t end) const;
    // Those of the given store indexes (any order) that the text keeps, in their order.
    QList<uint32_t> keep(const uint32_t *stored, size_t count) const;
    QList<uint32_t> keep(const QList<uint32_t> &stored) const
    {
        return keep(stored.constData(), size_t(stored.size()));
    }
    // The entries of `order` whose rows the text keeps, in that order: one scan of all names.
    QList<uint32_t> keepInOrder(const QList<uint32_t> &order) const;

    // Bytes held for the filter (the folded names and their offsets).
    size_t memoryBytes() const { return m_names.memoryBytes(); }

private:
    NameFilter m_names; // row i is store index i
    std::vector<FilterWord> m_words;
    QString m_text;
    bool m_active = false;
};
