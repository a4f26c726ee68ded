#include "AcquisitionReader.h"

#include "MonitorState.h"

namespace zor {
namespace {
constexpr double kBoardDisplayFactor = 1000.0;  // board records are nanoamperes

constexpr ChannelReader::Outcome OutcomeOf(Kel_Status status) {
    if (status == Status_Success) return ChannelReader::Outcome::Answered;
    return status == Status_InvalidHandle ? ChannelReader::Outcome::Gone : ChannelReader::Outcome::Failed;
}
}  // namespace

double ChannelReader::ReadChannel(int ch) {
    if (ch < 0) return 0.0;
    if (ch < kModuleChannels) {
        const double reading = m_modules.GetZorData(ch);
        m_outcome[ch] = reading == 0.0 ? Outcome::ZeroReading : Outcome::Answered;
        return reading;
    }
    return ReadBoardQueue(ch - kModuleChannels);
}

ChannelReader::Outcome ChannelReader::TakeOutcome(int ch) {
    if (ch < 0 || ch >= kChannelCount) return Outcome::NotRead;
    const Outcome outcome = m_outcome[ch];
    m_outcome[ch] = Outcome::NotRead;
    return outcome;
}

ChannelReader::BoardRead ChannelReader::ReadBoardPort(int port) {
    if (port < 0 || port >= kBoardDisplayPorts) return {};
    Outcome unused = Outcome::NotRead;
    Outcome& outcome = port < kBoardPorts ? m_outcome[kModuleChannels + port] : unused;
    m_display.m_bQueueFlagA[port] = false;
    m_display.m_bQueueFlagB[port] = false;
    unsigned int count = 0;
    Kel_Status status = m_boards.GetQueueCount(port, &count);
    BoardRead failed;
    failed.failed = true;
    outcome = OutcomeOf(status);
    if (status != Status_Success) return failed;
    const unsigned int n = count & kMaxQueueRead;
    if (n == 0) return {};
    status = m_boards.ReadQueue2(port, m_records, n);
    outcome = OutcomeOf(status);
    if (status != Status_Success) return failed;

    // The acquisition cycle averages an interval over its records, not over its reads; in microamperes
    // per record, so that a read of one record gives the same bits as the mean below.
    BoardRead read;
    double sum = 0.0;
    bool flagA = false;
    bool flagB = false;
    for (unsigned int i = 0; i < n; ++i) {
        sum += m_records[i].Value;
        read.sumMicroamps += m_records[i].Value / 1000;
        flagA = flagA || (m_records[i].Flags & kQueueFlagA) != 0;
        flagB = flagB || (m_records[i].Flags & kQueueFlagB) != 0;
    }
    m_display.m_bQueueFlagA[port] = flagA;
    m_display.m_bQueueFlagB[port] = flagB;
    m_display.m_dDisplayFactor[port] = kBoardDisplayFactor;
    read.reading = (sum / n) / 1000;
    read.records = n;
    return read;
}

}  // namespace zor
