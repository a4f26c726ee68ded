// A device lost during a headless run. The form goes on showing what the channels give; a script needs to
// know that its run no longer measures what it asked for, so zor-cli ends the run and says which output.
#ifndef ZOR_CLI_DEVICELOSS_H
#define ZOR_CLI_DEVICELOSS_H

#include "AcquisitionReader.h"
#include "MonitorState.h"

namespace zor::cli {

// A board whose handle the library calls invalid is gone at once. Any channel whose exchanges failed on
// every tick for a second of the run's schedule is lost too: that is a device that stopped answering.
// A module cannot say that its reading failed, so a zero reading is followed by a control-voltage query,
// which can (-1.0); a real reading of zero costs that one query per tick and nothing more.
class DeviceLossWatch {
public:
    static constexpr int kSilentTicks = 10;

    // After each tick of the run; the first channel found lost, or -1.
    int Check(ChannelReader& reader, const MonitorState& state);

private:
    int m_silentTicks[kChannelCount] = {};
};

}  // namespace zor::cli

#endif  // ZOR_CLI_DEVICELOSS_H
