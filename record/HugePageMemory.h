// Large blocks of zeroed memory that ask for huge pages where the system has them. Filling such a block
// takes one page fault per 2 MB instead of one per 4 kB; on the machines we measured, faulting in fresh
// 4 kB pages cost more than whatever was written into them (loading a record, a first picture).
#ifndef ZOR_RECORD_HUGEPAGEMEMORY_H
#define ZOR_RECORD_HUGEPAGEMEMORY_H

#include <cstddef>

namespace zor {

// Zeroed memory of bytes bytes, starting on a huge page; null when it cannot be had. Nothing of it is
// touched here, so the system lends its pages only as they are written.
void* MapHugePageMemory(std::size_t bytes);
// Gives back memory from MapHugePageMemory(bytes); null does nothing.
void UnmapHugePageMemory(void* memory, std::size_t bytes);

}  // namespace zor

#endif  // ZOR_RECORD_HUGEPAGEMEMORY_H
