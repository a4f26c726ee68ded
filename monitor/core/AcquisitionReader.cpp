#include "AcquisitionReader.h"

#include "MonitorState.h"

namespace zor {
namespace {
constexpr double kBoardDisplayFactor = 1000.0;  // board records are nanoamperes
}

double ChannelReader::ReadChannel(int ch) {
    if (ch < 0) return 0.0;
    if (ch < kModuleChannels) return m_modules.GetZorData(ch);
    return ReadBoardQueue(ch - kModuleChannels);
}

ChannelReader::BoardRead ChannelReader::ReadBoardPort(int port) {
    if (port < 0 || port >= kBoardDisplayPorts) return {};
    m_display.m_bQueueFlagA[port] = false;
    m_display.m_bQueueFlagB[port] = false;
    unsigned int count = 0;
    if (m_boards.GetQueueCount(port, &count) != Status_Success) return {};
    const unsigned int n = count & kMaxQueueRead;
    if (n == 0) return {0.0, true};
    if (m_boards.ReadQueue2(port, m_records, n) != Status_Success) return {};

    double sum = 0.0;
    bool flagA = false;
    bool flagB = false;
    for (unsigned int i = 0; i < n; ++i) {
        sum += m_records[i].Value;
        flagA = flagA || (m_records[i].Flags & kQueueFlagA) != 0;
        flagB = flagB || (m_records[i].Flags & kQueueFlagB) != 0;
    }
    m_display.m_bQueueFlagA[port] = flagA;
    m_display.m_bQueueFlagB[port] = flagB;
    m_display.m_dDisplayFactor[port] = kBoardDisplayFactor;
    return {(sum / n) / 1000, false};
}

}  // namespace zor
