// Finding the four modules and opening the four board ports, and releasing them again. The flags go
// straight into the form state; what the form shows of each found channel comes back as a result.
#ifndef ZOR_MONITOR_DETECTION_H
#define ZOR_MONITOR_DETECTION_H

#include <string>

#include "AcquisitionDevices.h"
#include "MonitorState.h"

namespace zor {

// What the form shows of one channel that was found; channels not found keep their controls as they are.
struct DetectedChannel {
    std::string voltText;    // the voltage edit: a module's control voltage, a port's range, "%4.2f"
    bool ledChecked = false;  // the LED box
    int rangeSelection = -1;  // board ports: the range list's entry, -1 for none
};

struct DetectionResult {
    DetectedChannel channel[kChannelCount];  // meaningful where m_bPresent is set
};

// Sets m_bPresent and m_bDetected; the form then fills the found channels' controls and runs
// ApplyDetectionState.
DetectionResult DetectChannels(MonitorState& state, ModuleAccess& modules, BoardAccess& boards);

// Closes every present channel and clears the flags; the form keeps all texts, only disables the rows.
void ReleaseChannels(MonitorState& state, ModuleAccess& modules, BoardAccess& boards);

}  // namespace zor

#endif  // ZOR_MONITOR_DETECTION_H
