/*
 * Runs a RunDelivery on a background thread, at a steady period while it succeeds and at growing
 * waits while it fails. A caller raises m_requests and waits for m_served to reach it; the thread
 * leaves notices in a queue for callers to take, all under m_mutex. The mutex is released during
 * an attempt, so taking a notice does not wait for the database. Destruction sets both stop flags,
 * wakes the thread and joins it.
 */
#include "DeliveryWorker.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace zor::delivery {

class DeliveryWorker::Thread {
public:
    Thread(std::filesystem::path journal, DeliveryTarget target)
        : m_path(std::move(journal)), m_delivery(std::move(target)), m_thread([this] { Run(); }) {}

    ~Thread() {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        // m_stopping ends the loop between attempts; this flag is read without the mutex inside an
        // attempt, so the join below need not wait for a whole backlog.
        m_stop.store(true);
        m_wake.notify_all();
        m_thread.join();
    }

    bool DeliverNow(std::chrono::milliseconds bound) {
        std::unique_lock lock(m_mutex);
        // An attempt already under way took its count earlier and cannot answer this request. With
        // 3 served and an attempt running, this becomes 4, and the next attempt, which then starts
        // without a wait, serves it. After a timeout the request still stands.
        const std::uint64_t request = ++m_requests;
        m_wake.notify_all();
        const bool served = m_done.wait_for(lock, bound, [&] { return m_served >= request; });
        return served && m_lastOk;
    }

    DeliveryNotice TakeNotice() {
        std::lock_guard lock(m_mutex);
        if (m_notices.empty()) return {};
        DeliveryNotice notice = m_notices.front();
        m_notices.pop_front();
        return notice;
    }

private:
    void Run() {
        // Delivery yields the processor to the measurement, whose thread keeps the run's pace.
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10);
        std::chrono::seconds wait{0};
        int failures = 0;
        FailureKind saidKind = FailureKind::None;
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait_for(lock, wait, [&] { return m_stopping || m_requests > m_served; });
            if (m_stopping) break;
            const std::uint64_t requests = m_requests;
            lock.unlock();
            const DeliveryFailure failure = Attempt();
            lock.lock();
            failures = failure ? failures + 1 : 0;
            // The first failure waits 2 * 2 = 4 s, the next ones 8, 16 and 32; the fifth would
            // give 64 and is cut to 60. The limit of 5 on the shift keeps it from overflowing
            // however long the failures last.
            wait = failure ? std::min<std::chrono::seconds>(kPeriod * (1 << std::min(failures, 5)), kLongestWait) : kPeriod;
            if (m_notices.size() >= 16) m_notices.pop_front();  // nobody takes them: the newest matter
            // Only a change of kind is announced, so a failure that repeats stays silent while its
            // wait grows.
            if (failure && failure.kind != saidKind) {
                m_notices.push_back({DeliveryNotice::Kind::Behind, failure.Sentence(), static_cast<int>(wait.count())});
            } else if (!failure && saidKind != FailureKind::None) {
                m_notices.push_back({DeliveryNotice::Kind::CaughtUp, {}, 0});
            }
            saidKind = failure.kind;
            m_lastOk = !failure;
            m_served = requests;
            m_done.notify_all();
        }
    }

    DeliveryFailure Attempt() {
        if (!m_journal) {
            std::string error;
            bool missing = false;
            m_journal = RunJournal::OpenToDeliver(m_path, &error, &missing);
            // A missing journal counts as a success with nothing to deliver: it raises no Behind
            // notice and keeps the short period.
            if (!m_journal) return missing ? DeliveryFailure{} : DeliveryFailure{FailureKind::Journal, error};
        }
        const DeliveryFailure failure = m_delivery.DeliverAll(*m_journal, {}, &m_stop);
        // A journal that failed is opened again next time (it may have been set aside and replaced).
        if (failure.kind == FailureKind::Journal) m_journal.reset();
        return failure;
    }

    const std::filesystem::path m_path;
    RunDelivery m_delivery;               // the thread's alone
    std::unique_ptr<RunJournal> m_journal;  // the thread's alone
    std::atomic<bool> m_stop{false};

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    bool m_stopping = false;
    std::uint64_t m_requests = 0;
    std::uint64_t m_served = 0;
    bool m_lastOk = false;
    std::deque<DeliveryNotice> m_notices;

    std::thread m_thread;  // last, so it starts after everything above is ready
};

DeliveryWorker::DeliveryWorker(std::filesystem::path journal, DeliveryTarget target)
    : m_thread(std::make_unique<Thread>(std::move(journal), std::move(target))) {}

DeliveryWorker::~DeliveryWorker() = default;

bool DeliveryWorker::DeliverNow(std::chrono::milliseconds bound) { return m_thread->DeliverNow(bound); }

DeliveryNotice DeliveryWorker::TakeNotice() { return m_thread->TakeNotice(); }

}  // namespace zor::delivery
