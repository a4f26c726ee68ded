// Where the graph's points land: the plot rectangle, the row of a value, the column of a point, and the
// reduction of a channel's points to what each pixel column needs. Plain C++, so the rules run and are
// tested without a window; every result is an integer pixel, decided before any rasteriser sees it.
#ifndef ZOR_MONITOR_GRAPHGEOMETRY_H
#define ZOR_MONITOR_GRAPHGEOMETRY_H

#include <cstdint>
#include <vector>

#include "GraphScene.h"

namespace zor {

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

// Horizontal offset from the plot's left edge of point k of count: one column per point while the points
// fit (count < plotWidth), otherwise (plotWidth * k) / count in 64-bit integers, so the points share the
// plotWidth columns.
int ColumnOffset(std::int64_t k, std::int64_t count, int plotWidth);

// How many columns the points of one channel occupy (each holding at least one point); 0 when plotWidth is
// not positive, because the shared-column mapping then no longer keeps neighbouring points in
// neighbouring columns.
int OccupiedColumns(int count, int plotWidth);

// Index of the first point whose column offset is column (the ceiling of column * count / plotWidth);
// column = OccupiedColumns gives count. For plotWidth > 0 only.
std::int64_t FirstPointOfColumn(int column, int count, int plotWidth);

// What the drawing of one pixel column needs from its points: the rows of its first and last point and the
// range of rows between them. several: the column holds two or more points, so the trace runs vertically
// through the whole range; a lone point is reached only by the segments from and to its neighbours.
struct ColumnRows {
    int first = 0;
    int minRow = 0;
    int maxRow = 0;
    int last = 0;
    bool several = false;
};

// One entry per occupied column, in column order; reads every value once.
void ReduceToColumns(const double* values, int count, int plotWidth, const RowScale& scale,
                     std::vector<ColumnRows>& columns);

}  // namespace zor

#endif  // ZOR_MONITOR_GRAPHGEOMETRY_H
