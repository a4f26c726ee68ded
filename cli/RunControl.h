// The end of a run without a window: Ctrl+C, SIGTERM, SIGHUP and a reader that went away, and the
// progress line on a terminal. The pace is the acquisition cycle's own schedule, as in the form.
#ifndef ZOR_CLI_RUNCONTROL_H
#define ZOR_CLI_RUNCONTROL_H

#include <chrono>
#include <cstdint>
#include <string>

#include "AcquisitionCycle.h"
#include "MonitorState.h"

namespace zor::cli {

// Ctrl+C, SIGTERM and SIGHUP (a terminal or an SSH session that went away) ask the run to end; the loop
// looks at the request after each tick, so the run ends within a tick and its files are written. The
// handlers stay in place: a repeated signal (timeout(1) sends one to the program and one to its group)
// asks again and never cuts the writing short. SIGPIPE is ignored, so a closed standard output shows as
// a write that fails with EPIPE instead of ending the program.
void CatchStopSignals();
bool StopRequested();

// The start of text that fits in columns terminal columns (UTF-8; East Asian wide characters take two).
std::string FitToColumns(const std::string& text, int columns);

// "points, elapsed time, each channel's latest label" on standard error when it is a terminal, at most
// four times a second, rewritten in place: it is cut to one column less than the terminal's width (read
// at each refresh, so a resized window is followed), since a line that reaches the last column wraps on
// many terminals and the carriage return would then rewrite only its second row. Nothing otherwise.
class ProgressLine {
public:
    ProgressLine();
    void Update(const TickResult& tick, const MonitorState& state, int points,
                std::chrono::steady_clock::duration elapsed);
    // Ends the line so that what follows starts on a line of its own.
    void Finish();
    // Takes the line off the terminal so that a warning starts on a clean line; the next Update shows it
    // again below the warning.
    void Clear();

private:
    bool m_terminal;
    bool m_shown = false;
    std::chrono::steady_clock::time_point m_last{};
    std::string m_label[kChannelCount];
};

// "written of total points" (or "read of about total points") on standard error when it is a terminal, at
// most four times a second, while a command writes or reads a file; nothing otherwise.
class CountProgress {
public:
    enum class Work { Writing, Reading };
    explicit CountProgress(Work work = Work::Writing);
    void Update(std::int64_t done, std::int64_t total);
    void Finish();

private:
    Work m_work;
    bool m_terminal;
    bool m_shown = false;
    std::chrono::steady_clock::time_point m_last{};
};

}  // namespace zor::cli

#endif  // ZOR_CLI_RUNCONTROL_H
