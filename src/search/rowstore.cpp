#include "search/rowstore.h"

#include <stdexcept>

ResultRow &RowStore::nextSlot()
{
    if (m_size == UINT32_MAX)
        throw std::length_error("too many result rows");
    if ((m_size >> kBlockBits) == m_blocks.size())
        m_blocks.push_back(std::make_unique<ResultRow[]>(std::size_t(kBlockMask) + 1));
    return (*this)[m_size++];
}

uint32_t RowStore::append(const ResultRow &row)
{
    nextSlot() = row;
    return m_size - 1;
}

uint32_t RowStore::append(ResultRow &&row)
{
    nextSlot() = std::move(row);
    return m_size - 1;
}

void RowStore::clear()
{
    m_blocks.clear();
    m_blocks.shrink_to_fit();
    m_size = 0;
}
