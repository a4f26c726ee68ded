/*
 * Turns device answers into channel readings in microamperes. Take gets a reading from the device
 * without touching the shared outcomes or display state, and Note then stores it; ReadChannel runs
 * both in turn, and ReadBoardQueue does the same for a board port. Outcomes wait per channel until
 * TakeOutcome fetches and resets them. Channels below kModuleChannels go to a module, the rest to
 * a board port's record queue.
 */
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
    if (ch < 0 || ch >= kChannelCount) return 0.0;
    const Reading reading = Take(ch);
    Note(ch, reading);
    return reading.value;
}

double ChannelReader::ReadBoardQueue(int port) {
    if (port < 0 || port >= kBoardDisplayPorts) return 0.0;
    const Reading reading = TakeBoard(port);
    // Ports 4 to 7 have display state but no channel, so storing their outcome would run past the
    // end of m_outcome.
    if (port < kBoardPorts) m_outcome[kModuleChannels + port] = reading.outcome;
    ApplyDisplay(port, reading);
    return reading.value;
}

ChannelReader::Outcome ChannelReader::TakeOutcome(int ch) {
    if (ch < 0 || ch >= kChannelCount) return Outcome::NotRead;
    const Outcome outcome = m_outcome[ch];
    m_outcome[ch] = Outcome::NotRead;
    return outcome;
}

ChannelReader::Reading ChannelReader::Take(int ch) {
    if (ch < 0 || ch >= kChannelCount) return {};
    if (ch >= kModuleChannels) return TakeBoard(ch - kModuleChannels);
    Reading reading;
    reading.value = m_modules.GetZorData(ch);
    reading.outcome = reading.value == 0.0 ? Outcome::ZeroReading : Outcome::Answered;
    return reading;
}

void ChannelReader::Note(int ch, const Reading& reading) {
    if (ch < 0 || ch >= kChannelCount) return;
    m_outcome[ch] = reading.outcome;
    if (ch >= kModuleChannels) ApplyDisplay(ch - kModuleChannels, reading);
}

void ChannelReader::ApplyDisplay(int port, const Reading& reading) {
    m_display.m_bQueueFlagA[port] = reading.flagA;
    m_display.m_bQueueFlagB[port] = reading.flagB;
    // The flags are overwritten by every reading, so an empty or failed read clears them, while
    // the factor stays as the last read with records left it.
    if (reading.displayed) m_display.m_dDisplayFactor[port] = kBoardDisplayFactor;
}

ChannelReader::Reading ChannelReader::TakeBoard(int port) {
    Reading reading;
    unsigned int count = 0;
    Kel_Status status = m_boards.GetQueueCount(port, &count);
    reading.outcome = OutcomeOf(status);
    reading.failed = status != Status_Success;
    if (reading.failed) return reading;
    // The mask keeps n at 511 or less, within the 512-record buffer; a count of 520 reads 8
    // records.
    const unsigned int n = count & kMaxQueueRead;
    if (n == 0) return reading;
    Kel_QueueData2* const records = m_records[port];
    status = m_boards.ReadQueue2(port, records, n);
    reading.outcome = OutcomeOf(status);
    reading.failed = status != Status_Success;
    if (reading.failed) return reading;

    // The acquisition cycle averages an interval over its records, not over its reads; in microamperes
    // per record, so that a read of one record gives the same bits as the mean below.
    double sum = 0.0;
    for (unsigned int i = 0; i < n; ++i) {
        sum += records[i].Value;
        reading.sumMicroamps += records[i].Value / 1000;
        reading.flagA = reading.flagA || (records[i].Flags & kQueueFlagA) != 0;
        reading.flagB = reading.flagB || (records[i].Flags & kQueueFlagB) != 0;
    }
    reading.displayed = true;
    // Records of 1000 and 3000 nanoamperes sum to 4000, average 2000 and give 2.0 microamperes; n
    // is not zero here, because an empty queue returned earlier.
    reading.value = (sum / n) / 1000;
    reading.records = n;
    return reading;
}

}  // namespace zor
