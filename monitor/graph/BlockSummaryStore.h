// Where a channel's block summaries live: the lowest and highest value of each block, its flags, and whether
// it is made yet, in one piece of zeroed memory. Reviewing a full record keeps some 0.8 MB of them per
// channel, made new at every open; in vectors they were written once as zeros and faulted in 4 kB at a
// time, which cost as much as loading a third of the record's values.
#ifndef ZOR_MONITOR_BLOCKSUMMARYSTORE_H
#define ZOR_MONITOR_BLOCKSUMMARYSTORE_H

#include <cstddef>

namespace zor {

class BlockSummaryStore {
public:
    BlockSummaryStore() = default;
    ~BlockSummaryStore();
    BlockSummaryStore(const BlockSummaryStore&) = delete;
    BlockSummaryStore& operator=(const BlockSummaryStore&) = delete;
    BlockSummaryStore(BlockSummaryStore&& other) noexcept { Swap(other); }
    BlockSummaryStore& operator=(BlockSummaryStore&& other) noexcept {
        Swap(other);
        return *this;
    }

    std::size_t Capacity() const { return m_capacity; }
    // Makes room for capacity blocks, keeping the first kept blocks' entries; the entries beyond them read
    // as zero (not made). Throws std::bad_alloc when the memory cannot be had.
    void Grow(std::size_t capacity, std::size_t kept);

    double* low = nullptr;
    double* high = nullptr;
    unsigned char* special = nullptr;
    unsigned char* made = nullptr;

private:
    void Swap(BlockSummaryStore& other) noexcept;

    void* m_memory = nullptr;
    std::size_t m_bytes = 0;
    std::size_t m_capacity = 0;
};

}  // namespace zor

#endif  // ZOR_MONITOR_BLOCKSUMMARYSTORE_H
