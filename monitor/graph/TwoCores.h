// Work that can be made apart but must be used in order, on this thread and one more: a full redraw of
// a large record reads tens of megabytes, and one core alone reads memory at well under the speed two
// reach together, while drawing must keep the channels' order on the thread that owns the picture.
#ifndef ZOR_MONITOR_TWOCORES_H
#define ZOR_MONITOR_TWOCORES_H

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace zor {

// This thread and a helper thread that waits between two pieces of work: starting a thread took a tenth
// of a millisecond and more here, a twentieth of a full redraw, while waking a waiting one takes a few
// microseconds. The helper is started at the first piece of work and stopped with the object. One thread
// uses an object at a time.
class TwoCores {
public:
    TwoCores() = default;
    ~TwoCores();
    TwoCores(const TwoCores&) = delete;
    TwoCores& operator=(const TwoCores&) = delete;

    // Calls make(i) for every i in [0, count), each once, on this thread or on the helper, and use(i) on
    // this thread in order of i, each as soon as make(i) has returned. This thread first calls first(),
    // while the helper wakes and starts making, then makes items itself while the next one to use is not
    // made yet, so the helper is never waited for when there is work left to take. make must touch
    // nothing that another item's make touches, nor anything use or first touches but its own item's
    // results. Without a helper (none could be started) everything runs here, in order.
    template <typename Make, typename Use, typename First>
    void MakeAndUseInOrder(int count, Make&& make, Use&& use, First&& first);
    template <typename Make, typename Use>
    void MakeAndUseInOrder(int count, Make&& make, Use&& use) {
        MakeAndUseInOrder(count, std::forward<Make>(make), std::forward<Use>(use), [] {});
    }

    // Runs job on the helper while this thread goes on, once the job run aside before it has returned;
    // false, with job not run, when there is no helper. For work that follows other work (a record
    // summarised behind its load): job must touch nothing this thread touches until WaitAside.
    bool RunAside(std::function<void()> job);
    // Returns once the last job run aside has returned.
    void WaitAside();

private:
    // Waits for the job lent, if any, when it goes.
    struct Loan {
        TwoCores& cores;
        bool lent;
        ~Loan() {
            if (lent) cores.WaitAside();
        }
    };

    void Serve();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::function<void()> m_job;  // lent and not yet taken
    bool m_busy = false;          // a job is lent and has not returned
    bool m_stopping = false;
    bool m_unavailable = false;  // the helper could not be started
    std::thread m_helper;
};

template <typename Make, typename Use, typename First>
void TwoCores::MakeAndUseInOrder(int count, Make&& make, Use&& use, First&& first) {
    if (count <= 0) {
        first();
        return;
    }
    std::atomic<int> next{0};
    const std::unique_ptr<std::atomic<bool>[]> made(new std::atomic<bool>[static_cast<std::size_t>(count)]);
    for (int i = 0; i < count; ++i) made[static_cast<std::size_t>(i)].store(false, std::memory_order_relaxed);
    const auto makeNext = [&] {
        const int i = next.fetch_add(1, std::memory_order_relaxed);
        if (i >= count) return false;
        make(i);
        std::atomic<bool>& done = made[static_cast<std::size_t>(i)];
        done.store(true, std::memory_order_release);
        done.notify_one();
        return true;
    };
    // The helper reads next, made and make until its job returns, whatever use does.
    const Loan loan{*this, RunAside([&makeNext] {
                        while (makeNext()) {
                        }
                    })};
    first();
    for (int used = 0; used < count; ++used) {
        std::atomic<bool>& done = made[static_cast<std::size_t>(used)];
        while (!done.load(std::memory_order_acquire)) {
            if (!makeNext()) done.wait(false, std::memory_order_acquire);
        }
        use(used);
    }
}

}  // namespace zor

#endif  // ZOR_MONITOR_TWOCORES_H
