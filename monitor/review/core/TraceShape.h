// What the drawing of one output needs from its points over a span of time on a plot of width pixel
// columns. Far out, each column stands for the minimum and maximum of every point it covers (taken from
// the block summaries, so a frame costs about the columns, not the points, and a one-point spike in a
// million still reaches its row); close in, with room for the points themselves, each point is kept at
// its own place so that it can be marked.
#ifndef ZOR_MONITOR_REVIEW_TRACESHAPE_H
#define ZOR_MONITOR_REVIEW_TRACESHAPE_H

#include <cstdint>
#include <vector>

#include "ReviewSeries.h"

namespace zor::review {

struct TracePoint {
    double x = 0.0;  // in pixel columns from the plot's left edge (the point's exact place)
    double value = 0.0;
};

struct TraceColumn {
    int column = 0;       // pixel column from the plot's left edge
    double first = 0.0;   // the column's first and last point, which the lines to its neighbours join
    double last = 0.0;
    ValueRange range;     // of all its points
};

struct TraceShape {
    bool byPoint = false;             // points: every point shown, and one beyond each edge
    std::vector<TracePoint> points;
    std::vector<TraceColumn> columns;  // otherwise: the columns that hold points, in order
    std::vector<std::int64_t> ends;    // each column's end (one past its last point)
    bool hasBefore = false;           // columns: the points just beyond the edges, which the trace runs to
    bool hasAfter = false;
    TracePoint before;
    TracePoint after;
};

// The outputs' traces shaped ahead of a picture, for one span of time on one width: a record's load shapes
// them for its first picture as each output comes in, and that picture only draws them.
struct ShapedTraces {
    double from = 0.0;
    double to = 0.0;
    int width = 0;
    bool made[kChannelCount] = {};
    TraceShape shapes[kChannelCount];

    // Output ch's shape when it was made for exactly this span and width; null otherwise.
    const TraceShape* For(int ch, double spanFrom, double spanTo, int spanWidth) const {
        const bool same = spanFrom == from && spanTo == to && spanWidth == width;
        return same && made[ch] ? &shapes[ch] : nullptr;
    }
};

// Columns that cover at least this many blocks of points start and end on a block's edge.
inline constexpr int kBlocksForAlignedColumns = 8;

// Points shown one by one while each has at least this many columns to itself.
inline constexpr double kColumnsPerPoint = 2.0;

// The shape of output ch of record over [from, to] on width columns (width > 0, from < to).
void ShapeTrace(SummarisedSeries& record, int ch, double from, double to, int width, TraceShape& shape);

// ShapeTrace's columns made in parts while output ch's points come in (a record's load), each part while
// its points are still in the processor's caches. The same shape in the end.
class TraceInParts {
public:
    // Lays out the columns from the times alone (series points at values still to come). False when the
    // span shows its points one by one: ShapePoints once they are in.
    bool Begin(const Series& series, int ch, double from, double to, int width, TraceShape& shape);
    // Gives the columns whose points all lie below ready (summarised) their values; with every point ready,
    // the points beyond the span's edges too.
    void Continue(SummarisedSeries& record, int ch, std::int64_t ready, TraceShape& shape);
    // After a Begin that said false: every point of the span, and one beyond each edge.
    void ShapePoints(const Series& series, int ch, TraceShape& shape) const;

private:
    std::int64_t m_begin = 0;
    std::int64_t m_end = 0;
    double m_from = 0.0;
    double m_columnTime = 1.0;
    std::size_t m_done = 0;  // columns given their values
};

}  // namespace zor::review

#endif  // ZOR_MONITOR_REVIEW_TRACESHAPE_H
