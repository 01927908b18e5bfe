#pragma once
// Sorting many captions in the caption order of the ordering function, fast.
#include <QStringView>

#include <cstdint>
#include <vector>

class ListedRows;

// The positions 0 .. captions.size()-1 in the order compareCaptions gives their captions (reversed
// when descending). Captions that compare equal keep their positions' order, as a stable sort would.
std::vector<uint32_t> captionOrder(const std::vector<QStringView> &captions, bool descending);
// The same for the captions of rows.
std::vector<uint32_t> captionOrder(const ListedRows &rows, bool descending);
