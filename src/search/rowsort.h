#pragma once
// Sorting many rows at once in the order of the ordering function.
#include "search/resultrow.h"

#include <cstdint>
#include <vector>

// The positions 0 .. rows.size()-1 in the order ListView1Compare gives their rows under this column
// and direction. Rows that compare equal keep their positions' order, as a stable sort would.
std::vector<uint32_t> rowOrder(const std::vector<const ResultRow *> &rows, int column, bool descending);
