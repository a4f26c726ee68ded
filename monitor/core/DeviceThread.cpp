/*
 * Runs posted jobs one at a time on a thread of its own. Post appends to the queue and wakes Run,
 * which takes from the front; Drain and Finish wait for that loop. One mutex guards the queue, the
 * flags and the current exchange.
 */
#include "DeviceThread.h"

#include <utility>

namespace zor {
namespace {
// Set by Run on its own thread and null elsewhere; the static Talking finds its object by it.
thread_local DeviceThread* t_deviceThread = nullptr;
}  // namespace

DeviceThread::DeviceThread() : m_thread([this] { Run(); }) {}

DeviceThread::~DeviceThread() { Finish(nullptr); }

void DeviceThread::Post(int channel, Job job) {
    {
        const std::lock_guard lock(m_mutex);
        if (m_ending) return;
        m_queue.push_back({channel, std::move(job)});
    }
    m_wake.notify_one();
}

void DeviceThread::Drain() {
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_queue.empty() && !m_busy; });
}

void DeviceThread::Finish(Job last) {
    {
        const std::lock_guard lock(m_mutex);
        if (!m_thread.joinable()) return;
        m_queue.clear();
        if (last) m_queue.push_back({-1, std::move(last)});
        m_ending = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

DeviceThread::Exchange DeviceThread::Current() const {
    const std::lock_guard lock(m_mutex);
    return m_current;
}

std::size_t DeviceThread::Pending() const {
    const std::lock_guard lock(m_mutex);
    return m_queue.size() + (m_busy ? 1 : 0);
}

void DeviceThread::Talking(int channel) {
    if (t_deviceThread != nullptr) t_deviceThread->SetCurrent(channel);
}

void DeviceThread::SetCurrent(int channel) {
    const std::lock_guard lock(m_mutex);
    m_current = {channel, Clock::now()};
}

void DeviceThread::Run() {
    t_deviceThread = this;
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return !m_queue.empty() || m_ending; });
        // m_ending alone does not end the loop: the last job that Finish queued still runs first.
        if (m_queue.empty()) break;
        Entry entry = std::move(m_queue.front());
        m_queue.pop_front();
        m_busy = true;
        m_current = {entry.channel, Clock::now()};
        // The job may call Talking, which takes this mutex, and Post must not wait for a device.
        lock.unlock();
        entry.job();
        entry.job = nullptr;  // what the job holds goes on this thread, before the poster hears it ran
        lock.lock();
        m_busy = false;
        m_current = {};
        if (m_queue.empty()) m_idle.notify_all();
    }
    // Finish may have cleared the queue with no job in flight, and a waiting Drain must still
    // wake.
    m_idle.notify_all();
}

}  // namespace zor
