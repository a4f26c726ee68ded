// The measuring cycle below the widgets: Start and Stop, and the 100 ms tick that reads every present
// channel, averages each display interval and stores it as one point of the record. The ticks keep to
// the run's own schedule (TickSchedule.h). The form only arms its single-shot timer for the wait each
// tick gives, sets the texts and enables the controls that the results ask for.
#ifndef ZOR_MONITOR_ACQUISITIONCYCLE_H
#define ZOR_MONITOR_ACQUISITIONCYCLE_H

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "AcquisitionReader.h"
#include "MonitorState.h"
#include "RunLog.h"
#include "TestZorDoc.h"
#include "TickSchedule.h"

namespace zor {

inline constexpr int kTickMilliseconds = 100;
// Follows the "Setting range" text in the message that refuses a display interval.
inline constexpr char kIntervalRangeSuffix[] = " 0.1～999";
// The longest display interval Start takes, seconds: the top of that range ("1e8" fits the edit too).
inline constexpr double kMaxIntervalSeconds = 999.0;

// Ticks in one display interval: the interval × 10, truncated; 0 when that gives no usable count
// (below one tick, negative, not a number, or too large to count).
int TicksPerInterval(double intervalSeconds);

// The interval edit's text as Start reads it. False when Start would refuse it: the caller shows the
// interval's range (IntervalRangeText).
bool IntervalFromText(std::string_view text, double* intervalSeconds);

// The time stamps a run from a cleared record gives its first count points: 0, then one interval more
// per point, added up as the cycle adds them. A record file keeps no time stamps; every channel of a
// point shares its stamp.
std::vector<double> StampsAsStored(int count, double interval);

enum class StartResult {
    Started,          // lock the controls, caption "Stop", arm timer 1 with kTickMilliseconds
    IntervalRefused,  // show the input-error box with the range; nothing started, nothing changed
};

// What the form does after a tick. The cycle keeps one of these and reuses it, so a tick allocates
// nothing beyond the label texts.
struct TickResult {
    bool rearmTimer = false;   // arm timer 1 again, with wait
    std::chrono::milliseconds wait{kTickMilliseconds};  // until the run's next step; zero when overdue
    bool fellBehind = false;   // the devices did not keep the pace; said once per run
    bool redrawGraph = false;  // run OnBnClickedUpdate, then DrawGraph
    bool recordFull = false;   // a point was lost for want of room; said once per run
    JournalNotice journalNotice = JournalNotice::None;  // for the status bar, at most once per run each
    bool hasLabel[kChannelCount] = {};
    std::string label[kChannelCount];
};

// The channels detection found, as the device side of a step gets them: a copy, so that the devices can
// be read on their own thread while the form keeps its flags.
struct Presence {
    int present[kChannelCount] = {};
};
Presence PresenceOf(const MonitorState& state);

// What a tick read from the devices, channel by channel; nothing of it is kept yet.
struct TickReadings {
    bool taken = false;                         // the tick read (its countdown was running)
    bool read[kChannelCount] = {};              // the channel was present and read
    ChannelReader::Reading channel[kChannelCount];
};

// What Start reads of the run's devices for the journal's run row: each present channel's device serial,
// in UTF-8, and each present module's control voltage (-1.0 when the module did not answer).
struct RunDevices {
    std::string serial[kChannelCount];
    double controlVolt[kModuleChannels] = {-1.0, -1.0, -1.0, -1.0};
};

// Start, Stop and Tick each come in two halves: one that only talks to the devices (ArmBoardPorts,
// ReadRunDevices, SwitchLedsOff, ReadTick) and may run on the device thread, and one that only keeps state,
// the record and the journal (BeginStart, CompleteStart, EndRun, FinishTick) on the thread that owns them.
// Start, Stop and Tick run both halves in the order a run has always had, for a caller on one thread.
class AcquisitionCycle {
public:
    // clock: the schedule's monotonic clock; empty for the system's.
    AcquisitionCycle(MonitorState& state, CTestZorDoc& doc, ChannelReader& reader, TickSchedule::Clock clock = {})
        : m_state(state), m_doc(doc), m_reader(reader),
          m_schedule(std::chrono::milliseconds(kTickMilliseconds), std::move(clock)) {}

    // intervalText is the interval edit's text; an accepted interval is stored in the record, and the
    // run's schedule starts now.
    StartResult Start(std::string_view intervalText);
    // Leaves a tick that is already armed to arrive: it reads once more and stores nothing.
    void Stop();
    // unit is the operator's text for microamperes.
    const TickResult& Tick(std::string_view unit);

    // Takes the interval and sets the run's state; the devices are armed next, and CompleteStart begins
    // the journal's run and the schedule.
    StartResult BeginStart(std::string_view intervalText);
    // Clears each board port's time stamp and queue and lights its LED; a port that fails is left alone.
    void ArmBoardPorts();
    // Whether Start reads the devices' serials and voltages: for a journal, or for the record's voltages.
    bool ReadsRunDevices() const { return m_log != nullptr || m_recordReadVoltages; }
    RunDevices ReadRunDevices(const Presence& presence);
    // The devices are read before the schedule starts, so their exchanges do not make the first tick late.
    void CompleteStart(const RunDevices& devices);

    // The state half of Stop; the journal's run ends, if CompleteStart began one.
    void EndRun();
    void SwitchLedsOff();
    // One board port's share of SwitchLedsOff, for a caller that talks to each port on its own lane.
    void SwitchLedOff(int port);

    // Whether the coming tick reads the devices; ReadTick reads the present channels, FinishTick keeps
    // what they gave (the readings of a tick that did not read are ignored).
    bool TickReads() const { return m_state.m_nTickCountdown > 0; }
    TickReadings ReadTick(const Presence& presence);
    const TickResult& FinishTick(const TickReadings& readings, std::string_view unit);

    // The journal each run and each stored point go to; null for none. Not changed during a run.
    void SetRunLog(RunLog* log) { m_log = log; }
    RunLog* GetRunLog() const { return m_log; }

    // Start reads each present module's control voltage (for the journal); with this set, the voltages
    // it reads also become the record's, so a record file says what the modules measured with.
    void SetRecordReadVoltages(bool record) { m_recordReadVoltages = record; }

    // The most points the record takes in this run, from the count Start found (0: as many as fit). A run
    // that ends at a count stores no more in the tick that stores two: a first point that waited for a slow
    // board's first record, and the interval that ended with it.
    void SetPointLimit(int points) { m_pointLimit = points; }

    // The record was emptied while the run goes on (New, Open, a dropped file): the journal's run ends
    // and a new one starts from the emptied record with the same devices.
    void RecordEmptied();

private:
    // One board port's share of the current interval, and what it holds for the rest of the run.
    struct BoardInterval {
        unsigned records = 0;    // records delivered in this interval; m_dAccum holds their sum
        int failedTicks = 0;     // ticks of this interval whose exchanges failed
        bool hasHeld = false;    // the port has delivered a record in this run
        double held = 0.0;       // the mean of the port's latest interval that delivered records
    };
    // The run's first point while a board port that answers has not yet delivered its first record.
    struct FirstPoint {
        bool waiting = false;
        bool portWaits[kBoardPorts] = {};
        double average[kChannelCount] = {};
    };

    void ClearAccumulators();
    void KeepReadings(const TickReadings& readings);
    void KeepBoardReading(int port, const ChannelReader::Reading& reading);
    void CompleteInterval(int ticks, std::string_view unit);
    bool HoldFirstPoint(int ticks, const double (&average)[kChannelCount]);
    void FinishFirstPoint(bool intervalEnds, std::string_view unit);
    double BoardAverage(int port, int ticks);
    void StorePoint(const double (&average)[kChannelCount], std::string_view unit);
    double LabelAverage(int ch, double average, std::string_view unit);
    void KeepRunDevices(const RunDevices& devices);
    void JournalRunStart();
    void JournalPoint(int pointIndex, double time);

    MonitorState& m_state;
    CTestZorDoc& m_doc;
    ChannelReader& m_reader;
    TickSchedule m_schedule;
    TickResult m_result;
    bool m_fullReported = false;
    bool m_firstInterval = false;  // the run has not completed an interval yet
    BoardInterval m_board[kBoardPorts];
    FirstPoint m_firstPoint;
    bool m_runJournaled = false;   // the journal has this run's row, so Stop ends it
    RunLog* m_log = nullptr;
    bool m_recordReadVoltages = false;
    int m_pointLimit = 0;
    int m_runFirstIndex = 0;  // the record's count when the run started
    RunSettings m_run;  // what Start read of the run's devices and settings
};

}  // namespace zor

#endif  // ZOR_MONITOR_ACQUISITIONCYCLE_H
