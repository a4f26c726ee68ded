#include "TickSchedule.h"

namespace zor {

TickSchedule::TickSchedule(std::chrono::milliseconds step, Clock clock)
    : m_step(step), m_clock(clock ? std::move(clock) : Clock(&std::chrono::steady_clock::now)) {}

std::chrono::milliseconds TickSchedule::Start() {
    m_origin = m_clock();
    m_ticks = 0;
    m_behindReported = false;
    return m_step;
}

TickSchedule::Wait TickSchedule::Next() {
    const auto now = m_clock();
    ++m_ticks;
    const auto due = Due(m_ticks + 1);
    Wait next;
    if (now < due) {
        // Rounded up: a timer armed in whole milliseconds then never fires before its step.
        next.wait = std::chrono::ceil<std::chrono::milliseconds>(due - now);
    } else if (now - due >= m_step && !m_behindReported) {
        next.fellBehind = true;
        m_behindReported = true;
    }
    return next;
}

}  // namespace zor
