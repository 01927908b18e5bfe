#include "search/rowstore.h"

#include <new>
#include <stdexcept>
#include <utility>

void RowStore::FreeBlock::operator()(ResultRow *rows) const
{
    ::operator delete(static_cast<void *>(rows));
}

RowStore::~RowStore()
{
    clear();
}

RowStore::RowStore(RowStore &&other) noexcept
    : m_blocks(std::move(other.m_blocks))
    , m_size(std::exchange(other.m_size, 0))
{
    other.m_blocks.clear();
}

RowStore &RowStore::operator=(RowStore &&other) noexcept
{
    if (this != &other) {
        clear();
        m_blocks = std::move(other.m_blocks);
        m_size = std::exchange(other.m_size, 0);
        other.m_blocks.clear();
    }
    return *this;
}

ResultRow *RowStore::nextSlot()
{
    if (m_size == UINT32_MAX)
        throw std::length_error("too many result rows");
    if ((m_size >> kBlockBits) == m_blocks.size()) {
        void *raw = ::operator new(sizeof(ResultRow) * (std::size_t(kBlockMask) + 1));
        m_blocks.emplace_back(static_cast<ResultRow *>(raw));
    }
    return m_blocks[m_size >> kBlockBits].get() + (m_size & kBlockMask);
}

uint32_t RowStore::append(const ResultRow &row)
{
    new (nextSlot()) ResultRow(row);
    return m_size++;
}

uint32_t RowStore::append(ResultRow &&row)
{
    new (nextSlot()) ResultRow(std::move(row));
    return m_size++;
}

void RowStore::clear()
{
    for (uint32_t i = 0; i < m_size; ++i)
        (*this)[i].~ResultRow();
    m_size = 0;
    m_blocks.clear();
    m_blocks.shrink_to_fit();
}
