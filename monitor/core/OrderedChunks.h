// Text made in numbered chunks on several threads and handed on in order: the bytes are those of one
// thread making every chunk in turn, the time that of all the processor's cores.
#ifndef ZOR_MONITOR_ORDEREDCHUNKS_H
#define ZOR_MONITOR_ORDEREDCHUNKS_H

#include <functional>
#include <string>

namespace zor {

// make(chunk, text) appends chunk's text to an empty text; it runs on up to workers threads at once and
// must touch nothing shared but what it reads. take(chunk, text) runs on the calling thread for chunks 0
// to chunks - 1 in order; when it returns false no further chunk is taken and FormatInOrder returns false
// once every thread has stopped. At most two chunks per thread are held at a time.
bool FormatInOrder(int chunks, int workers, const std::function<void(int, std::string&)>& make,
                   const std::function<bool(int, const std::string&)>& take);

// The threads worth starting for work that keeps every core busy: one per core, at least one.
int CoreCount();

}  // namespace zor

#endif  // ZOR_MONITOR_ORDEREDCHUNKS_H
