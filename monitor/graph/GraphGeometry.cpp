/*
 * Turns the size of the graph area into a pixel layout, and a channel's points into one set of
 * rows per occupied pixel column. A ColumnMap decides which consecutive points share a column, and
 * a RowScale turns a value into a row; ReduceToColumns walks the columns from left to right with
 * both. For each column it tries the constant row, then the rows kept in the blocks, then a fresh
 * reduction by RowsOfColumn, whose result it hands to the blocks. Nothing is kept here between
 * calls: what carries over lives in the blocks passed in.
 */
#include "GraphGeometry.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "GraphBlocks.h"
#include "GraphRowSpan.h"

namespace zor {
namespace {

constexpr int kPlotLeft = 50;
constexpr int kPlotTop = 20;
constexpr int kRightMargin = 10;
constexpr int kBottomMargin = 20;

// Up to this many points a column's rows are mapped one by one: cheaper than summarising them first.
constexpr std::int64_t kMappedColumnPoints = 8;

// Halves round away from zero: 1 pixel becomes 2 at ratio 1.5 but 0 at ratio 0.4, hence the
// minimum of 1 for the border.
int Scaled(int pixels, double ratio) { return static_cast<int>(std::lround(pixels * ratio)); }

// Needs begin < end, since both end points are read. The offset stays 0 for the caller to set.
ColumnRows RowsOfColumn(int c, const double* values, std::int64_t begin, std::int64_t end, const RowScale& scale,
                        PointBlocks* blocks) {
    ColumnRows column;
    column.first = RowOf(values[begin], scale);
    column.last = RowOf(values[end - 1], scale);
    column.several = end - begin >= 2;
    RowSpan span{column.first, column.first};
    if (end - begin > kMappedColumnPoints) {
        const ValueRange range = blocks != nullptr ? blocks->ColumnRange(c, values, begin, end)
                                                   : RangeOfValues(values, begin, end);
        // Where the range alone does not settle the rows, the points themselves are mapped.
        if (!RowSpanOfRange(range, scale, span)) span = RowSpanOf(values, begin, end, scale);
    } else if (column.several) {
        span = RowSpanOf(values, begin, end, scale);
    }
    column.minRow = span.minRow;
    column.maxRow = span.maxRow;
    return column;
}

}  // namespace

PlotRect PlotRectOf(int width, int height) {
    return {kPlotLeft, kPlotTop, width - kRightMargin, height - kBottomMargin};
}

GraphLayout LayoutOf(int width, int height, double ratio) {
    // The negated comparison also catches NaN.
    if (!(ratio > 0.0) || !std::isfinite(ratio)) ratio = 1.0;
    GraphLayout layout;
    layout.ratio = ratio;
    layout.width = Scaled(width, ratio);
    layout.height = Scaled(height, ratio);
    layout.border = std::max(1, Scaled(1, ratio));
    layout.plot = {Scaled(kPlotLeft, ratio), Scaled(kPlotTop, ratio), layout.width - Scaled(kRightMargin, ratio),
                   layout.height - Scaled(kBottomMargin, ratio)};
    layout.logicalPlotWidth = PlotRectOf(width, height).Width();
    return layout;
}

RowScale RowScaleOf(const GraphScene& scene, int channel, const PlotRect& plot) {
    RowScale scale;
    scale.top = plot.top;
    scale.bottom = plot.bottom;
    if (scene.currentMode) {
        scale.low = scene.lower;
        scale.high = scene.upper;
    } else {
        // With magnification 3, a value of twice the reference gives (2 - 1) / (3 - 1), half the
        // plot's height.
        scale.divideByReference = true;
        scale.reference = scene.reference[channel];
        scale.low = 1.0;
        scale.high = scene.magnification;
    }
    return scale;
}

ColumnMap ColumnMapOf(int count, int plotWidth, int logicalPlotWidth) {
    // The 1 keeps the divisor positive when there are no points and the plot has no width.
    return {plotWidth, std::max<std::int64_t>({count, logicalPlotWidth, 1})};
}

int ColumnOf(std::int64_t k, const ColumnMap& map) { return static_cast<int>(map.columns * k / map.divisor); }

std::int64_t FirstPointOfColumn(std::int64_t column, const ColumnMap& map) {
    // With 400 columns and divisor 1000, column 1 starts at (1000 + 399) / 400 = 3: point 2 still
    // maps to 0, point 3 to 1.
    return (column * map.divisor + map.columns - 1) / map.columns;
}

int ColumnOffset(std::int64_t k, std::int64_t count, int plotWidth) {
    if (count <= 0) return 0;
    return ColumnOf(k, ColumnMapOf(static_cast<int>(std::min<std::int64_t>(count, INT_MAX)), plotWidth, plotWidth));
}

void ReduceToColumns(const double* values, int count, const ColumnMap& map, const RowScale& scale,
                     PointBlocks* blocks, std::vector<ColumnRows>& columns) {
    columns.clear();
    if (count <= 0 || map.columns <= 0) return;
    const int lastColumn = ColumnOf(count - 1, map);
    columns.reserve(static_cast<std::size_t>(lastColumn) + 1);
    const bool constant = IsConstantScale(scale);
    const int constantRow = RowOf(0.0, scale);
    // The columns' ends lie a record's length apart divided by the plot's width, each in a cache line of
    // its own that a redraw of a run finds evicted by the picture; their loads are started a few columns
    // ahead so that they overlap instead of waiting one after another.
    constexpr int kAhead = 8;
    std::int64_t ends[kAhead];
    // A ring: slot c % kAhead holds the end of column c until the loop has read it, then that of
    // column c + kAhead. Ends are capped at count, where the points stop.
    for (int a = 0; a < kAhead; ++a) ends[a] = std::min<std::int64_t>(FirstPointOfColumn(a + 1, map), count);
    std::int64_t begin = 0;
    for (int c = 0; c <= lastColumn; ++c) {
        const std::int64_t end = ends[c % kAhead];
        const std::int64_t ahead = std::min<std::int64_t>(FirstPointOfColumn(c + 1 + kAhead, map), count);
        ends[c % kAhead] = ahead;
        if (values != nullptr) {
            __builtin_prefetch(values + ahead - 1);
            __builtin_prefetch(values + std::min<std::int64_t>(ahead, count - 1));
        }
        if (end <= begin) continue;  // a column between two points at a ratio above 1
        ColumnRows column;
        if (constant) {
            // No point is read on this path.
            column = {c, constantRow, constantRow, constantRow, constantRow, end - begin >= 2};
        } else if (const ColumnRows* kept = blocks != nullptr ? blocks->KeptRows(c, begin, end, scale) : nullptr) {
            column = *kept;
        } else {
            column = RowsOfColumn(c, values, begin, end, scale, blocks);
            // Set before the rows are kept, so a later drawing can push the kept copy unchanged.
            column.offset = c;
            if (blocks != nullptr) blocks->KeepRows(c, begin, end, scale, column);
        }
        columns.push_back(column);
        begin = end;
    }
}

}  // namespace zor
