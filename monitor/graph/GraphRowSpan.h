// The range of rows a run of points covers, computed in bulk: the part of the graph's drawing whose cost
// grows with the record, so it takes several points per instruction where the processor allows.
#ifndef ZOR_MONITOR_GRAPHROWSPAN_H
#define ZOR_MONITOR_GRAPHROWSPAN_H

#include <cstdint>

#include "GraphGeometry.h"

namespace zor {

struct RowSpan {
    int minRow = 0;
    int maxRow = 0;
};

// The smallest and largest RowOf(values[k], scale) for begin <= k < end; begin < end.
RowSpan RowSpanOf(const double* values, std::int64_t begin, std::int64_t end, const RowScale& scale);

}  // namespace zor

#endif  // ZOR_MONITOR_GRAPHROWSPAN_H
