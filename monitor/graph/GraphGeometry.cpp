#include "GraphGeometry.h"

#include <algorithm>
#include <climits>

#include "GraphRowSpan.h"

namespace zor {
namespace {

constexpr int kPlotLeft = 50;
constexpr int kPlotTop = 20;
constexpr int kRightMargin = 10;
constexpr int kBottomMargin = 20;

constexpr double kIntLimit = 2147483648.0;  // 2^31, the first double whose truncation does not fit an int

double UnclampedRow(double value, const RowScale& scale) {
    const double t = scale.divideByReference ? value / scale.reference : value;
    return scale.bottom - (t - scale.low) / (scale.high - scale.low) * (scale.bottom - scale.top);
}

// The x86 conversion's answer, kept on every machine: anything that does not fit becomes the most
// negative int (and so, clamped, the top edge).
int TruncateOrMostNegative(double row) {
    if (row > -2147483649.0 && row < kIntLimit) return static_cast<int>(row);
    return INT_MIN;
}

}  // namespace

PlotRect PlotRectOf(int width, int height) {
    return {kPlotLeft, kPlotTop, width - kRightMargin, height - kBottomMargin};
}

RowScale RowScaleOf(const GraphScene& scene, int channel, const PlotRect& plot) {
    RowScale scale;
    scale.top = plot.top;
    scale.bottom = plot.bottom;
    if (scene.currentMode) {
        scale.low = scene.lower;
        scale.high = scene.upper;
    } else {
        scale.divideByReference = true;
        scale.reference = scene.reference[channel];
        scale.low = 1.0;
        scale.high = scene.magnification;
    }
    return scale;
}

int RowOf(double value, const RowScale& scale) {
    int row = TruncateOrMostNegative(UnclampedRow(value, scale));
    if (row < scale.top) row = scale.top;
    if (row > scale.bottom) row = scale.bottom;
    return row;
}

int ColumnOffset(std::int64_t k, std::int64_t count, int plotWidth) {
    if (count <= 0) return 0;
    if (count < plotWidth) return static_cast<int>(k);
    return static_cast<int>(plotWidth * k / count);
}

int OccupiedColumns(int count, int plotWidth) {
    if (count <= 0 || plotWidth <= 0) return 0;
    return std::min(count, plotWidth);
}

std::int64_t FirstPointOfColumn(int column, int count, int plotWidth) {
    if (count < plotWidth) return column;
    const std::int64_t width = plotWidth;
    return (column * static_cast<std::int64_t>(count) + width - 1) / width;
}

void ReduceToColumns(const double* values, int count, int plotWidth, const RowScale& scale,
                     std::vector<ColumnRows>& columns) {
    const int occupied = OccupiedColumns(count, plotWidth);
    columns.resize(static_cast<std::size_t>(occupied));
    std::int64_t begin = 0;
    for (int c = 0; c < occupied; ++c) {
        const std::int64_t end = FirstPointOfColumn(c + 1, count, plotWidth);
        ColumnRows& column = columns[static_cast<std::size_t>(c)];
        column.first = RowOf(values[begin], scale);
        column.last = RowOf(values[end - 1], scale);
        column.several = end - begin >= 2;
        const RowSpan span = RowSpanOf(values, begin, end, scale);
        column.minRow = span.minRow;
        column.maxRow = span.maxRow;
        begin = end;
    }
}

}  // namespace zor
