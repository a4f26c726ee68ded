#include "AcquisitionCycle.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "ChannelInfo.h"
#include "ClassicNumber.h"
#include "ReadingText.h"

namespace zor {

int TicksPerInterval(double intervalSeconds) {
    const double ticks = std::trunc(intervalSeconds * 10);
    if (!(ticks >= 1.0) || ticks > INT_MAX) return 0;
    return static_cast<int>(ticks);
}

bool IntervalFromText(std::string_view text, double* intervalSeconds) {
    // With no whole tick per interval every tick would divide by zero or never complete an interval;
    // above the range the refusal names, the operator asked for what the message says is refused.
    const double interval = ParseClassicDouble(text);
    if (TicksPerInterval(interval) < 1 || interval > kMaxIntervalSeconds) return false;
    *intervalSeconds = interval;
    return true;
}

std::vector<double> StampsAsStored(int count, double interval) {
    std::vector<double> stamps(static_cast<std::size_t>(std::clamp(count, 0, CTestZorDoc::kMaxPoints)));
    double elapsed = 0.0;
    for (double& stamp : stamps) {
        stamp = elapsed;
        elapsed += interval;
    }
    return stamps;
}

StartResult AcquisitionCycle::Start(std::string_view intervalText) {
    double interval = 0.0;
    if (!IntervalFromText(intervalText, &interval)) return StartResult::IntervalRefused;
    const int ticks = TicksPerInterval(interval);

    ClearAccumulators();
    m_state.m_bRunning = 1;
    m_doc.m_dInterval = interval;
    m_state.m_nTickCountdown = ticks;
    m_fullReported = false;
    m_catchUp = false;
    std::fill(std::begin(m_lastBoardReading), std::end(m_lastBoardReading), 0.0);
    ArmBoardPorts();
    // The serials are read before the schedule starts, so their exchanges do not make the first tick late.
    JournalRunStart();
    m_schedule.Start();
    return StartResult::Started;
}

// The run row says what was measured with what: the settings and each present channel's device serial,
// in UTF-8 as the program shows it.
void AcquisitionCycle::JournalRunStart() {
    if (m_log == nullptr) return;
    RunSettings run;
    run.interval = m_doc.m_dInterval;
    run.upper = m_doc.m_dUpper;
    run.lower = m_doc.m_dLower;
    run.firstIndex = m_doc.m_nCount;
    run.startElapsed = m_state.m_dElapsed;
    for (int ch = 0; ch < kChannelCount; ++ch) {
        run.controlVolt[ch] = m_doc.m_dControlVolt[ch];
        run.present[ch] = m_state.m_bPresent[ch] != 0;
        if (!run.present[ch]) continue;
        if (ch < kModuleChannels) {
            const std::string serial = GetModuleSerialText(m_reader.Modules(), ch);
            run.serial[ch] = Latin1ToUtf8(serial.data(), serial.size());
        } else {
            run.serial[ch] = GetBoardSerialText(m_reader.Boards(), ch - kModuleChannels);
        }
    }
    m_log->BeginRun(run);
}

// The record's eight slots as stored, so that restoring gives back the record file's bytes as well.
void AcquisitionCycle::JournalPoint(int pointIndex, double time) {
    if (m_log == nullptr) return;
    double values[kChannelCount];
    for (int ch = 0; ch < kChannelCount; ++ch) values[ch] = m_doc.m_dValue[ch][pointIndex];
    m_log->AddPoint(pointIndex, time, values);
}

void AcquisitionCycle::Stop() {
    ClearAccumulators();
    m_state.m_bRunning = 0;
    m_state.m_nTickCountdown = 2;
    if (m_log != nullptr) m_log->EndRun(RunEnd::Stopped);
    for (int port = 0; port < kBoardPorts; ++port) m_reader.Boards().SetLed(port, PdaLed1, LedOff);
}

void AcquisitionCycle::ArmBoardPorts() {
    BoardAccess& boards = m_reader.Boards();
    for (int port = 0; port < kBoardPorts; ++port) {
        unsigned int count = 0;
        if (boards.ClearTimeStamp(port) != Status_Success) continue;
        if (boards.ClearQueue(port) != Status_Success) continue;
        if (boards.GetQueueCount(port, &count) != Status_Success) continue;
        boards.SetLed(port, PdaLed1, LedOn);
    }
}

const TickResult& AcquisitionCycle::Tick(std::string_view unit) {
    const int pointIndex = m_doc.m_nCount;
    // The record's interval may change under a run (a record opened meanwhile); one tick is the least.
    const int ticks = std::max(1, TicksPerInterval(m_doc.m_dInterval));
    m_result.redrawGraph = false;
    m_result.recordFull = false;
    m_result.fellBehind = false;
    m_result.journalNotice = m_log != nullptr ? m_log->TakeNotice() : JournalNotice::None;
    std::fill(std::begin(m_result.hasLabel), std::end(m_result.hasLabel), false);

    m_result.rearmTimer = m_state.m_bRunning != 0;
    if (m_state.m_nTickCountdown > 0) ReadPresentChannels();
    if (m_state.m_nTickCountdown <= 0 || --m_state.m_nTickCountdown == 0) CompleteInterval(pointIndex, ticks, unit);
    // After the work, so that its cost comes out of the wait instead of being added to it.
    if (m_result.rearmTimer) {
        const TickSchedule::Wait next = m_schedule.Next();
        m_result.wait = next.wait;
        m_result.fellBehind = next.fellBehind;
        m_catchUp = next.catchUp;
    }
    return m_result;
}

void AcquisitionCycle::ClearAccumulators() { std::fill(std::begin(m_state.m_dAccum), std::end(m_state.m_dAccum), 0.0); }

void AcquisitionCycle::ReadPresentChannels() {
    for (int ch = 0; ch < kChannelCount; ++ch) {
        if (!m_state.m_bPresent[ch]) continue;
        m_state.m_dAccum[ch] += ch < kModuleChannels ? m_reader.ReadChannel(ch) : ReadBoard(ch - kModuleChannels);
    }
}

// A late tick's read takes every record queued while it was held up, and the catch-up ticks that follow
// at once then find the queue empty. Adding 0.0 for each of them would cut the interval's average by the
// steps the stall covered (a 1 s stall in a 1 s interval stored about a tenth of the current), so they
// repeat the late mean instead: the sum then weights it by the steps it covered. A tick on time with an
// empty queue still adds 0.0, and so does a failed exchange.
double AcquisitionCycle::ReadBoard(int port) {
    const ChannelReader::BoardRead read = m_reader.ReadBoardPort(port);
    if (read.empty && m_catchUp) return m_lastBoardReading[port];
    m_lastBoardReading[port] = read.reading;
    return read.reading;
}

void AcquisitionCycle::CompleteInterval(int pointIndex, int ticks, std::string_view unit) {
    m_state.m_nTickCountdown = ticks;
    const bool room = pointIndex < CTestZorDoc::kMaxPoints;
    bool stored = false;
    for (int ch = 0; m_state.m_bRunning && ch < kChannelCount; ++ch) {
        if (!m_state.m_bPresent[ch]) continue;
        const double value = LabelAverage(ch, m_state.m_dAccum[ch] / ticks, unit);
        if (!room) continue;
        m_doc.m_dValue[ch][pointIndex] = value;
        m_doc.m_dTime[ch][pointIndex] = m_state.m_dElapsed;
        stored = true;
    }
    if (stored) {
        JournalPoint(pointIndex, m_state.m_dElapsed);
        m_state.m_dElapsed += m_doc.m_dInterval;
    }
    if (room) ++m_doc.m_nCount;
    // Also when full, so that the labels keep showing each interval's own average.
    ClearAccumulators();

    if (!room && m_state.m_bRunning && !m_fullReported) {
        m_result.recordFull = true;
        m_fullReported = true;
    }
    m_result.redrawGraph = m_doc.m_nCount >= 2;
}

// Sets the channel's label text and gives back the value to store (a module's is limited).
double AcquisitionCycle::LabelAverage(int ch, double average, std::string_view unit) {
    m_result.hasLabel[ch] = true;
    if (ch < kModuleChannels) {
        ModuleReading reading = ModuleReadingText(average, unit);
        m_result.label[ch] = std::move(reading.text);
        return reading.value;
    }
    const int port = ch - kModuleChannels;
    m_result.label[ch] = BoardReadingText(average * m_reader.Display().m_dDisplayFactor[port], unit);
    return average;
}

}  // namespace zor
