#pragma once
// Where the result rows live: blocks of rows that are filled one after the other and never moved, so
// that adding rows to a list of a million never copies the rows already there, and a row's address
// stays valid until the store is cleared.
#include "search/resultrow.h"

#include <cstdint>
#include <memory>
#include <vector>

class RowStore {
public:
    RowStore() = default;
    ~RowStore();
    RowStore(RowStore &&other) noexcept;
    RowStore &operator=(RowStore &&other) noexcept;
    RowStore(const RowStore &) = delete;
    RowStore &operator=(const RowStore &) = delete;

    uint32_t append(const ResultRow &row);
    uint32_t append(ResultRow &&row);
    ResultRow &operator[](uint32_t index) { return m_blocks[index >> kBlockBits].get()[index & kBlockMask]; }
    const ResultRow &operator[](uint32_t index) const
    {
        return m_blocks[index >> kBlockBits].get()[index & kBlockMask];
    }
    uint32_t size() const { return m_size; }
    void clear();

private:
    ResultRow *nextSlot();
    static ResultRow *newBlock();

    static constexpr unsigned kBlockBits = 14; // 16,384 rows (1 MiB) a block
    static constexpr uint32_t kBlockMask = (uint32_t(1) << kBlockBits) - 1;
    static constexpr std::size_t kBlockBytes = sizeof(ResultRow) << kBlockBits;
    // A block is raw memory; rows are constructed in it one by one as they come.
    struct FreeBlock {
        void operator()(ResultRow *rows) const;
    };
    std::vector<std::unique_ptr<ResultRow, FreeBlock>> m_blocks;
    uint32_t m_size = 0;
};
