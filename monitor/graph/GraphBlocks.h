// Summaries of a channel's points by blocks, kept as points arrive, so that a drawing reads each block's
// summary instead of its points. A summary holds what decides the rows of its points whatever the scale
// (ValueRange), so new limits, a new mode or a new plot size need no new summaries.
#ifndef ZOR_MONITOR_GRAPHBLOCKS_H
#define ZOR_MONITOR_GRAPHBLOCKS_H

#include <cstdint>
#include <vector>

#include "GraphRowSpan.h"
#include "GraphScene.h"

namespace zor {

class PointBlocks {
public:
    // Small enough that the points read at a column's two ends cost little beside its drawing, large
    // enough that the summaries of a full record (a quarter of a megabyte per channel) stay in cache.
    static constexpr int kBlockPoints = 64;

    // Summarises values[0, count) anew.
    void Rebuild(const double* values, int count);
    // Summarises the points appended since the last Rebuild or Extend; the points below the count given
    // then must hold what they held. A smaller count starts anew.
    void Extend(const double* values, int count);

    // The range of values[begin, end) for begin < end <= the count last given; values must be the points
    // summarised.
    ValueRange RangeOf(const double* values, std::int64_t begin, std::int64_t end) const;

private:
    ValueRange RangeOfBlocks(std::int64_t first, std::int64_t end) const;

    std::vector<double> m_low;
    std::vector<double> m_high;
    std::vector<unsigned char> m_special;
    int m_count = 0;
};

// The summaries of every present channel of the scenes one widget draws.
class SceneBlocks {
public:
    // Summarises every present channel anew.
    void Rebuild(const GraphScene& scene);
    // Summarises only the points appended since the last call, for each channel that was summarised from
    // the same values then; other present channels are summarised anew.
    void Extend(const GraphScene& scene);
    // The summaries of channel ch of scene, or null when they are not kept for its values.
    const PointBlocks* Of(const GraphScene& scene, int ch) const;

private:
    struct Channel {
        const double* values = nullptr;
        int count = 0;
        PointBlocks blocks;
    };
    Channel m_channels[kChannelCount];
};

}  // namespace zor

#endif  // ZOR_MONITOR_GRAPHBLOCKS_H
