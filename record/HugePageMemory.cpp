#include "HugePageMemory.h"

#include <cstdint>
#include <cstdlib>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace zor {

#if defined(__linux__)
namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;

// Whole huge pages: the system gives one only where the mapping holds all of it.
std::size_t MappedBytes(std::size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }

}  // namespace

// Fresh anonymous pages read as zero. The mapping is cut to start on a huge page, and madvise is only a
// hint: refused, it changes nothing.
void* MapHugePageMemory(std::size_t bytes) {
    const std::size_t wanted = MappedBytes(bytes);
    const std::size_t mapped = wanted + kHugePage;
    void* base = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) return nullptr;
    const auto first = reinterpret_cast<std::uintptr_t>(base);
    const std::uintptr_t start = (first + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t end = start + wanted;
    if (start > first) munmap(base, start - first);
    if (first + mapped > end) munmap(reinterpret_cast<void*>(end), first + mapped - end);
    madvise(reinterpret_cast<void*>(start), wanted, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(start);
}

void UnmapHugePageMemory(void* memory, std::size_t bytes) {
    if (memory != nullptr) munmap(memory, MappedBytes(bytes));
}
#else
// calloc leaves the zeroing to the system's fresh pages where it can.
void* MapHugePageMemory(std::size_t bytes) { return std::calloc(bytes, 1); }

void UnmapHugePageMemory(void* memory, std::size_t) { std::free(memory); }
#endif

}  // namespace zor
