#pragma once
// Median and range of a benchmark figure over its runs.
#include <algorithm>
#include <cmath>
#include <vector>

namespace bench {

struct Spread {
    double median = 0, low = 0, high = 0;
    bool empty = true;
};

// Values that are not numbers (a figure a run could not measure) are left out.
inline Spread spreadOf(std::vector<double> values)
{
    std::erase_if(values, [](double v) { return std::isnan(v); });
    Spread s;
    if (values.empty())
        return s;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    s.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    s.low = values.front();
    s.high = values.back();
    s.empty = false;
    return s;
}

} // namespace bench
