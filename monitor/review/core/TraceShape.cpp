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

bool TraceInParts::Begin(const Series& series, int ch, double from, double to, int width, TraceShape& shape) {
    shape.points.clear();
    shape.columns.clear();
    shape.ends.clear();
    shape.hasBefore = shape.hasAfter = false;
    m_done = 0;
    m_from = from;
    m_columnTime = (to - from) / width;
    m_begin = series.FirstAtOrAfter(from);
    m_end = FirstAfter(series, to);
    shape.byPoint = static_cast<double>(m_end - m_begin) * kColumnsPerPoint <= width;
    if (shape.byPoint) return false;
    const double* values = series.values[ch];
    shape.columns.reserve(static_cast<std::size_t>(width));
    // Where a column covers many blocks, its edges move back to the start of their block, less than a
    // block's time: every point still lies in exactly one column, and the columns' ranges come from the
    // summaries alone instead of reading the points at both ends of each.
    constexpr std::int64_t kBlock = PointBlocks::kBlockPoints;
    const bool onBlocks = m_end - m_begin >= static_cast<std::int64_t>(width) * kBlock * kBlocksForAlignedColumns;
    // The columns' first and last points lie far apart in memory, each a cache miss: they are asked for
    // as the columns' edges are found and read in a loop of their own once all are on their way (read
    // where they were found, the misses waited on the columns' stores, a few at a time).
    std::int64_t columnBegin = m_begin;
    for (int c = 0; c < width && columnBegin < m_end; ++c) {
        std::int64_t columnEnd =
            c + 1 < width ? std::min(series.FirstAtOrAfter(from + (c + 1) * m_columnTime), m_end) : m_end;
        if (onBlocks && columnEnd < m_end) columnEnd -= columnEnd % kBlock;
        if (columnEnd <= columnBegin) continue;
        __builtin_prefetch(values + columnEnd - 1);
        shape.columns.push_back({c, 0.0, 0.0, {}});
        shape.ends.push_back(columnEnd);
        columnBegin = columnEnd;
    }
    return true;
}

void TraceInParts::Continue(SummarisedSeries& record, int ch, std::int64_t ready, TraceShape& shape) {
    const Series& series = record.series;
    const double* values = series.values[ch];
    const std::size_t first = m_done;
    std::size_t last = first;
    while (last < shape.ends.size() && shape.ends[last] <= ready) ++last;
    std::int64_t columnBegin = first == 0 ? m_begin : shape.ends[first - 1];
    for (std::size_t i = first; i < last; ++i) {
        shape.columns[i].first = values[columnBegin];
        shape.columns[i].last = values[shape.ends[i] - 1];
        columnBegin = shape.ends[i];
    }
    columnBegin = first == 0 ? m_begin : shape.ends[first - 1];
    for (std::size_t i = first; i < last; ++i) {
        shape.columns[i].range = record.RangeOf(ch, columnBegin, shape.ends[i]);
        columnBegin = shape.ends[i];
    }
    m_done = last;
    if (ready < series.count) return;
    if (m_begin > 0) {
        shape.hasBefore = true;
        shape.before = PointAt(series, ch, m_begin - 1, m_from, m_columnTime);
    }
    if (m_end < series.count) {
        shape.hasAfter = true;
        shape.after = PointAt(series, ch, m_end, m_from, m_columnTime);
    }
}

void TraceInParts::ShapePoints(const Series& series, int ch, TraceShape& shape) const {
    const std::int64_t first = m_begin > 0 ? m_begin - 1 : 0;
    const std::int64_t last = m_end < series.count ? m_end + 1 : m_end;
    for (std::int64_t k = first; k < last; ++k) shape.points.push_back(PointAt(series, ch, k, m_from, m_columnTime));
}

void ShapeTrace(SummarisedSeries& record, int ch, double from, double to, int width, TraceShape& shape) {
    const Series& series = record.series;
    if (!series.Present(ch) || series.count <= 0 || width <= 0) {
        shape.points.clear();
        shape.columns.clear();
        shape.hasBefore = shape.hasAfter = false;
        return;
    }
    TraceInParts parts;
    if (parts.Begin(series, ch, from, to, width, shape)) {
        parts.Continue(record, ch, series.count, shape);
    } else {
        parts.ShapePoints(series, ch, shape);
    }
}

}  // namespace zor::review
