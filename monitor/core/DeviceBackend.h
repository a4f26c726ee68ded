// Choosing the library's device backend before the first device call: the simulated bench (built-in, or
// described by a bench file that is read and checked first) instead of USB. The library reads the
// choice from the environment.
#ifndef ZOR_MONITOR_DEVICEBACKEND_H
#define ZOR_MONITOR_DEVICEBACKEND_H

#include <string>

namespace zor {

// benchFile empty: the built-in bench. False, with the bench-file message naming file and line, when the
// file cannot be used; the backend is then left as it was.
bool SelectSimulatedBench(const std::string& benchFile, std::string* problem);

// Real devices (USB) for the library, whatever the environment said before the first device call.
void SelectUsbDevices();

// True when the library's devices are the simulated bench, by the same choice the library makes; a run
// on it is marked so in the journal, so that nobody takes its points for a measurement.
bool SimulatedBenchInUse();

}  // namespace zor

#endif  // ZOR_MONITOR_DEVICEBACKEND_H
