// One record as the review window reads it: eight outputs of values in microamperes, the outputs that were
// measured, and the times the record implies (a record file keeps no time stamps: point k was stored
// k intervals after the first). The values belong to whoever loaded them; the series only points at them.
#ifndef ZOR_MONITOR_REVIEW_REVIEWSERIES_H
#define ZOR_MONITOR_REVIEW_REVIEWSERIES_H

#include <cstdint>

#include "GraphBlocks.h"
#include "MonitorState.h"

namespace zor::review {

struct Series {
    const double* values[kChannelCount] = {};  // values[ch][k] for k < count; null for an output not measured
    int count = 0;
    double interval = 1.0;  // seconds between two points; a record's interval is positive
    double offset = 0.0;    // seconds added to every time: where this record's first point is drawn

    bool Present(int ch) const { return values[ch] != nullptr; }
    double TimeOf(std::int64_t k) const { return offset + static_cast<double>(k) * interval; }
    double FirstTime() const { return offset; }
    double LastTime() const { return TimeOf(count > 0 ? count - 1 : 0); }
    // The first point at time t or later, in [0, count].
    std::int64_t FirstAtOrAfter(double t) const;
    // The point nearest to time t, in [0, count - 1]; -1 for an empty series.
    std::int64_t Nearest(double t) const;
};

// A series with the block summaries of its outputs, which every drawing and every autoscale reads instead
// of the points wherever whole blocks lie inside what it asks for.
struct SummarisedSeries {
    Series series;
    PointBlocks blocks[kChannelCount];

    // Starts the summaries anew for the values the series points at now; they are made as they are read.
    void Resummarise();
    // The range of the finite values of output ch in points [begin, end), from the summaries where they can.
    ValueRange RangeOf(int ch, std::int64_t begin, std::int64_t end);
    // The range of all of output ch's points, told by whoever made its summaries (a load that made them).
    void KnowWholeRange(int ch, const ValueRange& range);

private:
    // The range of all of each output's points once known: opening a record and fitting it all ask for it,
    // and each such read of every summary took a twentieth of a full record's opening.
    ValueRange m_whole[kChannelCount];
    bool m_wholeKnown[kChannelCount] = {};
};

}  // namespace zor::review

#endif  // ZOR_MONITOR_REVIEW_REVIEWSERIES_H
