// Where the graph's points land: the plot rectangle, the row of a value, the column of a point, and the
// reduction of a channel's points to what each pixel column needs. Plain C++, so the rules run and are
// tested without a window; every result is an integer pixel, decided before any rasteriser sees it.
#ifndef ZOR_MONITOR_GRAPHGEOMETRY_H
#define ZOR_MONITOR_GRAPHGEOMETRY_H

#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

#include "GraphScene.h"

namespace zor {

class PointBlocks;

// Pixels of the graph area's client rectangle, origin at its top-left corner. The plot is not normalised:
// a graph area narrower than 60 or lower than 40 pixels gives right < left or bottom < top.
struct PlotRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
};

PlotRect PlotRectOf(int width, int height);

// The picture in device pixels. On a high-density screen (device pixel ratio above 1) the graph keeps the
// layout of its logical size: margins, outlines and labels grow with the ratio, and the points spread over
// the same share of the plot as at ratio 1 (one logical column per point until they fill the plot), but
// rows and columns are those of the device, so traces are as fine as the screen. At ratio 1 every number
// is the logical one.
struct GraphLayout {
    int width = 0;               // of the image, device pixels
    int height = 0;
    double ratio = 1.0;
    int border = 1;              // thickness of the frame's and the plot's outlines
    PlotRect plot;               // device pixels
    int logicalPlotWidth = 0;    // W at ratio 1: below W points, each point has a logical column of its own
};

// A ratio that is not a positive number counts as 1.
GraphLayout LayoutOf(int width, int height, double ratio);

// The vertical mapping of one channel: row = bottom - (t - low) / (high - low) * (bottom - top), where t is
// the value itself in current mode (low, high = the lower and upper limit) or the value divided by the
// channel's reference in relative mode (low, high = 1.0 and the magnification).
struct RowScale {
    bool divideByReference = false;
    double reference = 1.0;
    double low = 0.0;
    double high = 1.0;
    int top = 0;
    int bottom = 0;
};

RowScale RowScaleOf(const GraphScene& scene, int channel, const PlotRect& plot);

// The row of one value: the mapping evaluated in double, truncated toward zero, the most negative int when
// the result is not a number or does not fit an int, then raised to top and lowered to bottom, in that
// order. Degenerate scales (equal limits, a reference of 0.0, a magnification of 1.0) therefore put every
// point on the top edge, and so does a value so far below the lower limit that its row overflows an int.
int RowOf(double value, const RowScale& scale);

// Whether RowOf gives the same row for every value (equal limits, no reference, a plot without height...).
bool IsConstantScale(const RowScale& scale);

// RowOf in two steps: the mapping before truncation, then truncation and clamp.
double MappedRow(double value, const RowScale& scale);
int RowOfMapped(double mapped, const RowScale& scale);

// Whether a mapped row stays below 2^31 (and is a number): below it RowOf follows the order of the
// mapping; from it on the row wraps round to the top edge.
bool RowBelowOverflow(double mapped);

// Which column of the plot each point of a channel takes: column(k) = (columns * k) / divisor in 64-bit
// integers, with divisor = max(count, W). At ratio 1 (columns = W) that is one column per point while the
// points fit (count < W) and (W * k) / count once they share the columns. The mapping never decreases, so
// each column holds a run of consecutive points; at ratios above 1 some columns hold none.
struct ColumnMap {
    std::int64_t columns = 0;
    std::int64_t divisor = 1;
};

ColumnMap ColumnMapOf(int count, int plotWidth, int logicalPlotWidth);
int ColumnOf(std::int64_t k, const ColumnMap& map);

// Index of the first point whose column is column or later (the ceiling of column * divisor / columns).
// For columns > 0.
std::int64_t FirstPointOfColumn(std::int64_t column, const ColumnMap& map);

// The ratio-1 rules in terms of the point count and the plot width W.
int ColumnOffset(std::int64_t k, std::int64_t count, int plotWidth);

// What the drawing of one pixel column needs from its points: the rows of its first and last point and the
// range of rows between them. several: the column holds two or more points, so the trace runs vertically
// through the whole range; a lone point is reached only by the segments from and to its neighbours.
struct ColumnRows {
    int offset = 0;  // column, counted from the plot's left edge
    int first = 0;
    int minRow = 0;
    int maxRow = 0;
    int last = 0;
    bool several = false;
};

// One entry per column that holds points, in column order; the map must have columns > 0. With blocks
// (kept for these values) whole blocks of points are taken from their summaries instead of being read,
// and the ranges of the columns' ends from the last reduction with these blocks where they still hold.
void ReduceToColumns(const double* values, int count, const ColumnMap& map, const RowScale& scale,
                     PointBlocks* blocks, std::vector<ColumnRows>& columns);

// The row mapping is inline: every column of every channel maps its first and last point and its range's
// ends, thousands of calls per drawing, each a handful of instructions.
inline double MappedRow(double value, const RowScale& scale) {
    const double t = scale.divideByReference ? value / scale.reference : value;
    return scale.bottom - (t - scale.low) / (scale.high - scale.low) * (scale.bottom - scale.top);
}

inline bool RowBelowOverflow(double mapped) { return mapped < 2147483648.0; }

// The x86 conversion's answer, kept on every machine: anything that does not fit becomes the most
// negative int (and so, clamped, the top edge).
inline int RowOfMapped(double mapped, const RowScale& scale) {
    int row = mapped > -2147483649.0 && mapped < 2147483648.0 ? static_cast<int>(mapped) : INT_MIN;
    if (row < scale.top) row = scale.top;
    if (row > scale.bottom) row = scale.bottom;
    return row;
}

inline int RowOf(double value, const RowScale& scale) { return RowOfMapped(MappedRow(value, scale), scale); }

// Every case leaves the mapping no number that fits: a limit or reference that is not a number, an
// infinite lower limit or span, a zero span or reference (a division giving infinities or 0/0); or the
// clamp to a plot without height decides alone.
inline bool IsConstantScale(const RowScale& scale) {
    if (scale.bottom <= scale.top) return true;
    const double span = scale.high - scale.low;
    if (!std::isfinite(scale.low) || std::isnan(span) || span == 0.0) return true;
    return scale.divideByReference && (std::isnan(scale.reference) || scale.reference == 0.0);
}

}  // namespace zor

#endif  // ZOR_MONITOR_GRAPHGEOMETRY_H
