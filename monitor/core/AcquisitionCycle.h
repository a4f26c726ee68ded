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
    // Clears each board port's time stamp and queue and lights its LED; a port that fails is left alone.
    void ArmBoardPorts();
    // unit is the operator's text for microamperes.
    const TickResult& Tick(std::string_view unit);

    // The journal each run and each stored point go to; null for none. Not changed during a run.
    void SetRunLog(RunLog* log) { m_log = log; }
    RunLog* GetRunLog() const { return m_log; }

private:
    void ClearAccumulators();
    void ReadPresentChannels();
    double ReadBoard(int port);
    void CompleteInterval(int pointIndex, int ticks, std::string_view unit);
    double LabelAverage(int ch, double average, std::string_view unit);
    void JournalRunStart();
    void JournalPoint(int pointIndex, double time);

    MonitorState& m_state;
    CTestZorDoc& m_doc;
    ChannelReader& m_reader;
    TickSchedule m_schedule;
    TickResult m_result;
    bool m_fullReported = false;
    bool m_catchUp = false;                  // this tick follows at once because its step was already due
    double m_lastBoardReading[kBoardPorts] = {};  // each port's last reading of this run
    RunLog* m_log = nullptr;
};

}  // namespace zor

#endif  // ZOR_MONITOR_ACQUISITIONCYCLE_H
