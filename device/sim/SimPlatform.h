// The simulated bench as a backend: modules and boards that speak the device side of both protocols. Safe
// to call from several threads at once, as the USB backends are.
#ifndef KEL_SIM_SIMPLATFORM_H
#define KEL_SIM_SIMPLATFORM_H

#include "platform/Platform.h"
#include "sim/BenchFile.h"
#include "sim/SimBoard.h"
#include "sim/SimModule.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace kel::sim {

// Seconds since some fixed start; tests pass their own to make the board queues deterministic.
using Clock = std::function<double()>;
Clock SteadyClock();

// Four modules and four boards with distinct, slowly varying currents.
Bench DefaultBench();

class SimPlatform final : public platform::Platform {
public:
    explicit SimPlatform(const Bench& bench, Clock clock = SteadyClock());

    SimModule& Module(std::size_t n) { return modules_.at(n); }
    SimBoard& Board(std::size_t n) { return boards_.at(n); }
    // Device and interface handles not yet released, for checking that everything is given back.
    std::size_t OpenHandles() const { return devices_.size() + interfaces_.size(); }

    bool FindDevicePath(platform::DeviceClass cls, unsigned n, std::string& path) override;
    platform::Handle OpenPath(const std::string& path) override;
    bool Initialize(platform::Handle device, platform::Handle& iface) override;
    bool QueryDeviceSpeed(platform::Handle iface, std::uint8_t& speed) override;
    bool QueryInterfaceSettings(platform::Handle iface, std::uint8_t altSetting, std::uint8_t& endpointCount) override;
    bool QueryPipe(platform::Handle iface, std::uint8_t altSetting, std::uint8_t endpointIndex,
                   platform::PipeInfo& pipe) override;
    bool SetPipeTimeout(platform::Handle iface, std::uint8_t pipeId, std::uint32_t milliseconds) override;
    bool WritePipe(platform::Handle iface, std::uint8_t pipeId, const std::uint8_t* data, std::uint32_t length,
                   std::uint32_t& transferred) override;
    bool ReadPipe(platform::Handle iface, std::uint8_t pipeId, std::uint8_t* data, std::uint32_t length,
                  std::uint32_t& transferred, std::uint32_t limitMs) override;
    bool FlushPipe(platform::Handle iface, std::uint8_t pipeId) override;
    bool FreeInterface(platform::Handle iface) override;
    bool CloseDevice(platform::Handle device) override;
    platform::LastError GetLastError() override;
    void Sleep(unsigned milliseconds) override;
    // The bench's clock, so that injected bench time also bounds replies.
    std::uint64_t MonotonicMs() override;

private:
    struct DeviceRef {
        platform::DeviceClass cls;
        std::size_t index;
    };

    bool Fail(platform::LastError error);
    const DeviceRef* Interface(platform::Handle iface);
    bool Unplugged(const DeviceRef& device) const;
    bool Hung(const DeviceRef& device) const;
    std::uint32_t PipeTimeoutMs(platform::Handle iface, std::uint8_t pipeId) const;
    std::vector<platform::PipeInfo> Pipes(const DeviceRef& device) const;
    bool HasPipe(const DeviceRef& device, std::uint8_t pipeId) const;

    Clock clock_;
    // Calls on different devices may come from different threads; a hung device's wait is made without it.
    std::mutex mutex_;
    std::vector<SimModule> modules_;
    std::vector<SimBoard> boards_;
    std::map<platform::Handle, DeviceRef> devices_;
    std::map<platform::Handle, DeviceRef> interfaces_;
    std::map<std::pair<platform::Handle, std::uint8_t>, std::uint32_t> pipeTimeouts_;  // ms; 0: none set
    platform::Handle nextHandle_ = 0x100;
};

}  // namespace kel::sim

#endif  // KEL_SIM_SIMPLATFORM_H
