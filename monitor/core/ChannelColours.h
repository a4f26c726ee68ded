// The outputs' trace colours (0x00BBGGRR, as the form keeps them): the form's graph pens and the review
// window's traces draw with the same colours, so an output looks the same in both.
#ifndef ZOR_MONITOR_CHANNELCOLOURS_H
#define ZOR_MONITOR_CHANNELCOLOURS_H

#include <cstdint>

#include "MonitorState.h"

namespace zor {

inline constexpr std::uint32_t kChannelColour[kChannelCount] = {
    0xFF0000, 0x0000FF, 0x00FF00, 0xFF0080, 0x0080FF, 0x00FFFF, 0xFF80FF, 0x39398D,
};

}  // namespace zor

#endif  // ZOR_MONITOR_CHANNELCOLOURS_H
