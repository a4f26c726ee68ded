/*
 * Worker threads make numbered chunks into a ring of slots while the calling thread hands them on
 * in order. One mutex guards the counters and the slots' chunk numbers, and one condition variable
 * carries every change; make and take themselves run outside the lock. A worker may run ahead of
 * the taker only by the number of slots, which bounds the memory held. The threads are stopped
 * first and joined after that, before the ring goes away.
 */
#include "OrderedChunks.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace zor {
namespace {

bool FormatOnThisThread(int chunks, const std::function<void(int, std::string&)>& make,
                        const std::function<bool(int, const std::string&)>& take) {
    std::string text;
    for (int chunk = 0; chunk < chunks; ++chunk) {
        text.clear();
        make(chunk, text);
        if (!take(chunk, text)) return false;
    }
    return true;
}

// Chunk c is made into slot c % slots, once chunk c - slots has been taken from it.
class ChunkRing {
public:
    ChunkRing(int chunks, int slots) : m_chunks(chunks), m_slots(static_cast<std::size_t>(slots)) {}

    void Work(const std::function<void(int, std::string&)>& make) {
        std::unique_lock lock(m_mutex);
        for (;;) {
            // With 4 slots and nothing taken, chunks 0 to 3 may be made; chunk 4 shares slot 0 and
            // waits until chunk 0 is counted as taken.
            m_changed.wait(lock, [this] { return m_stop || m_next >= m_chunks || m_next < m_taken + Slots(); });
            if (m_stop || m_next >= m_chunks) return;
            const int chunk = m_next++;
            Slot& slot = SlotOf(chunk);
            std::string text = std::move(slot.text);  // keeps the capacity of the chunk made there before
            lock.unlock();
            text.clear();
            make(chunk, text);
            lock.lock();
            slot.text = std::move(text);
            // Set under the lock together with the text, since this number is what tells TakeAll
            // that the text is complete.
            slot.chunk = chunk;
            // Workers and the taker wait on the same variable, so waking just one could pick a
            // thread that cannot go on.
            m_changed.notify_all();
        }
    }

    bool TakeAll(const std::function<bool(int, const std::string&)>& take) {
        for (int chunk = 0; chunk < m_chunks; ++chunk) {
            Slot& slot = SlotOf(chunk);
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [&] { return slot.chunk == chunk; });
            }
            // No thread touches the slot until it is counted as taken.
            const bool taken = take(chunk, slot.text);
            const std::lock_guard lock(m_mutex);
            // The chunk stays uncounted, so workers waiting for its slot sleep on until Stop.
            if (!taken) return false;
            slot.chunk = -1;
            ++m_taken;
            m_changed.notify_all();
        }
        return true;
    }

    void Stop() {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
        m_changed.notify_all();
    }

private:
    struct Slot {
        std::string text;
        int chunk = -1;  // the chunk the text holds, -1 while none is ready
    };

    int Slots() const { return static_cast<int>(m_slots.size()); }
    Slot& SlotOf(int chunk) { return m_slots[static_cast<std::size_t>(chunk % Slots())]; }

    const int m_chunks;
    std::vector<Slot> m_slots;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_next = 0;   // the next chunk a thread takes on
    int m_taken = 0;  // chunks handed on
    bool m_stop = false;
};

}  // namespace

// hardware_concurrency may return 0 when the number is unknown.
int CoreCount() { return static_cast<int>(std::max(1U, std::thread::hardware_concurrency())); }

bool FormatInOrder(int chunks, int workers, const std::function<void(int, std::string&)>& make,
                   const std::function<bool(int, const std::string&)>& take) {
    // 3 chunks with 8 workers give 3 threads and 6 slots; one chunk or none needs no thread.
    workers = std::min(workers, chunks);
    if (workers <= 1) return FormatOnThisThread(chunks, make, take);
    ChunkRing ring(chunks, 2 * workers);
    std::vector<std::thread> threads;
    threads.reserve(static_cast<std::size_t>(workers));
    for (int i = 0; i < workers; ++i) threads.emplace_back([&ring, &make] { ring.Work(make); });
    const bool taken = ring.TakeAll(take);
    // Must precede the joins: after a refused chunk a worker may be waiting for a slot that will
    // never be freed.
    ring.Stop();
    for (std::thread& thread : threads) thread.join();
    return taken;
}

}  // namespace zor
