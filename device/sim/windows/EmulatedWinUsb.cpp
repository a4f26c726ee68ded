// winusb.dll for Wine that presents simulated devices: WinUSB's entry points, answered by the simulated
// bench of KEL_SIM_BENCH (or the built-in bench), so that a Windows program using KelDeviceCtrl.dll can be
// run against a bench without hardware. Every entry point checks its handles and arguments and reports
// failures through SetLastError with the codes the real WinUSB uses.
//
// An interface path handed out by the emulating setupapi.dll is an empty file in the temporary folder, so
// that the program's own CreateFileW and CloseHandle work unchanged; WinUsb_Initialize recognises the
// file by its name. Silent devices fail their reads at once with the time-out error instead of waiting
// out the pipe's time-out: a simulated device answers at once or never.
#include "sim/windows/EmulatedWinUsb.h"

#include "platform/Platform.h"
#include "platform/winusb/WideText.h"
#include "platform/winusb/WinUsbErrors.h"

#include <windows.h>
#include <winusb.h>

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <type_traits>

namespace {

using kel::platform::DeviceClass;
using kel::platform::Handle;
using kel::platform::kInvalidHandle;
using kel::platform::PipeInfo;
using kel::platform::PipeType;
using kel::platform::Platform;

// Enough for any bench: interfaces are looked for at device indexes below this.
constexpr unsigned kMaxDevicesPerClass = 64;
constexpr DWORD kErrorInvalidParameter = 87;
constexpr DWORD kErrorNotSupported = 50;

struct Interface {
    Handle device = kInvalidHandle;
    Handle iface = kInvalidHandle;
    std::map<UCHAR, ULONG> timeouts;  // PIPE_TRANSFER_TIMEOUT per pipe, as set
};

class Emulation {
public:
    std::mutex mutex;

    Platform& Devices() {
        if (chosen_ != nullptr) return *chosen_;
        if (!bench_) bench_ = kel::platform::CreateSimPlatform();
        return *bench_;
    }

    Platform* Use(Platform* devices) {
        Platform* previous = chosen_;
        chosen_ = devices;
        return previous;
    }

    // The n-th present interface of the class, as a file name in the emulation's folder.
    bool InterfacePath(DeviceClass cls, DWORD n, std::wstring& path) {
        DWORD present = 0;
        for (unsigned index = 0; index < kMaxDevicesPerClass; ++index) {
            std::string devicePath;
            if (!Devices().FindDevicePath(cls, index, devicePath)) continue;
            if (present++ != n) continue;
            const std::wstring folder = Folder();
            if (folder.empty()) return false;
            const std::wstring name = FileNameFor(devicePath);
            const HANDLE file = CreateFileW((folder + name).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                            nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (file == INVALID_HANDLE_VALUE) return false;
            CloseHandle(file);
            devicePaths_[name] = devicePath;
            path = folder + name;
            return true;
        }
        return false;
    }

    // The device path behind a file the program opened, or empty when it is none of ours.
    std::string DevicePathOf(HANDLE file) {
        WCHAR buffer[MAX_PATH + 1] = {};
        const DWORD length = GetFinalPathNameByHandleW(file, buffer, MAX_PATH, FILE_NAME_NORMALIZED);
        if (length == 0 || length > MAX_PATH) return {};
        const std::wstring full(buffer, length);
        const std::size_t slash = full.find_last_of(L"\\/");
        const auto it = devicePaths_.find(slash == std::wstring::npos ? full : full.substr(slash + 1));
        return it == devicePaths_.end() ? std::string() : it->second;
    }

    Interface* Find(WINUSB_INTERFACE_HANDLE handle) {
        const auto it = interfaces_.find(handle);
        return it == interfaces_.end() ? nullptr : it->second.get();
    }

    WINUSB_INTERFACE_HANDLE Add(std::unique_ptr<Interface> itf) {
        WINUSB_INTERFACE_HANDLE handle = itf.get();
        interfaces_.emplace(handle, std::move(itf));
        return handle;
    }

    void Remove(WINUSB_INTERFACE_HANDLE handle) { interfaces_.erase(handle); }

private:
    static std::wstring Folder() {
        WCHAR temp[MAX_PATH + 1] = {};
        const DWORD length = GetTempPathW(MAX_PATH, temp);
        if (length == 0 || length > MAX_PATH) return {};
        std::wstring folder = std::wstring(temp, length) + L"kel-emulated-usb\\";
        CreateDirectoryW(folder.c_str(), nullptr);
        return folder;
    }

    // Letters and digits of the device path, the rest as '_', under a prefix that names the emulation.
    static std::wstring FileNameFor(const std::string& devicePath) {
        std::wstring name = L"usb#kel-emulated#";
        for (const char c : devicePath) {
            const bool plain = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
            name += plain ? static_cast<wchar_t>(c) : L'_';
        }
        return name;
    }

    std::unique_ptr<Platform> bench_;
    Platform* chosen_ = nullptr;
    std::map<std::wstring, std::string> devicePaths_;
    std::map<WINUSB_INTERFACE_HANDLE, std::unique_ptr<Interface>> interfaces_;
};

// Never destroyed: a program's libraries may still release their devices while the process ends.
Emulation& TheEmulation() {
    static Emulation* const emulation = new Emulation;
    return *emulation;
}

BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// The entry points that reach a device through an interface handle.
enum class Call { QueryDeviceInformation, QueryInterfaceSettings, QueryPipe, SetPipePolicy, WritePipe, ReadPipe, FlushPipe };

// What each reports for a device pulled out while its handles are open: not the invalid handle (the handle
// is still valid), but the errors real WinUSB gives for a device that is gone, which differ by call.
struct GoneError {
    Call call;
    DWORD error;
};
constexpr GoneError kGoneErrors[] = {
    {Call::QueryDeviceInformation, kel::platform::winusb::kErrorNoSuchDevice},
    {Call::QueryInterfaceSettings, kel::platform::winusb::kErrorNoSuchDevice},
    {Call::QueryPipe, kel::platform::winusb::kErrorNoSuchDevice},
    {Call::SetPipePolicy, kel::platform::winusb::kErrorBadCommand},
    {Call::WritePipe, kel::platform::winusb::kErrorBadCommand},
    {Call::ReadPipe, kel::platform::winusb::kErrorDeviceNotConnected},
    {Call::FlushPipe, kel::platform::winusb::kErrorDeviceNotConnected},
};

constexpr DWORD GoneErrorOf(Call call) {
    for (const GoneError& gone : kGoneErrors) {
        if (gone.call == call) return gone.error;
    }
    return kel::platform::winusb::kErrorInvalidHandle;
}

// The device side's last error as the system error WinUSB would report for that call. Behind a handle the
// emulation knows, the device side's invalid handle is a device that is gone.
BOOL FailAsDevice(Platform& devices, Call call) {
    const kel::platform::LastError error = devices.GetLastError();
    if (error == kel::platform::LastError::InvalidHandle) return Fail(GoneErrorOf(call));
    return Fail(kel::platform::winusb::SystemErrorOf(error));
}

// Initialisation opens the device afresh: a device that is gone is not found there.
BOOL FailToInitialize(Platform& devices) {
    return Fail(kel::platform::winusb::SystemErrorOf(devices.GetLastError()));
}

USBD_PIPE_TYPE WinUsbPipeType(PipeType type) {
    switch (type) {
    case PipeType::Isochronous: return UsbdPipeTypeIsochronous;
    case PipeType::Bulk: return UsbdPipeTypeBulk;
    case PipeType::Interrupt: return UsbdPipeTypeInterrupt;
    case PipeType::Control: break;
    }
    return UsbdPipeTypeControl;
}

// Runs work on the device side for a known interface; unknown handles fail as invalid, and a failure of
// the device side as the call reports it.
template <typename Work>
BOOL OnInterface(WINUSB_INTERFACE_HANDLE handle, Call call, Work work) {
    Emulation& emulation = TheEmulation();
    std::lock_guard lock(emulation.mutex);
    Interface* itf = emulation.Find(handle);
    if (itf == nullptr) return Fail(kel::platform::winusb::kErrorInvalidHandle);
    Platform& devices = emulation.Devices();
    return work(devices, *itf) ? TRUE : FailAsDevice(devices, call);
}

// A synchronous transfer: overlapped ones are not emulated; the count is reported whether or not it failed.
template <typename Move>
BOOL Transfer(WINUSB_INTERFACE_HANDLE handle, Call call, PUCHAR data, ULONG length, PULONG transferred,
              LPOVERLAPPED overlapped, Move move) {
    if (overlapped != nullptr) return Fail(kErrorNotSupported);
    if (data == nullptr && length != 0) return Fail(kErrorInvalidParameter);
    if (transferred != nullptr) *transferred = 0;
    return OnInterface(handle, call, [&](Platform& devices, Interface& itf) {
        std::uint32_t done = 0;
        const bool ok = move(devices, itf, done);
        if (transferred != nullptr) *transferred = done;
        return ok;
    });
}

}  // namespace

// The entry points, under names of their own; winusb.def exports them under WinUSB's names.
extern "C" {

BOOL WINAPI KelEmulated_WinUsb_Initialize(HANDLE file, PWINUSB_INTERFACE_HANDLE handle) {
    if (handle == nullptr) return Fail(kErrorInvalidParameter);
    *handle = nullptr;
    if (file == nullptr || file == INVALID_HANDLE_VALUE) return Fail(kel::platform::winusb::kErrorInvalidHandle);
    Emulation& emulation = TheEmulation();
    std::lock_guard lock(emulation.mutex);
    const std::string path = emulation.DevicePathOf(file);
    if (path.empty()) return Fail(kel::platform::winusb::kErrorInvalidHandle);
    Platform& devices = emulation.Devices();
    auto itf = std::make_unique<Interface>();
    itf->device = devices.OpenPath(path);
    if (itf->device == kInvalidHandle) return FailToInitialize(devices);
    if (!devices.Initialize(itf->device, itf->iface)) {
        const BOOL failed = FailToInitialize(devices);
        devices.CloseDevice(itf->device);
        return failed;
    }
    *handle = emulation.Add(std::move(itf));
    return TRUE;
}

BOOL WINAPI KelEmulated_WinUsb_Free(WINUSB_INTERFACE_HANDLE handle) {
    Emulation& emulation = TheEmulation();
    std::lock_guard lock(emulation.mutex);
    Interface* itf = emulation.Find(handle);
    if (itf == nullptr) return Fail(kel::platform::winusb::kErrorInvalidHandle);
    Platform& devices = emulation.Devices();
    devices.FreeInterface(itf->iface);
    devices.CloseDevice(itf->device);
    emulation.Remove(handle);
    return TRUE;
}

BOOL WINAPI KelEmulated_WinUsb_QueryDeviceInformation(WINUSB_INTERFACE_HANDLE handle, ULONG type, PULONG length, PVOID buffer) {
    if (length == nullptr || buffer == nullptr || type != DEVICE_SPEED || *length < 1) {
        return Fail(kErrorInvalidParameter);
    }
    return OnInterface(handle, Call::QueryDeviceInformation, [&](Platform& devices, Interface& itf) {
        std::uint8_t speed = 0;
        if (!devices.QueryDeviceSpeed(itf.iface, speed)) return false;
        *static_cast<UCHAR*>(buffer) = speed;
        *length = 1;
        return true;
    });
}

BOOL WINAPI KelEmulated_WinUsb_QueryInterfaceSettings(WINUSB_INTERFACE_HANDLE handle, UCHAR alt, PUSB_INTERFACE_DESCRIPTOR out) {
    if (out == nullptr) return Fail(kErrorInvalidParameter);
    return OnInterface(handle, Call::QueryInterfaceSettings, [&](Platform& devices, Interface& itf) {
        std::uint8_t endpoints = 0;
        if (!devices.QueryInterfaceSettings(itf.iface, alt, endpoints)) return false;
        *out = USB_INTERFACE_DESCRIPTOR{};
        out->bLength = sizeof(USB_INTERFACE_DESCRIPTOR);
        out->bDescriptorType = 0x04;
        out->bAlternateSetting = alt;
        out->bNumEndpoints = endpoints;
        out->bInterfaceClass = 0xFF;
        return true;
    });
}

BOOL WINAPI KelEmulated_WinUsb_QueryPipe(WINUSB_INTERFACE_HANDLE handle, UCHAR alt, UCHAR index, PWINUSB_PIPE_INFORMATION out) {
    if (out == nullptr) return Fail(kErrorInvalidParameter);
    return OnInterface(handle, Call::QueryPipe, [&](Platform& devices, Interface& itf) {
        PipeInfo pipe;
        if (!devices.QueryPipe(itf.iface, alt, index, pipe)) return false;
        out->PipeType = WinUsbPipeType(pipe.type);
        out->PipeId = pipe.id;
        out->MaximumPacketSize = pipe.type == PipeType::Bulk ? 512 : 64;
        out->Interval = pipe.type == PipeType::Interrupt ? 1 : 0;
        return true;
    });
}

// Only the transfer time-out changes what the emulation does; other policies are taken and kept by WinUSB.
BOOL WINAPI KelEmulated_WinUsb_SetPipePolicy(WINUSB_INTERFACE_HANDLE handle, UCHAR pipe, ULONG type, ULONG length, PVOID value) {
    if (value == nullptr) return Fail(kErrorInvalidParameter);
    if (type == PIPE_TRANSFER_TIMEOUT && length != sizeof(ULONG)) return Fail(kErrorInvalidParameter);
    return OnInterface(handle, Call::SetPipePolicy, [&](Platform& devices, Interface& itf) {
        if (type != PIPE_TRANSFER_TIMEOUT) return true;
        const ULONG ms = *static_cast<const ULONG*>(value);
        if (!devices.SetPipeTimeout(itf.iface, pipe, ms)) return false;
        itf.timeouts[pipe] = ms;
        return true;
    });
}

BOOL WINAPI KelEmulated_WinUsb_WritePipe(WINUSB_INTERFACE_HANDLE handle, UCHAR pipe, PUCHAR data, ULONG length,
                                         PULONG transferred, LPOVERLAPPED overlapped) {
    return Transfer(handle, Call::WritePipe, data, length, transferred, overlapped,
                    [&](Platform& devices, Interface& itf, std::uint32_t& done) {
                        return devices.WritePipe(itf.iface, pipe, data, length, done);
                    });
}

BOOL WINAPI KelEmulated_WinUsb_ReadPipe(WINUSB_INTERFACE_HANDLE handle, UCHAR pipe, PUCHAR data, ULONG length,
                                        PULONG transferred, LPOVERLAPPED overlapped) {
    return Transfer(handle, Call::ReadPipe, data, length, transferred, overlapped,
                    [&](Platform& devices, Interface& itf, std::uint32_t& done) {
                        const auto it = itf.timeouts.find(pipe);
                        const std::uint32_t limit =
                            it == itf.timeouts.end() || it->second == 0 ? kel::platform::kNoReadLimit : it->second;
                        return devices.ReadPipe(itf.iface, pipe, data, length, done, limit);
                    });
}

BOOL WINAPI KelEmulated_WinUsb_FlushPipe(WINUSB_INTERFACE_HANDLE handle, UCHAR pipe) {
    return OnInterface(handle, Call::FlushPipe,
                       [&](Platform& devices, Interface& itf) { return devices.FlushPipe(itf.iface, pipe); });
}

BOOL WINAPI KelEmulatedInterfacePath(int deviceClass, DWORD n, WCHAR* path, DWORD capacity) {
    if (path == nullptr || (deviceClass != KelEmulatedModule && deviceClass != KelEmulatedBoard)) {
        return Fail(kErrorInvalidParameter);
    }
    Emulation& emulation = TheEmulation();
    std::lock_guard lock(emulation.mutex);
    std::wstring found;
    const DeviceClass cls = deviceClass == KelEmulatedModule ? DeviceClass::Module : DeviceClass::Board;
    if (!emulation.InterfacePath(cls, n, found)) return Fail(ERROR_NO_MORE_ITEMS);
    if (found.size() + 1 > capacity) return Fail(ERROR_INSUFFICIENT_BUFFER);
    found.copy(path, found.size());
    path[found.size()] = L'\0';
    return TRUE;
}

void* WINAPI KelEmulatedUseDevices(void* devices) {
    Emulation& emulation = TheEmulation();
    std::lock_guard lock(emulation.mutex);
    return emulation.Use(static_cast<Platform*>(devices));
}

}  // extern "C"

// Each entry point has exactly the type WinUSB declares for it.
static_assert(std::is_same_v<decltype(&KelEmulated_WinUsb_Initialize), decltype(&::WinUsb_Initialize)>);
static_assert(std::is_same_v<decltype(&KelEmulated_WinUsb_Free), decltype(&::WinUsb_Free)>);
static_assert(std::is_same_v<decltype(&KelEmulated_WinUsb_QueryDeviceInformation), decltype(&::WinUsb_QueryDeviceInformation)>);
static_assert(std::is_same_v<decltype(&KelEmulated_WinUsb_QueryInterfaceSettings), decltype(&::WinUsb_QueryInterfaceSettings)>);
static_assert(std::is_same_v<decltype(&KelEmulated_WinUsb_QueryPipe), decltype(&::WinUsb_QueryPipe)>);
static_assert(std::is_same_v<decltype(&KelEmulated_WinUsb_SetPipePolicy), decltype(&::WinUsb_SetPipePolicy)>);
static_assert(std::is_same_v<decltype(&KelEmulated_WinUsb_WritePipe), decltype(&::WinUsb_WritePipe)>);
static_assert(std::is_same_v<decltype(&KelEmulated_WinUsb_ReadPipe), decltype(&::WinUsb_ReadPipe)>);
static_assert(std::is_same_v<decltype(&KelEmulated_WinUsb_FlushPipe), decltype(&::WinUsb_FlushPipe)>);
static_assert(std::is_same_v<decltype(&KelEmulatedInterfacePath), KelEmulatedInterfacePathFn>);
static_assert(std::is_same_v<decltype(&KelEmulatedUseDevices), KelEmulatedUseDevicesFn>);
