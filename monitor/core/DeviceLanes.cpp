#include "DeviceLanes.h"

#include <utility>

namespace zor {
namespace {

constexpr unsigned kAllLanes = (1u << kChannelCount) - 1;

unsigned LanesOf(int channel) {
    return channel >= 0 && channel < kChannelCount ? 1u << channel : kAllLanes;
}

// The lanes object and the worker a job runs on, for Talking.
struct Place {
    DeviceLanes* lanes = nullptr;
    std::size_t worker = 0;
};
thread_local Place t_place;

}  // namespace

// One thread per lane: jobs that hold different lanes never wait for a thread.
DeviceLanes::DeviceLanes() : m_workers(kChannelCount) {
    m_threads.reserve(m_workers.size());
    for (std::size_t worker = 0; worker < m_workers.size(); ++worker) {
        m_threads.emplace_back([this, worker] { Run(worker); });
    }
}

DeviceLanes::~DeviceLanes() { Finish(nullptr); }

void DeviceLanes::Post(int channel, Job job) {
    if (!job) return;
    {
        const std::lock_guard lock(m_mutex);
        if (m_ending) return;
        m_queue.push_back({LanesOf(channel), channel, std::move(job)});
    }
    m_wake.notify_all();
}

void DeviceLanes::Drain() {
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return Idle(); });
}

bool DeviceLanes::DrainUntil(Clock::time_point until) {
    std::unique_lock lock(m_mutex);
    return m_idle.wait_until(lock, until, [this] { return Idle(); });
}

void DeviceLanes::Finish(Job last) {
    {
        const std::lock_guard lock(m_mutex);
        if (m_threads.empty() || m_ending) return;
        m_queue.clear();
        if (last) m_queue.push_back({kAllLanes, -1, std::move(last)});
        m_ending = true;
    }
    m_wake.notify_all();
    for (std::thread& thread : m_threads) thread.join();
}

DeviceLanes::Exchange DeviceLanes::Current() const {
    const std::lock_guard lock(m_mutex);
    Exchange longest;
    for (const Worker& worker : m_workers) {
        if (!worker.busy || worker.exchange.channel < 0) continue;
        if (longest.channel < 0 || worker.exchange.since < longest.since) longest = worker.exchange;
    }
    return longest;
}

std::size_t DeviceLanes::Pending() const {
    const std::lock_guard lock(m_mutex);
    return m_queue.size() + m_busyWorkers;
}

void DeviceLanes::Talking(int channel) {
    if (t_place.lanes != nullptr) t_place.lanes->SetCurrent(t_place.worker, channel);
}

void DeviceLanes::SetCurrent(std::size_t worker, int channel) {
    const std::lock_guard lock(m_mutex);
    m_workers[worker].exchange = {channel, Clock::now()};
}

// The first job in posting order whose lanes are free and not held by a job posted before it that is still
// waiting: so each lane keeps its order, and a job for several lanes keeps its place among them all.
bool DeviceLanes::TakeRunnable(Entry* entry) {
    unsigned held = m_busyLanes;
    for (auto it = m_queue.begin(); it != m_queue.end(); ++it) {
        if ((it->lanes & held) == 0) {
            *entry = std::move(*it);
            m_queue.erase(it);
            return true;
        }
        held |= it->lanes;
        if (held == kAllLanes) return false;
    }
    return false;
}

void DeviceLanes::Run(std::size_t worker) {
    t_place = {this, worker};
    std::unique_lock lock(m_mutex);
    for (;;) {
        Entry entry;
        m_wake.wait(lock, [this, &entry] { return TakeRunnable(&entry) || (m_ending && m_queue.empty()); });
        if (!entry.job) break;
        Worker& self = m_workers[worker];
        self = {true, entry.lanes, {entry.channel >= 0 && entry.channel < kChannelCount ? entry.channel : -1,
                                    Clock::now()}};
        m_busyLanes |= entry.lanes;
        ++m_busyWorkers;
        lock.unlock();
        entry.job();
        entry.job = nullptr;  // what the job holds goes on this thread, before the poster hears it ran
        lock.lock();
        m_busyLanes &= ~self.lanes;
        --m_busyWorkers;
        self = {};
        // The lanes it held may let a waiting job go.
        m_wake.notify_all();
        if (Idle()) m_idle.notify_all();
    }
    m_wake.notify_all();
    m_idle.notify_all();
}

}  // namespace zor
