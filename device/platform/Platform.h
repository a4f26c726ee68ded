// The operations the device tables need from the operating system's USB stack, one per call of the
// platform-call table. Detection, opening, board frames and module exchanges are written once on top of
// this interface; backends (libusb for real devices, the simulated bench) only move bytes.
#ifndef KEL_PLATFORM_PLATFORM_H
#define KEL_PLATFORM_PLATFORM_H

#include <cstdint>
#include <memory>
#include <string>

namespace kel::platform {

// Handles are opaque numbers issued by a backend. A closed handle field holds kInvalidHandle (all bits
// set); board entries start at 0, which also counts as closed. Backends never issue either value.
using Handle = std::uintptr_t;
inline constexpr Handle kInvalidHandle = ~Handle{0};

enum class DeviceClass { Module, Board };

// The error of a backend's last failed call on this thread, as the status mapping sees it.
enum class LastError { None, InvalidHandle, OutOfMemory, Timeout, Other };

enum class PipeType { Control, Isochronous, Bulk, Interrupt };

struct PipeInfo {
    PipeType type = PipeType::Control;
    std::uint8_t id = 0;  // endpoint address; bit 7 set for IN
};

// The limit of a read that waits as long as its pipe's time-out allows.
inline constexpr std::uint32_t kNoReadLimit = 0xFFFFFFFF;

inline constexpr std::uint8_t kModuleOutPipe = 0x01;
inline constexpr std::uint8_t kModuleInPipe = 0x81;

class Platform {
public:
    virtual ~Platform() = default;

    // Path of the n-th present interface of the class in the stable enumeration order; false when fewer
    // than n+1 are present.
    virtual bool FindDevicePath(DeviceClass cls, unsigned n, std::string& path) = 0;
    // Opens a path found above; kInvalidHandle on failure.
    virtual Handle OpenPath(const std::string& path) = 0;
    // Claims the device's interface; false on failure (iface then holds kInvalidHandle).
    virtual bool Initialize(Handle device, Handle& iface) = 0;
    virtual bool QueryDeviceSpeed(Handle iface, std::uint8_t& speed) = 0;
    virtual bool QueryInterfaceSettings(Handle iface, std::uint8_t altSetting, std::uint8_t& endpointCount) = 0;
    virtual bool QueryPipe(Handle iface, std::uint8_t altSetting, std::uint8_t endpointIndex, PipeInfo& pipe) = 0;
    // Bounds later reads (IN pipes) or writes (OUT pipes) of that pipe; 0 means no time-out.
    virtual bool SetPipeTimeout(Handle iface, std::uint8_t pipeId, std::uint32_t milliseconds) = 0;
    virtual bool WritePipe(Handle iface, std::uint8_t pipeId, const std::uint8_t* data, std::uint32_t length,
                           std::uint32_t& transferred) = 0;
    // Waits at most the pipe's time-out and at most limitMs (kNoReadLimit: the pipe's time-out only), so
    // that a reply made of several reads can be bounded as a whole. A limit of 0 times out at once.
    virtual bool ReadPipe(Handle iface, std::uint8_t pipeId, std::uint8_t* data, std::uint32_t length,
                          std::uint32_t& transferred, std::uint32_t limitMs) = 0;
    // Discards whatever is pending on the pipe.
    virtual bool FlushPipe(Handle iface, std::uint8_t pipeId) = 0;
    virtual bool FreeInterface(Handle iface) = 0;
    virtual bool CloseDevice(Handle device) = 0;
    // The error of this thread's last failed call of this backend.
    virtual LastError GetLastError() = 0;
    virtual void Sleep(unsigned milliseconds) = 0;
    // Milliseconds on a clock that never goes back, from an arbitrary start: what bounds a whole reply.
    virtual std::uint64_t MonotonicMs() = 0;
};

// The backend every device call goes through. Chosen on first use from KEL_DEVICE_BACKEND (usb, the
// default, or sim); KEL_SIM_BENCH names the simulated bench file.
Platform& ActivePlatform();

// Tests put a backend of their own in place (nullptr returns to the environment's choice). The caller
// keeps ownership and restores the previous backend before destroying it.
Platform* SetPlatformForTesting(Platform* platform);

std::unique_ptr<Platform> CreateUsbPlatform();
std::unique_ptr<Platform> CreateSimPlatform();  // from KEL_SIM_BENCH, or the built-in bench

}  // namespace kel::platform

#endif  // KEL_PLATFORM_PLATFORM_H
