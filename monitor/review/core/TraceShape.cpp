#include "TraceShape.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zor::review {
namespace {

// The first point after time t: the point exactly at the span's right edge belongs to the span.
std::int64_t FirstAfter(const Series& series, double t) {
    return series.FirstAtOrAfter(std::nextafter(t, std::numeric_limits<double>::infinity()));
}

TracePoint PointAt(const Series& series, int ch, std::int64_t k, double from, double columnTime) {
    return {(series.TimeOf(k) - from) / columnTime, series.values[ch][k]};
}

}  // namespace

void ShapeTrace(SummarisedSeries& record, int ch, double from, double to, int width, TraceShape& shape) {
    shape.points.clear();
    shape.columns.clear();
    shape.hasBefore = shape.hasAfter = false;
    const Series& series = record.series;
    if (!series.Present(ch) || series.count <= 0 || width <= 0) return;
    const double columnTime = (to - from) / width;
    const std::int64_t begin = series.FirstAtOrAfter(from);
    const std::int64_t end = FirstAfter(series, to);
    shape.byPoint = static_cast<double>(end - begin) * kColumnsPerPoint <= width;
    if (shape.byPoint) {
        const std::int64_t first = begin > 0 ? begin - 1 : 0;
        const std::int64_t last = end < series.count ? end + 1 : end;
        for (std::int64_t k = first; k < last; ++k) shape.points.push_back(PointAt(series, ch, k, from, columnTime));
        return;
    }
    const double* values = series.values[ch];
    shape.columns.reserve(static_cast<std::size_t>(width));
    // Where a column covers many blocks, its edges move back to the start of their block, less than a
    // block's time: every point still lies in exactly one column, and the columns' ranges come from the
    // summaries alone instead of reading the points at both ends of each.
    constexpr std::int64_t kBlock = PointBlocks::kBlockPoints;
    const bool onBlocks = end - begin >= static_cast<std::int64_t>(width) * kBlock * kBlocksForAlignedColumns;
    // The columns' first and last points lie far apart in memory, each a cache miss: they are asked for
    // as the columns' edges are found and read in a loop of their own once all are on their way (read
    // where they were found, the misses waited on the columns' stores, a few at a time).
    shape.ends.clear();
    std::int64_t columnBegin = begin;
    for (int c = 0; c < width && columnBegin < end; ++c) {
        std::int64_t columnEnd = c + 1 < width ? std::min(series.FirstAtOrAfter(from + (c + 1) * columnTime), end) : end;
        if (onBlocks && columnEnd < end) columnEnd -= columnEnd % kBlock;
        if (columnEnd <= columnBegin) continue;
        __builtin_prefetch(values + columnEnd - 1);
        shape.columns.push_back({c, 0.0, 0.0, {}});
        shape.ends.push_back(columnEnd);
        columnBegin = columnEnd;
    }
    columnBegin = begin;
    for (std::size_t i = 0; i < shape.columns.size(); ++i) {
        shape.columns[i].first = values[columnBegin];
        shape.columns[i].last = values[shape.ends[i] - 1];
        columnBegin = shape.ends[i];
    }
    columnBegin = begin;
    for (std::size_t i = 0; i < shape.columns.size(); ++i) {
        shape.columns[i].range = record.RangeOf(ch, columnBegin, shape.ends[i]);
        columnBegin = shape.ends[i];
    }
    if (begin > 0) {
        shape.hasBefore = true;
        shape.before = PointAt(series, ch, begin - 1, from, columnTime);
    }
    if (end < series.count) {
        shape.hasAfter = true;
        shape.after = PointAt(series, ch, end, from, columnTime);
    }
}

}  // namespace zor::review
