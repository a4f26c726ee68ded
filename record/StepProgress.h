// Long file work (a full record is 64 MB) tells how far it is between two steps, so that a window can keep
// painting and offer Cancel, and a terminal can show a progress line.
#ifndef ZOR_RECORD_STEPPROGRESS_H
#define ZOR_RECORD_STEPPROGRESS_H

#include <cstdint>
#include <functional>

namespace zor {

// Told the work done so far and all of it, in units of the work's own (values, points), from the thread
// doing it; returning false stops the work, and its target is left as it was.
using StepProgress = std::function<bool(std::int64_t done, std::int64_t total)>;

}  // namespace zor

#endif  // ZOR_RECORD_STEPPROGRESS_H
