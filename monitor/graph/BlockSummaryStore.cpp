/*
 * Keeps four parallel arrays in one zeroed allocation, with the public pointers leading into it.
 * Grow moves everything to a new allocation and resets those pointers, so a copy of one taken
 * earlier is no longer valid.
 */
#include "BlockSummaryStore.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <utility>

#include "HugePageMemory.h"

namespace zor {
namespace {

// Below this a store takes ordinary memory: a huge page for the few blocks of a run's first minutes
// would hold megabytes for kilobytes.
constexpr std::size_t kHugePageStoreBytes = std::size_t{256} << 10;

// Two doubles and two bytes a block, 18 bytes in all: huge pages start at 14,564 blocks (262,152
// bytes).
std::size_t BytesFor(std::size_t capacity) { return capacity * (2 * sizeof(double) + 2); }

void* Allocate(std::size_t bytes) {
    return bytes >= kHugePageStoreBytes ? MapHugePageMemory(bytes) : std::calloc(bytes, 1);
}

// The size selects the way of release, so it must be the one given to Allocate. An empty store
// passes null and 0, which std::free accepts.
void Free(void* memory, std::size_t bytes) {
    if (bytes >= kHugePageStoreBytes) {
        UnmapHugePageMemory(memory, bytes);
    } else {
        std::free(memory);
    }
}

}  // namespace

BlockSummaryStore::~BlockSummaryStore() { Free(m_memory, m_bytes); }

void BlockSummaryStore::Swap(BlockSummaryStore& other) noexcept {
    std::swap(low, other.low);
    std::swap(high, other.high);
    std::swap(special, other.special);
    std::swap(made, other.made);
    std::swap(m_memory, other.m_memory);
    std::swap(m_bytes, other.m_bytes);
    std::swap(m_capacity, other.m_capacity);
}

void BlockSummaryStore::Grow(std::size_t capacity, std::size_t kept) {
    const std::size_t bytes = BytesFor(capacity);
    void* memory = Allocate(bytes);
    // Thrown before any member changes, so the store keeps its old contents.
    if (memory == nullptr) throw std::bad_alloc();
    auto* grownLow = static_cast<double*>(memory);
    double* grownHigh = grownLow + capacity;
    // The doubles come first to stay aligned; the byte arrays can start anywhere.
    auto* grownSpecial = reinterpret_cast<unsigned char*>(grownHigh + capacity);
    unsigned char* grownMade = grownSpecial + capacity;
    // The first Grow finds capacity 0 and copies nothing from the null pointers.
    kept = std::min(kept, m_capacity);
    if (kept > 0) {
        std::copy_n(low, kept, grownLow);
        std::copy_n(high, kept, grownHigh);
        std::copy_n(special, kept, grownSpecial);
        std::copy_n(made, kept, grownMade);
    }
    Free(m_memory, m_bytes);
    m_memory = memory;
    m_bytes = bytes;
    m_capacity = capacity;
    low = grownLow;
    high = grownHigh;
    special = grownSpecial;
    made = grownMade;
}

}  // namespace zor
