// The one thread that talks to the devices. Every exchange with the library goes through its queue, in the
// order the jobs were posted, so the devices see the sequence of calls they always saw, while the thread
// that posts them (the window's) never waits for a device that is slow or does not answer at all.
#ifndef ZOR_MONITOR_DEVICETHREAD_H
#define ZOR_MONITOR_DEVICETHREAD_H

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace zor {

class DeviceThread {
public:
    using Job = std::function<void()>;
    using Clock = std::chrono::steady_clock;

    // The exchange under way: the channel (0 to 7) a job said it is talking to, and since when; -1 when
    // the thread is idle or the job named no channel.
    struct Exchange {
        int channel = -1;
        Clock::time_point since{};
    };

    DeviceThread();
    // Finish(nothing), unless Finish already ran.
    ~DeviceThread();
    DeviceThread(const DeviceThread&) = delete;
    DeviceThread& operator=(const DeviceThread&) = delete;

    // channel: what the job talks to first (-1: no one channel); it may say more with Talking.
    void Post(int channel, Job job);
    // Blocks until every job posted before has run.
    void Drain();
    // The end: the jobs not yet begun are dropped, last runs after the job in flight, and the thread
    // ends. Blocks for as long as the exchange in flight takes, which its device bounds.
    void Finish(Job last);

    Exchange Current() const;
    // Jobs posted and not yet finished.
    std::size_t Pending() const;

    // Called from a job: it now talks to channel. Does nothing outside a device thread, so the code that
    // reads the devices can say it whether or not it runs on one.
    static void Talking(int channel);

private:
    struct Entry {
        int channel;
        Job job;
    };

    void Run();
    void SetCurrent(int channel);

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Entry> m_queue;
    bool m_busy = false;
    bool m_ending = false;
    Exchange m_current;
    std::thread m_thread;  // last, so that it starts after everything it uses
};

}  // namespace zor

#endif  // ZOR_MONITOR_DEVICETHREAD_H
