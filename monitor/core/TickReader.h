// The reads of one tick, each present channel on its own device lane, so that a device that holds its
// exchange costs only its own reading. The tick takes what has answered by its deadline; a channel still
// in its exchange then reads as a failed exchange (0.0, counted among the interval's ticks as every failed
// reading is) and is not asked again until that exchange has returned, whose late answer is dropped.
#ifndef ZOR_MONITOR_TICKREADER_H
#define ZOR_MONITOR_TICKREADER_H

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

#include "AcquisitionCycle.h"
#include "AcquisitionReader.h"
#include "DeviceLanes.h"

namespace zor {

// How long a tick waits for its reads: most of its step, leaving the rest for the tick's own work, so that
// a device that does not answer never makes the run fall behind its schedule.
inline constexpr std::chrono::milliseconds kTickReadDeadline{kTickMilliseconds * 3 / 4};

class TickReader {
public:
    using Clock = std::chrono::steady_clock;

    // Both outlive every job this posts: the lanes end before either goes.
    TickReader(DeviceLanes& lanes, ChannelReader& reader) : m_lanes(lanes), m_reader(reader) {}

    // Posts a read for each present channel whose last read has returned; a module's zero reading is
    // resolved on its lane too (ResolveZeroReading). answered runs once with the tick's number, on a lane
    // (or here when nothing was posted), when every read posted has answered and the tick is still open.
    // Gives the tick's number.
    std::uint64_t Begin(const Presence& presence, std::function<void(std::uint64_t tick)> answered = {});
    // Ends the tick: every present channel is read; those that have not answered read as failed.
    TickReadings Take();
    // Begin, then wait until every read has answered or the deadline has come, then Take. Nothing when
    // stop said so first (looked at every 50 ms); the tick is then left, and its answers dropped.
    std::optional<TickReadings> Read(const Presence& presence, Clock::time_point deadline,
                                     const std::function<bool()>& stop);

    // The channels whose exchange of an earlier tick has not returned, one bit each.
    unsigned Outstanding() const;

private:
    void Answer(std::uint64_t tick, int ch, const ChannelReader::Reading& reading);

    DeviceLanes& m_lanes;
    ChannelReader& m_reader;
    mutable std::mutex m_mutex;
    std::condition_variable m_answered;
    std::uint64_t m_tick = 0;
    bool m_open = false;
    unsigned m_present = 0;
    unsigned m_posted = 0;
    unsigned m_done = 0;
    unsigned m_outstanding = 0;
    std::function<void(std::uint64_t tick)> m_onAnswered;
    TickReadings m_readings;
};

}  // namespace zor

#endif  // ZOR_MONITOR_TICKREADER_H
