/*
 * Keeps the backend choice in two process environment variables, which the selecting functions
 * write and SimulatedBenchInUse reads back, so no state is held here.
 */
#include "DeviceBackend.h"

#include <cstdlib>

#include "sim/BenchFile.h"

namespace zor {
namespace {

void SetEnvironment(const char* name, const char* value) {
#if defined(_WIN32)
    _putenv_s(name, value);
#else
    setenv(name, value, 1);
#endif
}

void UnsetEnvironment(const char* name) {
#if defined(_WIN32)
    // An empty value removes the variable, so getenv gives null afterwards.
    _putenv_s(name, "");
#else
    unsetenv(name);
#endif
}

}  // namespace

bool SimulatedBenchInUse() {
    const char* backend = std::getenv("KEL_DEVICE_BACKEND");
    return backend != nullptr && std::string(backend) == "sim";
}

bool SelectSimulatedBench(const std::string& benchFile, std::string* problem) {
    if (!benchFile.empty()) {
        // This bench is only a check and is dropped; loading it before any variable changes lets a
        // failure leave the environment alone.
        kel::sim::Bench bench;
        kel::sim::BenchError error;
        if (!kel::sim::LoadBenchFile(benchFile, bench, error)) {
            *problem = error.Describe();
            return false;
        }
    }
    SetEnvironment("KEL_DEVICE_BACKEND", "sim");
    if (benchFile.empty()) {
        // A file name set earlier would otherwise stay.
        UnsetEnvironment("KEL_SIM_BENCH");
    } else {
        SetEnvironment("KEL_SIM_BENCH", benchFile.c_str());
    }
    return true;
}

// KEL_SIM_BENCH stays: the emulating SetupAPI and WinUSB read it behind the USB backend.
void SelectUsbDevices() { UnsetEnvironment("KEL_DEVICE_BACKEND"); }

}  // namespace zor
