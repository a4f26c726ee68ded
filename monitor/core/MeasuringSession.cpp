#include "MeasuringSession.h"

#include <optional>
#include <thread>

#include "MonitorTexts.h"
#include "OutputControls.h"

namespace zor {
namespace {

// The duration is measured by the run's clock, so a run whose ticks were held up still ends on time; the
// tick count alone ends it at the same tick as ever when the ticks keep their schedule.
bool LimitReached(const SessionSettings& settings, long long ticks, int points,
                  std::chrono::steady_clock::duration elapsed) {
    const auto duration = settings.tickLimit * std::chrono::milliseconds(kTickMilliseconds);
    const bool durationOver = settings.tickLimit > 0 && (ticks >= settings.tickLimit || elapsed >= duration);
    return durationOver || (settings.pointLimit > 0 && points >= settings.pointLimit);
}

}  // namespace

MeasuringSession::MeasuringSession(MeasuringDevices& devices, MonitorState& state, CTestZorDoc& doc)
    : m_devices(devices), m_state(state), m_doc(doc) {}

MeasuringSession::~MeasuringSession() {
    m_lanes.Finish(nullptr);
    m_devices.cycle.SetRunLog(nullptr);
}

int MeasuringSession::ChannelWithoutDevice(const SessionSettings& settings, const MonitorState& state) {
    for (int ch = 0; ch < kChannelCount; ++ch) {
        const bool named = settings.hasVoltage[ch] || settings.rangeSelection[ch] >= 0 || settings.led[ch] >= 0;
        if (named && !state.m_bPresent[ch]) return ch;
    }
    return -1;
}

void MeasuringSession::ApplySettings(const SessionSettings& settings) {
    for (int ch = 0; ch < kChannelCount; ++ch) {
        if (settings.led[ch] >= 0) ApplyLed(ch, settings.led[ch] == 1, m_devices.modules, m_devices.boards);
    }
    for (int ch = 0; ch < kModuleChannels; ++ch) {
        if (settings.hasVoltage[ch]) ApplyControlVoltage(ch, settings.voltageText[ch], m_doc, m_devices.modules);
    }
    for (int ch = kModuleChannels; ch < kChannelCount; ++ch) {
        if (settings.rangeSelection[ch] >= 0) {
            ApplyRangeSelection(ch - kModuleChannels, settings.rangeSelection[ch], m_devices.boards);
        }
    }
}

void MeasuringSession::JournalTo(const std::filesystem::path& path, const JournalLimits& limits) {
    m_journal = std::make_unique<JournalWriter>(path, limits);
    m_devices.cycle.SetRunLog(m_journal.get());
}

SessionOutcome MeasuringSession::Run(const SessionSettings& settings, const std::function<bool()>& stopRequested,
                                     const TickDone& tickDone) {
    DeviceLossWatch loss;
    const std::string unit = MicroampUnitText().toStdString();
    AcquisitionCycle& cycle = m_devices.cycle;
    cycle.SetPointLimit(settings.pointLimit);
    cycle.Start(settings.intervalText);
    const Presence presence = PresenceOf(m_state);
    // The cycle keeps the run's schedule, as for the form: each tick says how long to wait for the next.
    const auto started = std::chrono::steady_clock::now();
    std::chrono::milliseconds wait{kTickMilliseconds};
    SessionOutcome outcome;
    for (long long ticks = 1;; ++ticks) {
        std::this_thread::sleep_for(wait);
        if (stopRequested()) break;
        const int pointOfThisTick = m_doc.m_nCount;
        // Each channel is read on its own lane; the stop is looked at while the readings are awaited, and
        // a device that holds its exchange costs only its own reading.
        TickReadings readings;
        if (cycle.TickReads()) {
            const std::optional<TickReadings> read =
                m_tickReader.Read(presence, std::chrono::steady_clock::now() + kTickReadDeadline, stopRequested);
            if (!read) break;
            readings = *read;
        }
        const TickResult& tick = cycle.FinishTick(readings, unit);
        wait = tick.wait;
        const int points = m_doc.m_nCount;
        if (!tickDone(tick, points, std::chrono::steady_clock::now() - started)) {
            outcome.end = SessionEnd::TickDoneEnded;
            break;
        }
        outcome.lost = loss.Check(readings, m_state, pointOfThisTick);
        if (outcome.lost.channel >= 0) {
            outcome.end = SessionEnd::DeviceLost;
            break;
        }
        if (tick.recordFull) {
            outcome.end = SessionEnd::RecordFull;
            break;
        }
        if (LimitReached(settings, ticks, points, std::chrono::steady_clock::now() - started)) {
            outcome.end = SessionEnd::Limit;
            break;
        }
    }
    // The board LEDs go off with the end, after any reading still in flight.
    cycle.EndRun();
    return outcome;
}

void MeasuringSession::PostEnd(bool release) {
    MeasuringDevices& devices = m_devices;
    const Presence presence = PresenceOf(m_state);
    for (int ch = 0; ch < kChannelCount; ++ch) {
        m_lanes.Post(ch, [&devices, presence, ch, release] {
            if (ch >= kModuleChannels) devices.cycle.SwitchLedOff(ch - kModuleChannels);
            if (!release || !presence.present[ch]) return;
            if (ch < kModuleChannels) {
                devices.modules.CloseZorDevice(ch);
            } else {
                devices.boards.CloseUsb(ch - kModuleChannels);
            }
        });
    }
}

void MeasuringSession::FinishJournal(const std::function<void(JournalNotice)>& report) {
    if (!m_journal) return;
    m_journal->Flush();
    for (JournalNotice notice; (notice = m_journal->TakeNotice()) != JournalNotice::None;) report(notice);
    m_devices.cycle.SetRunLog(nullptr);
    m_journal.reset();
}

}  // namespace zor
