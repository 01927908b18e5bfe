#include "search/rowstore.h"

#include <new>
#include <stdexcept>
#include <utility>

#include <sys/mman.h>

void RowStore::FreeBlock::operator()(ResultRow *rows) const
{
    ::munmap(static_cast<void *>(rows), kBlockBytes);
}

// A block's memory is handed over whole and ready (MAP_POPULATE): one call instead of a page fault
// for every 4 KiB of rows, which is the larger part of adding rows where faults are dear.
ResultRow *RowStore::newBlock()
{
    void *raw = ::mmap(nullptr, kBlockBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (raw == MAP_FAILED)
        throw std::bad_alloc();
    return static_cast<ResultRow *>(raw);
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
    if ((m_size >> kBlockBits) == m_blocks.size())
        m_blocks.emplace_back(newBlock());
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
