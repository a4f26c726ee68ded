#include "AcquisitionCycle.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "ChannelInfo.h"
#include "ClassicNumber.h"
#include "DeviceBackend.h"
#include "DeviceLanes.h"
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

Presence PresenceOf(const MonitorState& state) {
    Presence presence;
    std::copy(std::begin(state.m_bPresent), std::end(state.m_bPresent), std::begin(presence.present));
    return presence;
}

StartResult AcquisitionCycle::Start(std::string_view intervalText) {
    if (BeginStart(intervalText) == StartResult::IntervalRefused) return StartResult::IntervalRefused;
    ArmBoardPorts();
    CompleteStart(ReadsRunDevices() ? ReadRunDevices(PresenceOf(m_state)) : RunDevices{});
    return StartResult::Started;
}

StartResult AcquisitionCycle::BeginStart(std::string_view intervalText) {
    double interval = 0.0;
    if (!IntervalFromText(intervalText, &interval)) return StartResult::IntervalRefused;
    const int ticks = TicksPerInterval(interval);

    ClearAccumulators();
    m_state.m_bRunning = 1;
    m_doc.m_dInterval = interval;
    m_state.m_nTickCountdown = ticks;
    m_fullReported = false;
    m_runJournaled = false;
    m_runFirstIndex = m_doc.m_nCount;
    // A new run holds nothing of the last one: its boards may have been changed in between.
    std::fill(std::begin(m_board), std::end(m_board), BoardInterval{});
    m_firstInterval = true;
    m_firstPoint = {};
    return StartResult::Started;
}

RunDevices AcquisitionCycle::ReadRunDevices(const Presence& presence) {
    RunDevices devices;
    for (int ch = 0; ch < kChannelCount; ++ch) {
        if (!presence.present[ch]) continue;
        DeviceLanes::Talking(ch);
        if (ch < kModuleChannels) {
            const std::string serial = GetModuleSerialText(m_reader.Modules(), ch);
            devices.serial[ch] = Latin1ToUtf8(serial.data(), serial.size());
            devices.controlVolt[ch] = m_reader.Modules().GetZorVolt(ch);
        } else {
            devices.serial[ch] = GetBoardSerialText(m_reader.Boards(), ch - kModuleChannels);
        }
    }
    return devices;
}

void AcquisitionCycle::CompleteStart(const RunDevices& devices) {
    KeepRunDevices(devices);
    JournalRunStart();
    m_schedule.Start();
}

// What the run measures with: each present channel's device serial and each present module's control
// voltage, as the devices gave them; the record's settings beside them.
void AcquisitionCycle::KeepRunDevices(const RunDevices& devices) {
    if (!ReadsRunDevices()) return;
    m_run = RunSettings{};
    for (int ch = 0; ch < kChannelCount; ++ch) {
        m_run.present[ch] = m_state.m_bPresent[ch] != 0;
        m_run.controlVolt[ch] = m_doc.m_dControlVolt[ch];
        if (!m_run.present[ch]) continue;
        m_run.serial[ch] = devices.serial[ch];
        if (ch >= kModuleChannels) continue;
        m_run.controlVolt[ch] = devices.controlVolt[ch];
        // A module that did not answer (-1.0) leaves the record as it was.
        if (m_recordReadVoltages && m_run.controlVolt[ch] >= 0.0) m_doc.m_dControlVolt[ch] = m_run.controlVolt[ch];
    }
}

// The run row: the devices as Start read them, and the record's settings and count as they are now.
void AcquisitionCycle::JournalRunStart() {
    if (m_log == nullptr) return;
    m_run.interval = m_doc.m_dInterval;
    m_run.upper = m_doc.m_dUpper;
    m_run.lower = m_doc.m_dLower;
    m_run.firstIndex = m_doc.m_nCount;
    m_run.startElapsed = m_state.m_dElapsed;
    m_run.simulated = SimulatedBenchInUse();
    std::copy(std::begin(m_doc.m_dControlVolt), std::end(m_doc.m_dControlVolt), m_run.recordVolt);
    m_log->BeginRun(m_run);
    m_runJournaled = true;
}

void AcquisitionCycle::RecordEmptied() {
    if (!m_state.m_bRunning || !m_runJournaled) return;
    m_log->EndRun(RunEnd::Cleared);
    JournalRunStart();
}

// The record's eight slots as stored, so that restoring gives back the record file's bytes as well.
void AcquisitionCycle::JournalPoint(int pointIndex, double time) {
    if (m_log == nullptr) return;
    double values[kChannelCount];
    for (int ch = 0; ch < kChannelCount; ++ch) values[ch] = m_doc.m_dValue[ch][pointIndex];
    m_log->AddPoint(pointIndex, time, values);
}

void AcquisitionCycle::Stop() {
    EndRun();
    SwitchLedsOff();
}

void AcquisitionCycle::EndRun() {
    ClearAccumulators();
    // A first point still waiting for a board's first record is dropped with the interval under way.
    m_firstPoint = {};
    m_state.m_bRunning = 0;
    m_state.m_nTickCountdown = 2;
    if (m_log != nullptr && m_runJournaled) m_log->EndRun(RunEnd::Stopped);
    m_runJournaled = false;
}

void AcquisitionCycle::SwitchLedsOff() {
    for (int port = 0; port < kBoardPorts; ++port) SwitchLedOff(port);
}

void AcquisitionCycle::SwitchLedOff(int port) {
    DeviceLanes::Talking(kModuleChannels + port);
    m_reader.Boards().SetLed(port, PdaLed1, LedOff);
}

void AcquisitionCycle::ArmBoardPorts() {
    BoardAccess& boards = m_reader.Boards();
    for (int port = 0; port < kBoardPorts; ++port) {
        DeviceLanes::Talking(kModuleChannels + port);
        unsigned int count = 0;
        if (boards.ClearTimeStamp(port) != Status_Success) continue;
        if (boards.ClearQueue(port) != Status_Success) continue;
        if (boards.GetQueueCount(port, &count) != Status_Success) continue;
        boards.SetLed(port, PdaLed1, LedOn);
    }
}

const TickResult& AcquisitionCycle::Tick(std::string_view unit) {
    TickReadings readings;
    if (TickReads()) readings = ReadTick(PresenceOf(m_state));
    return FinishTick(readings, unit);
}

TickReadings AcquisitionCycle::ReadTick(const Presence& presence) {
    TickReadings readings;
    readings.taken = true;
    for (int ch = 0; ch < kChannelCount; ++ch) {
        if (!presence.present[ch]) continue;
        DeviceLanes::Talking(ch);
        readings.read[ch] = true;
        readings.channel[ch] = m_reader.Take(ch);
    }
    return readings;
}

const TickResult& AcquisitionCycle::FinishTick(const TickReadings& readings, std::string_view unit) {
    // The record's interval may change under a run (a record opened meanwhile); one tick is the least.
    const int ticks = std::max(1, TicksPerInterval(m_doc.m_dInterval));
    m_result.redrawGraph = false;
    m_result.recordFull = false;
    m_result.fellBehind = false;
    m_result.journalNotice = m_log != nullptr ? m_log->TakeNotice() : JournalNotice::None;
    std::fill(std::begin(m_result.hasLabel), std::end(m_result.hasLabel), false);

    m_result.rearmTimer = m_state.m_bRunning != 0;
    if (m_state.m_nTickCountdown > 0 && readings.taken) KeepReadings(readings);
    const bool intervalEnds = m_state.m_nTickCountdown <= 0 || --m_state.m_nTickCountdown == 0;
    if (m_firstPoint.waiting) FinishFirstPoint(intervalEnds, unit);
    if (intervalEnds) CompleteInterval(ticks, unit);
    // After the work, so that its cost comes out of the wait instead of being added to it.
    if (m_result.rearmTimer) {
        const TickSchedule::Wait next = m_schedule.Next();
        m_result.wait = next.wait;
        m_result.fellBehind = next.fellBehind;
    }
    return m_result;
}

void AcquisitionCycle::ClearAccumulators() {
    std::fill(std::begin(m_state.m_dAccum), std::end(m_state.m_dAccum), 0.0);
    for (BoardInterval& board : m_board) {
        board.records = 0;
        board.failedTicks = 0;
    }
}

void AcquisitionCycle::KeepReadings(const TickReadings& readings) {
    for (int ch = 0; ch < kChannelCount; ++ch) {
        if (!readings.read[ch] || !m_state.m_bPresent[ch]) continue;
        const ChannelReader::Reading& reading = readings.channel[ch];
        m_reader.Note(ch, reading);
        if (ch < kModuleChannels) {
            m_state.m_dAccum[ch] += reading.value;
        } else {
            KeepBoardReading(ch - kModuleChannels, reading);
        }
    }
}

// A board queues records on its own clock, which drifts against the PC's: a tick may find none and the
// next two, and a tick held up by a slow exchange finds all that queued meanwhile while the ticks that
// catch up find none. So a port's interval is averaged over the records it delivered, not over its reads.
void AcquisitionCycle::KeepBoardReading(int port, const ChannelReader::Reading& reading) {
    BoardInterval& board = m_board[port];
    if (reading.failed) ++board.failedTicks;
    board.records += reading.records;
    m_state.m_dAccum[kModuleChannels + port] += reading.sumMicroamps;
}

// The port's average over the interval: the mean of its records. An interval that answered without a
// record holds the port's last mean of this run (none yet: 0.0). Each tick whose exchanges failed stands
// for a reading of 0.0 among the interval's ticks, as a failed reading always did: a whole interval of
// failures stores 0.0, and one that failed in part is lowered by the share that failed, so that a fault
// shows in the record instead of being hidden behind the records that came through.
double AcquisitionCycle::BoardAverage(int port, int ticks) {
    BoardInterval& board = m_board[port];
    if (board.records > 0) {
        board.held = m_state.m_dAccum[kModuleChannels + port] / board.records;
        board.hasHeld = true;
    }
    const int answered = ticks - std::min(board.failedTicks, ticks);
    if (answered == 0) return 0.0;
    if (answered == ticks) return board.held;
    return board.held * answered / ticks;
}

void AcquisitionCycle::CompleteInterval(int ticks, std::string_view unit) {
    m_state.m_nTickCountdown = ticks;
    double average[kChannelCount] = {};
    for (int ch = 0; ch < kChannelCount; ++ch) {
        if (!m_state.m_bPresent[ch]) continue;
        average[ch] = ch < kModuleChannels ? m_state.m_dAccum[ch] / ticks : BoardAverage(ch - kModuleChannels, ticks);
    }
    const bool held = m_firstInterval && HoldFirstPoint(ticks, average);
    m_firstInterval = false;
    // Also when full, so that the labels keep showing each interval's own average.
    ClearAccumulators();
    if (!held) StorePoint(average, unit);
}

// A board whose clock runs slow can leave the run's first interval without a record when the interval is
// a single tick: the first record comes a few milliseconds after it. There is no earlier value to hold,
// so the first point waits for that record, at most one interval more, instead of storing 0.0 for a port
// that answers. Its time stamp stays the run's first; only its arrival is later.
bool AcquisitionCycle::HoldFirstPoint(int ticks, const double (&average)[kChannelCount]) {
    if (!m_state.m_bRunning) return false;
    FirstPoint first;
    for (int port = 0; port < kBoardPorts; ++port) {
        const BoardInterval& board = m_board[port];
        first.portWaits[port] = m_state.m_bPresent[kModuleChannels + port] && !board.hasHeld &&
                                board.failedTicks < ticks;
        first.waiting = first.waiting || first.portWaits[port];
    }
    if (!first.waiting) return false;
    std::copy(std::begin(average), std::end(average), std::begin(first.average));
    m_firstPoint = first;
    return true;
}

// Called after each tick's reads while the first point waits; the waiting ports take the mean of the
// records they have delivered so far in the current interval, and when that interval ends without them,
// they keep 0.0.
void AcquisitionCycle::FinishFirstPoint(bool intervalEnds, std::string_view unit) {
    bool stillWaiting = false;
    for (int port = 0; port < kBoardPorts; ++port) {
        if (!m_firstPoint.portWaits[port]) continue;
        const BoardInterval& board = m_board[port];
        if (board.records == 0) {
            stillWaiting = true;
            continue;
        }
        m_firstPoint.average[kModuleChannels + port] = m_state.m_dAccum[kModuleChannels + port] / board.records;
        m_firstPoint.portWaits[port] = false;
    }
    if (stillWaiting && !intervalEnds) return;
    m_firstPoint.waiting = false;
    StorePoint(m_firstPoint.average, unit);
}

void AcquisitionCycle::StorePoint(const double (&average)[kChannelCount], std::string_view unit) {
    const int pointIndex = m_doc.m_nCount;
    if (m_pointLimit > 0 && pointIndex - m_runFirstIndex >= m_pointLimit) return;
    const bool room = pointIndex < CTestZorDoc::kMaxPoints;
    bool stored = false;
    for (int ch = 0; m_state.m_bRunning && ch < kChannelCount; ++ch) {
        if (!m_state.m_bPresent[ch]) continue;
        const double value = LabelAverage(ch, average[ch], unit);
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
