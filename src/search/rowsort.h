#pragma once
// Sorting many rows at once in the order of the ordering function.
#include "search/resultrow.h"
#include "search/rowstore.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The rows to sort, in their present order: either looked up where the list stores them (no table of
// row addresses is built, which would cost 8 bytes a row on top of the sort's own tables), or given
// by their addresses.
class ListedRows {
public:
    ListedRows(const RowStore &store, const uint32_t *stored, std::size_t count)
        : m_store(&store)
        , m_stored(stored)
        , m_count(count)
    {
    }
    ListedRows(const std::vector<const ResultRow *> &rows) // NOLINT: a table of addresses is a list too
        : m_rows(rows.data())
        , m_count(rows.size())
    {
    }
    std::size_t size() const { return m_count; }
    const ResultRow &operator[](std::size_t i) const { return m_rows ? *m_rows[i] : (*m_store)[m_stored[i]]; }

private:
    const ResultRow *const *m_rows = nullptr;
    const RowStore *m_store = nullptr;
    const uint32_t *m_stored = nullptr;
    std::size_t m_count = 0;
};

// The positions 0 .. rows.size()-1 in the order ListView1Compare gives their rows under this column
// and direction. Rows that compare equal keep their positions' order, as a stable sort would.
std::vector<uint32_t> rowOrder(const ListedRows &rows, int column, bool descending);
