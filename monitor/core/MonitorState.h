// The state the monitor form's concerns share (detection, acquisition, output controls, graph). It is a
// plain struct below the widgets so that the acquisition cycle and the graph can run without a window;
// the form derives from it, so the members keep their names everywhere.
#ifndef ZOR_MONITOR_MONITORSTATE_H
#define ZOR_MONITOR_MONITORSTATE_H

namespace zor {

inline constexpr int kChannelCount = 8;
inline constexpr int kModuleChannels = 4;  // ch 0 to 3 are modules, ch 4 to 7 board ports 0 to 3

struct MonitorState {
    int m_bPresent[kChannelCount] = {};     // found by detection; read, shown and exported
    int m_bDetected = 0;                    // detection done; the Detection button offers Release
    int m_bRunning = 0;                     // a measurement runs; the Start button offers Stop
    int m_nTickCountdown = 0;               // 100 ms ticks left in the current display interval
    double m_dAccum[kChannelCount] = {};    // sum of this interval's readings per channel
    int m_bCurrentMode = 0;                 // graph: 1 current between the limits, 0 relative to references
    double m_dReference[kChannelCount] = {};
    double m_dMagnification = 2.0;          // full-scale ratio of the relative graph
    double m_dElapsed = 0.0;                // time stamp of the next stored point, seconds
};

}  // namespace zor

#endif  // ZOR_MONITOR_MONITORSTATE_H
