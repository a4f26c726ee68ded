// Work that can be made apart but must be used in order, on this thread and one more: a full redraw of
// a large record reads tens of megabytes, and one core alone reads memory at well under the speed two
// reach together, while drawing must keep the channels' order on the thread that owns the picture.
#ifndef ZOR_MONITOR_TWOCORES_H
#define ZOR_MONITOR_TWOCORES_H

#include <atomic>
#include <memory>
#include <system_error>
#include <thread>

namespace zor {

// Calls make(i) for every i in [0, count), each once, on this thread or on a helper thread, and use(i)
// on this thread in order of i, each as soon as make(i) has returned. This thread makes items itself while
// the next one to use is not made yet, so the helper is never waited for when there is work left to
// take. make must touch nothing that another item's make touches, nor anything use touches but its own
// item's results. Without a helper thread (none could be started) everything runs here, in order.
template <typename Make, typename Use>
void MakeOnTwoCoresUseInOrder(int count, Make&& make, Use&& use) {
    if (count <= 0) return;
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
    std::jthread helper;  // joined before made and next go, whatever use does
    try {
        helper = std::jthread([&makeNext] {
            while (makeNext()) {
            }
        });
    } catch (const std::system_error&) {
        // No thread to be had: this one makes everything.
    }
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
