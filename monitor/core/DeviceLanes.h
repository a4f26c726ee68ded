// The threads that talk to the devices: one lane per channel. The jobs for one channel run in the order they
// were posted, so each device sees the sequence of calls it always saw; jobs for different channels run side
// by side, so a device that holds its exchange for its whole bound holds up only its own channel. A job for
// several devices (detection, Start's arming, the release) waits for every job posted before it and holds
// every job posted after it, as one thread would. The thread that posts (the window's) never waits for a
// device that is slow or does not answer at all.
#ifndef ZOR_MONITOR_DEVICELANES_H
#define ZOR_MONITOR_DEVICELANES_H

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "MonitorState.h"

namespace zor {

class DeviceLanes {
public:
    using Job = std::function<void()>;
    using Clock = std::chrono::steady_clock;

    // An exchange under way: the channel (0 to 7) a job said it is talking to, and since when; -1 when
    // nothing is under way or the job named no channel.
    struct Exchange {
        int channel = -1;
        Clock::time_point since{};
    };

    DeviceLanes();
    // Finish(nothing), unless Finish already ran.
    ~DeviceLanes();
    DeviceLanes(const DeviceLanes&) = delete;
    DeviceLanes& operator=(const DeviceLanes&) = delete;

    // channel 0 to 7: the job talks to that channel's device only. Anything else (-1): the job talks to
    // several devices, or to devices that are no channel; it may say which one with Talking.
    void Post(int channel, Job job);
    // Blocks until every job posted before has run.
    void Drain();
    // The same, for at most until; false when a job was still under way or waiting then.
    bool DrainUntil(Clock::time_point until);
    // The end: the jobs not yet begun are dropped, last runs after the jobs in flight, and the threads
    // end. Blocks for as long as the exchanges in flight take, which their devices bound.
    void Finish(Job last);

    // Of the exchanges under way that name a channel, the one held longest.
    Exchange Current() const;
    // Jobs posted and not yet finished.
    std::size_t Pending() const;

    // Called from a job: it now talks to channel. Does nothing outside a lane, so the code that reads the
    // devices can say it whether or not it runs on one.
    static void Talking(int channel);

private:
    struct Entry {
        unsigned lanes;  // the channels the job holds, one bit each
        int channel;
        Job job;
    };
    struct Worker {
        bool busy = false;
        unsigned lanes = 0;
        Exchange exchange;
    };

    void Run(std::size_t worker);
    bool TakeRunnable(Entry* entry);
    bool Idle() const { return m_queue.empty() && m_busyLanes == 0 && m_busyWorkers == 0; }
    void SetCurrent(std::size_t worker, int channel);

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Entry> m_queue;
    std::vector<Worker> m_workers;
    unsigned m_busyLanes = 0;
    std::size_t m_busyWorkers = 0;
    bool m_ending = false;
    std::vector<std::thread> m_threads;  // last, so that they start after everything they use
};

}  // namespace zor

#endif  // ZOR_MONITOR_DEVICELANES_H
