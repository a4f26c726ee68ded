// A device lost during a headless run. The form goes on showing what the channels give; a script needs to
// know that its run no longer measures what it asked for, so zor-cli ends the run and says which output.
#ifndef ZOR_CLI_DEVICELOSS_H
#define ZOR_CLI_DEVICELOSS_H

#include "AcquisitionReader.h"
#include "MonitorState.h"

namespace zor::cli {

struct LostDevice {
    int channel = -1;          // -1: none
    int firstFailedPoint = 0;  // the first point whose average took one of its failed readings
};

// A board whose handle the library calls invalid is gone at once. Any channel whose exchanges failed on
// every tick for a second of the run's schedule is lost too: that is a device that stopped answering.
// A module cannot say that its reading failed, so a zero reading is followed by a control-voltage query,
// which can (-1.0); a real reading of zero costs that one query per tick and nothing more.
class DeviceLossWatch {
public:
    static constexpr int kSilentTicks = 10;

    // After each tick of the run; point is the index of the point that the tick's readings went into
    // (the record's count before the tick). The first channel found lost, if any.
    LostDevice Check(ChannelReader& reader, const MonitorState& state, int point);

private:
    int m_silentTicks[kChannelCount] = {};
    int m_firstSilentPoint[kChannelCount] = {};
};

}  // namespace zor::cli

#endif  // ZOR_CLI_DEVICELOSS_H
