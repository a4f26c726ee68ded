// The pace of a run: tick k is due at start + k × step on a monotonic clock, whatever each tick's work
// cost, so that n stored points span n intervals of real time. Ticks stay one at a time: the caller arms
// a single-shot wait after each tick's work, and a tick that overran its step is followed at once.
//
// A run falls behind when a tick ends a whole step or more after the next step was due: more than one
// step is then owed at once, so the devices did not keep the pace even with the next tick taken at
// once. A single overrun shorter than a step is caught up by the next tick and is not falling behind.
// Steps owed are still taken, one at a time, as fast as the devices allow; none is skipped.
//
// The clock is injectable so that the schedule can be tested without waiting.
#ifndef ZOR_MONITOR_TICKSCHEDULE_H
#define ZOR_MONITOR_TICKSCHEDULE_H

#include <chrono>
#include <cstdint>
#include <functional>

namespace zor {

class TickSchedule {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    struct Wait {
        std::chrono::milliseconds wait{0};  // until the next step; zero when it is already due
        bool fellBehind = false;            // the run has just fallen behind; true once per run
    };

    // An empty clock means the system's monotonic clock.
    explicit TickSchedule(std::chrono::milliseconds step, Clock clock = {});

    // Begins a run's schedule now; gives the wait for step 1 (one whole step).
    std::chrono::milliseconds Start();
    // After a tick's work: reads the clock once and gives the wait until the next step.
    Wait Next();

    std::chrono::milliseconds Step() const { return m_step; }
    // Ticks taken since Start.
    std::int64_t Ticks() const { return m_ticks; }

private:
    std::chrono::steady_clock::time_point Due(std::int64_t step) const { return m_origin + m_step * step; }

    std::chrono::milliseconds m_step;
    Clock m_clock;
    std::chrono::steady_clock::time_point m_origin{};
    std::int64_t m_ticks = 0;
    bool m_behindReported = false;
};

}  // namespace zor

#endif  // ZOR_MONITOR_TICKSCHEDULE_H
