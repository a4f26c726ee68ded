/*
 * Turns times into point indices and answers range queries from block summaries, keeping each
 * output's whole-record range once it is known. Resummarise must follow a change of the values or
 * the count, or RangeOf can return the old range.
 */
#include "ReviewSeries.h"

#include <algorithm>
#include <cmath>

namespace zor::review {

std::int64_t Series::FirstAtOrAfter(double t) const {
    const double steps = std::ceil((t - offset) / interval);
    if (!(steps > 0.0)) return 0;  // before the first point, or a time that is not a number
    // Compared as a double, so a far time becomes count before the cast could overflow; with
    // offset 0 and interval 0.5, t = 1.2 gives ceil(2.4) = 3.
    return steps >= count ? count : static_cast<std::int64_t>(steps);
}

std::int64_t Series::Nearest(double t) const {
    if (count <= 0) return -1;
    const double steps = std::round((t - offset) / interval);
    if (!(steps > 0.0)) return 0;
    return steps >= count - 1 ? count - 1 : static_cast<std::int64_t>(steps);
}

void SummarisedSeries::Resummarise() {
    for (int ch = 0; ch < kChannelCount; ++ch) {
        m_wholeKnown[ch] = false;
        if (series.Present(ch)) blocks[ch].Rebuild(series.values[ch], series.count);
    }
}

ValueRange SummarisedSeries::RangeOf(int ch, std::int64_t begin, std::int64_t end) {
    begin = std::max<std::int64_t>(begin, 0);
    end = std::min<std::int64_t>(end, series.count);
    if (!series.Present(ch) || begin >= end) return {};
    // Tested after the clamping, so a request reaching past both ends also uses the kept range.
    const bool whole = begin == 0 && end == series.count;
    if (whole && m_wholeKnown[ch]) return m_whole[ch];
    const ValueRange range = blocks[ch].RangeOf(series.values[ch], begin, end);
    if (whole) KnowWholeRange(ch, range);
    return range;
}

void SummarisedSeries::KnowWholeRange(int ch, const ValueRange& range) {
    m_whole[ch] = range;
    m_wholeKnown[ch] = true;
}

}  // namespace zor::review
