// Everything one drawing of the graph reads, gathered by the form's DrawGraph from the record, the form
// state and the board object, so that rendering runs (and is tested and measured) without a window.
#ifndef ZOR_MONITOR_GRAPHSCENE_H
#define ZOR_MONITOR_GRAPHSCENE_H

#include <cstdint>

#include "MonitorState.h"

namespace zor {

struct GraphScene {
    int width = 0;                               // client rectangle of the graph area, pixels
    int height = 0;
    double pixelRatio = 1.0;                     // device pixels per logical pixel of the screen shown on
    bool currentMode = true;                     // true: between lower and upper; false: relative
    double upper = 1.0;
    double lower = 0.0;
    double magnification = 2.0;
    double reference[kChannelCount] = {};
    bool present[kChannelCount] = {};
    int count = 0;                               // points per channel
    const double* values[kChannelCount] = {};    // values[ch][k] for k < count
    double elapsed = 0.0;                        // seconds, shown under the trace end in current mode
    std::uint32_t colour[kChannelCount] = {};    // 0x00BBGGRR, as the form's channel colours
};

}  // namespace zor

#endif  // ZOR_MONITOR_GRAPHSCENE_H
