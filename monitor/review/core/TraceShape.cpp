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
    std::int64_t columnBegin = begin;
    for (int c = 0; c < width && columnBegin < end; ++c) {
        const std::int64_t columnEnd =
            c + 1 < width ? std::min(series.FirstAtOrAfter(from + (c + 1) * columnTime), end) : end;
        if (columnEnd <= columnBegin) continue;
        shape.columns.push_back({c, values[columnBegin], values[columnEnd - 1], record.RangeOf(ch, columnBegin, columnEnd)});
        columnBegin = columnEnd;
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
