// The pace and the end of a run without a window: the 100 ms tick schedule, Ctrl+C and SIGTERM, and the
// progress line on a terminal.
#ifndef ZOR_CLI_RUNCONTROL_H
#define ZOR_CLI_RUNCONTROL_H

#include <chrono>
#include <string>

#include "AcquisitionCycle.h"
#include "MonitorState.h"

namespace zor::cli {

// Ticks at start + k × 100 ms on the monotonic clock: a slow tick makes the next one come sooner instead
// of shifting every later one.
class TickSchedule {
public:
    TickSchedule() : m_start(std::chrono::steady_clock::now()) {}
    // Sleeps until the next tick is due; a due tick returns at once.
    void WaitForNextTick();
    std::chrono::steady_clock::duration Elapsed() const { return std::chrono::steady_clock::now() - m_start; }

private:
    std::chrono::steady_clock::time_point m_start;
    long long m_ticks = 0;
};

// Ctrl+C and SIGTERM ask the run to end; the loop looks at the request after each tick, so the run ends
// within a tick and its file is written. A second Ctrl+C ends the program at once.
void CatchStopSignals();
bool StopRequested();

// "points, elapsed time, each channel's latest label" on standard error when it is a terminal, at most
// four times a second; nothing otherwise.
class ProgressLine {
public:
    ProgressLine();
    void Update(const TickResult& tick, const MonitorState& state, int points,
                std::chrono::steady_clock::duration elapsed);
    // Ends the line so that what follows starts on a line of its own.
    void Finish();

private:
    bool m_terminal;
    bool m_shown = false;
    std::chrono::steady_clock::time_point m_last{};
    std::string m_label[kChannelCount];
};

}  // namespace zor::cli

#endif  // ZOR_CLI_RUNCONTROL_H
