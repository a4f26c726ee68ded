// Placeholder until the libusb backend lands: finds no devices.
#include "platform/Platform.h"

#include <thread>

namespace kel::platform {
namespace {

class NoDevicePlatform final : public Platform {
public:
    bool FindDevicePath(DeviceClass, unsigned, std::string&) override { return Fail(); }
    Handle OpenPath(const std::string&) override { Fail(); return kInvalidHandle; }
    bool Initialize(Handle, Handle& iface) override { iface = kInvalidHandle; return Fail(); }
    bool QueryDeviceSpeed(Handle, std::uint8_t&) override { return Fail(); }
    bool QueryInterfaceSettings(Handle, std::uint8_t, std::uint8_t&) override { return Fail(); }
    bool QueryPipe(Handle, std::uint8_t, std::uint8_t, PipeInfo&) override { return Fail(); }
    bool SetPipeTimeout(Handle, std::uint8_t, std::uint32_t) override { return Fail(); }
    bool WritePipe(Handle, std::uint8_t, const std::uint8_t*, std::uint32_t, std::uint32_t& n) override { n = 0; return Fail(); }
    bool ReadPipe(Handle, std::uint8_t, std::uint8_t*, std::uint32_t, std::uint32_t& n) override { n = 0; return Fail(); }
    bool FlushPipe(Handle, std::uint8_t) override { return Fail(); }
    bool FreeInterface(Handle) override { return Fail(); }
    bool CloseDevice(Handle) override { return Fail(); }
    LastError GetLastError() override { return LastError::InvalidHandle; }
    void Sleep(unsigned ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

private:
    static bool Fail() { return false; }
};

}  // namespace

std::unique_ptr<Platform> CreateUsbPlatform() { return std::make_unique<NoDevicePlatform>(); }

}  // namespace kel::platform
