#include "RunControl.h"

#include <csignal>
#include <cstdio>
#include <thread>

#include <unistd.h>

namespace zor::cli {
namespace {

volatile std::sig_atomic_t g_stopRequested = 0;

extern "C" void OnStopSignal(int) { g_stopRequested = 1; }

constexpr auto kProgressPeriod = std::chrono::milliseconds(250);

}  // namespace

void CatchStopSignals() {
    struct sigaction action = {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESETHAND: a second signal must find the handler again, not the default that ends the program
    // while the files are written. SA_RESTART keeps the writes of the files and the stream going.
    action.sa_flags = SA_RESTART;
    for (const int stop : {SIGINT, SIGTERM, SIGHUP}) sigaction(stop, &action, nullptr);
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
}

bool StopRequested() { return g_stopRequested != 0; }

ProgressLine::ProgressLine() : m_terminal(isatty(STDERR_FILENO) == 1) {}

void ProgressLine::Update(const TickResult& tick, const MonitorState& state, int points,
                          std::chrono::steady_clock::duration elapsed) {
    if (!m_terminal) return;
    for (int ch = 0; ch < kChannelCount; ++ch) {
        if (tick.hasLabel[ch]) m_label[ch] = tick.label[ch];
    }
    const auto now = std::chrono::steady_clock::now();
    if (m_shown && now - m_last < kProgressPeriod) return;
    m_last = now;
    m_shown = true;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
    std::string line = "\r" + std::to_string(points) + " points  ";
    char clock[32];
    std::snprintf(clock, sizeof clock, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    line += clock;
    for (int ch = 0; ch < kChannelCount; ++ch) {
        if (!state.m_bPresent[ch] || m_label[ch].empty()) continue;
        line += "  " + std::to_string(ch + 1) + ": " + m_label[ch];
    }
    line += "\x1b[K";  // clears what a longer earlier line left
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

void ProgressLine::Finish() {
    if (m_terminal && m_shown) std::fputs("\n", stderr);
}

}  // namespace zor::cli
