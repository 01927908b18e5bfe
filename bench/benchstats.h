#pragma once
// Median and range of a benchmark figure over its runs.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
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

// ours / theirs within one round; not a number when either was not measured.
inline double ratioOf(double ours, double theirs)
{
    return ours > 0 && theirs > 0 ? ours / theirs : std::nan("");
}

// One summary line: the label padded to labelWidth, then median and range. Seconds, ratios and cores
// to the millisecond, the rest (ms, MiB, bytes, counts) to a tenth.
inline void printSpread(int labelWidth, const char *label, const char *unit, const Spread &s)
{
    if (s.empty) {
        std::printf("  %-*s not measured\n", labelWidth, label);
        return;
    }
    const bool fine = std::strcmp(unit, "s") == 0 || std::strcmp(unit, "") == 0 || std::strcmp(unit, "cores") == 0;
    const int decimals = fine ? 3 : 1;
    std::printf("  %-*s %10.*f   %10.*f .. %-10.*f %s\n", labelWidth, label, decimals, s.median, decimals, s.low,
                decimals, s.high, unit);
}

} // namespace bench
