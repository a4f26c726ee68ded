// A device that stopped answering during a run. zor-cli ends its run there and says which output, since a
// script must not take a run of zeros for a measurement; the form goes on measuring, as the operator
// asked, and names the output in its status bar.
#ifndef ZOR_MONITOR_DEVICELOSS_H
#define ZOR_MONITOR_DEVICELOSS_H

#include "AcquisitionCycle.h"
#include "AcquisitionDevices.h"
#include "AcquisitionReader.h"
#include "MonitorState.h"

namespace zor {

struct LostDevice {
    int channel = -1;          // -1: none
    int firstFailedPoint = 0;  // the first point whose average took one of its failed readings
};

// A module cannot say that its reading failed, so a zero reading is followed by a control-voltage query,
// which can (-1.0); a real reading of zero costs that one query per tick and nothing more. Other outcomes
// are returned as they are. Asks the device, so it belongs with the readings.
ChannelReader::Outcome ResolveZeroReading(int ch, ChannelReader::Outcome outcome, ModuleAccess& modules);

// A board whose handle the library calls invalid is gone at once. Any channel whose exchanges failed on
// every tick for a second of the run's schedule is lost too: that is a device that stopped answering.
class DeviceLossWatch {
public:
    static constexpr int kSilentTicks = 10;

    // After each tick of the run; point is the index of the point that the tick's readings went into
    // (the record's count before the tick). The first channel found lost, if any.
    LostDevice Check(ChannelReader& reader, const MonitorState& state, int point);
    // The same with the tick's outcomes already taken and their zero readings resolved.
    LostDevice Check(const ChannelReader::Outcome (&outcomes)[kChannelCount], const MonitorState& state, int point);
    // The same from a tick's readings, whose module zero readings are already resolved (TickReader does
    // that on the lanes); a tick that did not read tells nothing.
    LostDevice Check(const TickReadings& readings, const MonitorState& state, int point);

private:
    int m_silentTicks[kChannelCount] = {};
    int m_firstSilentPoint[kChannelCount] = {};
};

}  // namespace zor

#endif  // ZOR_MONITOR_DEVICELOSS_H
