// One measuring run without a window: the operator's settings applied in the form's order, the acquisition
// cycle at its own schedule with each channel read on its own device lane, the run journal, and the end at
// a limit, at a stop asked for from any thread, at a full record or at a device that stopped answering.
// zor-cli and the C interface run it; what becomes of the points (files, a stream, a caller's queue) is
// theirs, told after each tick.
#ifndef ZOR_MONITOR_MEASURINGSESSION_H
#define ZOR_MONITOR_MEASURINGSESSION_H

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "DeviceLanes.h"
#include "DeviceLoss.h"
#include "JournalWriter.h"
#include "MeasuringDevices.h"
#include "TickReader.h"

namespace zor {

// What a run is told, as the form's controls would have it, checked before any device is touched.
struct SessionSettings {
    std::string intervalText = "1.0";                     // what the cycle's Start reads
    bool hasVoltage[kChannelCount] = {};
    std::string voltageText[kChannelCount];               // what a Set button reads
    int rangeSelection[kChannelCount] = {-1, -1, -1, -1, -1, -1, -1, -1};  // range list entries, -1 none
    int led[kChannelCount] = {-1, -1, -1, -1, -1, -1, -1, -1};             // -1 as found, 0 off, 1 on
    long long tickLimit = 0;  // 0: none
    int pointLimit = 0;       // 0: none
};

enum class SessionEnd { Limit, Stopped, RecordFull, DeviceLost, TickDoneEnded };

struct SessionOutcome {
    SessionEnd end = SessionEnd::Stopped;
    LostDevice lost;
};

class MeasuringSession {
public:
    // After each tick, on the thread that runs the session, with the record's count and the time since the
    // run started; false ends the run there.
    using TickDone = std::function<bool(const TickResult& tick, int points, std::chrono::steady_clock::duration elapsed)>;

    // The devices, their state and the record outlive the session.
    MeasuringSession(MeasuringDevices& devices, MonitorState& state, CTestZorDoc& doc);
    // The lanes end after the exchanges in flight, which their devices bound.
    ~MeasuringSession();
    MeasuringSession(const MeasuringSession&) = delete;
    MeasuringSession& operator=(const MeasuringSession&) = delete;

    // The first channel that a setting names and detection did not find; -1 when there is none.
    static int ChannelWithoutDevice(const SessionSettings& settings, const MonitorState& state);
    // In the form's order of controls: LED boxes, Set buttons, range lists.
    void ApplySettings(const SessionSettings& settings);
    // The run goes to the journal at path, as the form's runs do, so that a run cut short by a kill or a
    // power cut can still be recovered. Before Run.
    void JournalTo(const std::filesystem::path& path, const JournalLimits& limits);
    const JournalWriter* Journal() const { return m_journal.get(); }

    // Measures until the limits, stopRequested (looked at after each tick's wait and while a tick's
    // readings are awaited), a full record, a lost device or tickDone ends it; the journal's run ends with it.
    SessionOutcome Run(const SessionSettings& settings, const std::function<bool()>& stopRequested,
                       const TickDone& tickDone);

    // After the run: every board LED goes off and, with release, every present device is closed, each on
    // its own lane after what it is still doing, so that a device that hangs holds up only its own.
    void PostEnd(bool release);
    // Everything handed to the journal committed, its notices told, and the journal let go.
    void FinishJournal(const std::function<void(JournalNotice)>& report);
    // A device still holds an exchange that a tick gave up on.
    bool DeviceInExchange() const { return m_tickReader.Outstanding() != 0; }
    DeviceLanes& Lanes() { return m_lanes; }

private:
    MeasuringDevices& m_devices;
    MonitorState& m_state;
    CTestZorDoc& m_doc;
    std::unique_ptr<JournalWriter> m_journal;
    DeviceLanes m_lanes;
    TickReader m_tickReader{m_lanes, m_devices.reader};
};

}  // namespace zor

#endif  // ZOR_MONITOR_MEASURINGSESSION_H
