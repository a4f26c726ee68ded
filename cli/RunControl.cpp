#include "RunControl.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <thread>

#include <sys/ioctl.h>
#include <unistd.h>

#include "CliSupport.h"

namespace zor::cli {
namespace {

// Set by a handler that may run on any of the program's threads (the journal writer's, the device
// thread), so an atomic rather than a sig_atomic_t: lock-free, it is safe in a handler as well.
std::atomic<int> g_stopRequested{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void OnStopSignal(int) { g_stopRequested.store(1); }

constexpr auto kProgressPeriod = std::chrono::milliseconds(250);
// When the terminal does not say its width.
constexpr int kDefaultColumns = 80;

// The code point that starts at text[at] and its length in bytes; a broken sequence counts as one byte.
char32_t DecodeUtf8(const std::string& text, std::size_t at, std::size_t* length) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t size = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (size == 1 || at + size > text.size()) {
        *length = 1;
        return lead;
    }
    char32_t code = lead & (0x7F >> size);
    for (std::size_t i = 1; i < size; ++i) code = (code << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
    *length = size;
    return code;
}

// The blocks of East Asian wide and fullwidth characters, as terminals draw them.
int ColumnsOf(char32_t code) {
    const bool wide = (code >= 0x1100 && code <= 0x115F) || (code >= 0x2E80 && code <= 0xA4CF) ||
                      (code >= 0xAC00 && code <= 0xD7A3) || (code >= 0xF900 && code <= 0xFAFF) ||
                      (code >= 0xFE30 && code <= 0xFE4F) || (code >= 0xFF00 && code <= 0xFF60) ||
                      (code >= 0xFFE0 && code <= 0xFFE6) || (code >= 0x20000 && code <= 0x3FFFD);
    return wide ? 2 : 1;
}

int TerminalColumns() {
    winsize size = {};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return kDefaultColumns;
}

}  // namespace

std::string FitToColumns(const std::string& text, int columns) {
    int used = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t length = 1;
        const int width = ColumnsOf(DecodeUtf8(text, at, &length));
        if (used + width > columns) break;
        used += width;
        at += length;
    }
    return text.substr(0, at);
}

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
    std::string line = std::to_string(points) + " points  ";
    char clock[32];
    std::snprintf(clock, sizeof clock, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    line += clock;
    for (int ch = 0; ch < kChannelCount; ++ch) {
        if (!state.m_bPresent[ch] || m_label[ch].empty()) continue;
        line += "  " + std::to_string(ch + 1) + ": " + m_label[ch];
    }
    // "\x1b[K" clears what a longer earlier line left.
    line = "\r" + FitToColumns(line, TerminalColumns() - 1) + "\x1b[K";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

void ProgressLine::Finish() {
    if (m_terminal && m_shown) std::fputs("\n", stderr);
}

void ProgressLine::Clear() {
    if (!m_terminal || !m_shown) return;
    std::fputs("\r\x1b[K", stderr);
    m_shown = false;
}

CountProgress::CountProgress(Work work) : m_work(work), m_terminal(isatty(STDERR_FILENO) == 1) {}

void CountProgress::Update(std::int64_t done, std::int64_t total) {
    if (!m_terminal) return;
    const auto now = std::chrono::steady_clock::now();
    if (m_shown && now - m_last < kProgressPeriod && done < total) return;
    m_last = now;
    m_shown = true;
    const long long percent = total > 0 ? static_cast<long long>(done) * 100 / total : 100;
    const QString line = m_work == Work::Writing
                             ? ZorCli::tr("%1 of %2 points written (%3 %)").arg(done).arg(total).arg(percent)
                             : ZorCli::tr("%1 of about %2 points read (%3 %)").arg(done).arg(total).arg(percent);
    std::fprintf(stderr, "\r%s\x1b[K", FitToColumns(line.toStdString(), TerminalColumns() - 1).c_str());
    std::fflush(stderr);
}

void CountProgress::Finish() {
    if (m_terminal && m_shown) std::fputs("\n", stderr);
}

}  // namespace zor::cli
