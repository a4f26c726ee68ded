/*
 * Reads all present channels once per tick, each on its own lane, and gathers the answers under
 * one mutex in bit masks with one bit per channel. Begin opens a tick and posts the exchanges,
 * Answer files each result, and Take closes the tick and counts what is missing as failed. Read
 * joins these into one blocking call with a deadline and a stop test. An exchange may outlast its
 * tick; its channel is not posted again until it returns.
 */
#include "TickReader.h"

#include <utility>

#include "DeviceLoss.h"

namespace zor {
namespace {

constexpr auto kStopCheckPeriod = std::chrono::milliseconds(50);

// What a tick keeps of a channel whose exchange has not returned: an exchange that failed.
ChannelReader::Reading NotAnswered() {
    ChannelReader::Reading reading;
    reading.failed = true;
    reading.outcome = ChannelReader::Outcome::Failed;
    return reading;
}

}  // namespace

std::uint64_t TickReader::Begin(const Presence& presence, std::function<void(std::uint64_t tick)> answered) {
    std::uint64_t tick = 0;
    unsigned post = 0;
    {
        const std::lock_guard lock(m_mutex);
        tick = ++m_tick;
        m_open = true;
        m_present = 0;
        for (int ch = 0; ch < kChannelCount; ++ch) {
            if (presence.present[ch]) m_present |= 1u << ch;
        }
        // With channels 0, 1 and 4 present (0x13) and channel 1 still busy from an earlier tick
        // (0x02), 0x11 is posted.
        post = m_present & ~m_outstanding;
        m_posted = post;
        m_done = 0;
        m_outstanding |= post;
        m_readings = {};
        m_onAnswered = post != 0 ? std::move(answered) : nullptr;
    }
    if (post == 0) {
        // Nothing was posted, so no Answer will come to report the tick; the callback runs here,
        // on the caller's thread.
        if (answered) answered(tick);
        return tick;
    }
    for (int ch = 0; ch < kChannelCount; ++ch) {
        if ((post & (1u << ch)) == 0) continue;
        m_lanes.Post(ch, [this, tick, ch] {
            ChannelReader::Reading reading = m_reader.Take(ch);
            reading.outcome = ResolveZeroReading(ch, reading.outcome, m_reader.Modules());
            Answer(tick, ch, reading);
        });
    }
    return tick;
}

void TickReader::Answer(std::uint64_t tick, int ch, const ChannelReader::Reading& reading) {
    std::function<void(std::uint64_t tick)> answered;
    {
        const std::lock_guard lock(m_mutex);
        // Cleared before the tick is compared, because a late answer, though dropped, frees its
        // channel for the next Begin.
        m_outstanding &= ~(1u << ch);
        if (tick != m_tick || !m_open) return;
        m_readings.channel[ch] = reading;
        m_done |= 1u << ch;
        if (m_done == m_posted) answered = std::move(m_onAnswered);
        // Under the lock: a reader woken by it may be gone as soon as the lock is free.
        m_answered.notify_all();
    }
    // Called after the lock is released, so the callback may call Take, which locks the same
    // mutex.
    if (answered) answered(tick);
}

TickReadings TickReader::Take() {
    const std::lock_guard lock(m_mutex);
    m_open = false;
    m_onAnswered = nullptr;
    TickReadings readings = m_readings;
    readings.taken = true;
    for (int ch = 0; ch < kChannelCount; ++ch) {
        const unsigned bit = 1u << ch;
        readings.read[ch] = (m_present & bit) != 0;
        // Also covers a present channel that this tick did not post because its earlier exchange
        // was still out.
        if (readings.read[ch] && (m_done & bit) == 0) readings.channel[ch] = NotAnswered();
    }
    return readings;
}

std::optional<TickReadings> TickReader::Read(const Presence& presence, Clock::time_point deadline,
                                             const std::function<bool()>& stop) {
    Begin(presence);
    std::unique_lock lock(m_mutex);
    for (;;) {
        // Wakes at least every 50 ms to ask stop, even when no answer arrives.
        const auto wakeAt = std::min(deadline, Clock::now() + kStopCheckPeriod);
        if (m_answered.wait_until(lock, wakeAt, [this] { return m_done == m_posted; })) break;
        if (Clock::now() >= deadline) break;
        if (stop && stop()) {
            // Closes the tick so that later answers are dropped; their channels stay outstanding
            // until they return.
            m_open = false;
            return std::nullopt;
        }
    }
    // Take locks the mutex itself, and a std::mutex must not be locked twice by one thread.
    lock.unlock();
    return Take();
}

unsigned TickReader::Outstanding() const {
    const std::lock_guard lock(m_mutex);
    return m_outstanding;
}

}  // namespace zor
