// The range of rows a run of points covers. The rows come from the run's values: the mapping from value
// to row keeps the order of the values up to the point where a row overflows an int, so the run's smallest
// and largest finite values, and whether it holds a not-a-number or an infinity, decide its rows without a
// division per point. Where they do not (finite values on both sides of the overflow), every point is
// mapped, several points per instruction where the processor allows.
#ifndef ZOR_MONITOR_GRAPHROWSPAN_H
#define ZOR_MONITOR_GRAPHROWSPAN_H

#include <cstdint>
#include <limits>

#include "GraphGeometry.h"

namespace zor {

struct RowSpan {
    int minRow = 0;
    int maxRow = 0;
};

// The values of a run of points as far as its rows depend on them.
struct ValueRange {
    static constexpr unsigned kNotANumber = 1;
    static constexpr unsigned kPlusInfinity = 2;
    static constexpr unsigned kMinusInfinity = 4;

    double low = std::numeric_limits<double>::infinity();    // the smallest finite value; +inf when none
    double high = -std::numeric_limits<double>::infinity();  // the largest finite value; -inf when none
    unsigned special = 0;                                    // which non-finite values occur

    bool HasFinite() const { return low <= high; }
    void Add(const ValueRange& other) {
        low = other.low < low ? other.low : low;
        high = other.high > high ? other.high : high;
        special |= other.special;
    }
};

// The range of values[k] for begin <= k < end; empty (no finite value, nothing special) when begin >= end.
ValueRange RangeOfValues(const double* values, std::int64_t begin, std::int64_t end);

// The ranges of blocks whole blocks of blockPoints values each, from values on, into low[b], high[b] and
// special[b]: one pass over the values at about the speed of memory.
void RangesOfBlocks(const double* values, std::int64_t blocks, int blockPoints, double* low, double* high,
                    unsigned char* special);

// The range of blocks whole blocks from their summaries as RangesOfBlocks makes them (low and high are
// never a not-a-number).
ValueRange RangeOfSummaries(const double* low, const double* high, const unsigned char* special,
                            std::int64_t blocks);

// The smallest and largest RowOf of the values a range describes; false when the range alone does not
// decide them (then RowSpanOf must read the points). The range must describe at least one value.
bool RowSpanOfRange(const ValueRange& range, const RowScale& scale, RowSpan& span);

// The smallest and largest RowOf(values[k], scale) for begin <= k < end, mapping every point; begin < end.
RowSpan RowSpanOf(const double* values, std::int64_t begin, std::int64_t end, const RowScale& scale);

}  // namespace zor

#endif  // ZOR_MONITOR_GRAPHROWSPAN_H
