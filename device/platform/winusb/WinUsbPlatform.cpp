// The Windows backend: SetupAPI finds the device interfaces, WinUSB moves the bytes.
//
// Handles are the system's own: a device handle from CreateFileW and a WinUSB interface handle, both of
// which the system never issues as 0 or as the invalid value. Every failed call records the thread's
// system error at once, before anything else can overwrite it.
#include "platform/Platform.h"
#include "platform/winusb/WinUsbErrors.h"
#include "platform/winusb/WideText.h"

#include <windows.h>
#include <setupapi.h>
#include <winusb.h>

#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace kel::platform {
namespace {

// Device-interface classes of modules and boards, as their drivers register them.
constexpr GUID kModuleInterfaceGuid = {0x58D07210, 0x27C1, 0x11DD, {0xBD, 0x0B, 0x08, 0x00, 0x20, 0x0C, 0x9A, 0x66}};
constexpr GUID kBoardInterfaceGuid = {0x24291FB0, 0xDCA1, 0x4E3D, {0xBE, 0x81, 0x7E, 0x87, 0x74, 0x1D, 0x84, 0x3D}};

// A write that the device never takes must not freeze its caller; reads keep the time-outs they are given.
constexpr ULONG kWriteBoundMs = 10000;

// Each thread sees its own last failure. A successful call leaves the old value in place, so it
// means something only straight after a call has failed.
thread_local LastError t_lastError = LastError::None;

// Returns false so that a failing method can record the error and leave in one statement. It has
// to run before any other system call on this thread, because that call could replace the value
// GetLastError returns.
bool FailWithSystemError() {
    t_lastError = winusb::ClassifySystemError(::GetLastError());
    return false;
}

bool Fail(LastError error) {
    t_lastError = error;
    return false;
}

WINUSB_INTERFACE_HANDLE AsInterface(Handle iface) { return reinterpret_cast<WINUSB_INTERFACE_HANDLE>(iface); }

PipeType PipeTypeOf(USBD_PIPE_TYPE type) {
    switch (type) {
    case UsbdPipeTypeIsochronous: return PipeType::Isochronous;
    case UsbdPipeTypeBulk: return PipeType::Bulk;
    case UsbdPipeTypeInterrupt: return PipeType::Interrupt;
    default: return PipeType::Control;
    }
}

// Releases what SetupAPI handed out on every path out of a lookup.
class DeviceInfoSet {
public:
    // DIGCF_PRESENT limits the set to devices attached now, so the index passed to FindDevicePath
    // counts present interfaces only.
    explicit DeviceInfoSet(const GUID& guid)
        : set_(SetupDiGetClassDevsW(&guid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE)) {}
    ~DeviceInfoSet() {
        if (Valid()) SetupDiDestroyDeviceInfoList(set_);
    }
    DeviceInfoSet(const DeviceInfoSet&) = delete;
    DeviceInfoSet& operator=(const DeviceInfoSet&) = delete;

    // SetupDiGetClassDevsW reports failure as INVALID_HANDLE_VALUE, not as null, so a null test
    // would miss it.
    bool Valid() const { return set_ != INVALID_HANDLE_VALUE; }
    HDEVINFO Get() const { return set_; }

private:
    HDEVINFO set_;
};

// Frees its block on every return from a lookup. LMEM_FIXED makes the returned handle the memory
// address itself, so Get needs no lock; a failed allocation shows as null from Get.
class LocalBuffer {
public:
    explicit LocalBuffer(DWORD bytes) : memory_(LocalAlloc(LMEM_FIXED | LMEM_ZEROINIT, bytes)) {}
    ~LocalBuffer() {
        if (memory_ != nullptr) LocalFree(memory_);
    }
    LocalBuffer(const LocalBuffer&) = delete;
    LocalBuffer& operator=(const LocalBuffer&) = delete;

    void* Get() const { return memory_; }

private:
    HLOCAL memory_;
};

class WinUsbPlatform final : public Platform {
public:
    // Picks the n-th present interface of the class, counted from 0, and asks SetupAPI twice for
    // its detail: once for the size, once for the data. An n past the last interface fails in the
    // enumeration, which is how a caller counting upwards finds the end. path is written only on
    // success.
    bool FindDevicePath(DeviceClass cls, unsigned n, std::string& path) override {
        const GUID& guid = cls == DeviceClass::Module ? kModuleInterfaceGuid : kBoardInterfaceGuid;
        DeviceInfoSet set(guid);
        if (!set.Valid()) return FailWithSystemError();
        SP_DEVICE_INTERFACE_DATA itf{};
        // SetupAPI checks cbSize to learn which structure layout it was given and refuses the call
        // if it is not set.
        itf.cbSize = sizeof itf;
        if (!SetupDiEnumDeviceInterfaces(set.Get(), nullptr, &guid, n, &itf)) return FailWithSystemError();
        DWORD required = 0;
        // This call is expected to fail for want of a buffer; only the size it leaves in required
        // matters, so its result is not tested. If it fails for another reason, required stays too
        // small and the next line reports the error.
        SetupDiGetDeviceInterfaceDetailW(set.Get(), &itf, nullptr, 0, &required, nullptr);
        if (required < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W)) return FailWithSystemError();
        LocalBuffer buffer(required);
        auto* detail = static_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(buffer.Get());
        if (detail == nullptr) return Fail(LastError::OutOfMemory);
        // cbSize is the size of the fixed structure, not of the allocated buffer; the buffer's
        // size goes in as a separate argument.
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
        if (!SetupDiGetDeviceInterfaceDetailW(set.Get(), &itf, detail, required, nullptr, nullptr)) {
            return FailWithSystemError();
        }
        // The path ends at its NUL or at the end of the buffer, whichever comes first.
        const std::size_t capacity =
            (required - offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath)) / sizeof(WCHAR);
        // The path starts after the 4-byte cbSize, so a required size of 204 bytes gives a
        // capacity of (204 - 4) / 2 = 100 characters, the NUL included.
        std::size_t length = 0;
        while (length < capacity && detail->DevicePath[length] != L'\0') ++length;
        path = winusb::ToUtf8(std::wstring(detail->DevicePath, length));
        return true;
    }

    Handle OpenPath(const std::string& path) override {
        // WinUsb_Initialize accepts only a device handle opened with FILE_FLAG_OVERLAPPED,
        // although the transfers below are made synchronously.
        const HANDLE device = CreateFileW(winusb::FromUtf8(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED, nullptr);
        if (device == INVALID_HANDLE_VALUE) FailWithSystemError();
        return reinterpret_cast<Handle>(device);
    }

    bool Initialize(Handle device, Handle& iface) override {
        // Set first, so that a failed call cannot leave an older handle in iface. The interface
        // handle does not take over the device handle: each needs its own release, through
        // FreeInterface and then CloseDevice.
        iface = kInvalidHandle;
        WINUSB_INTERFACE_HANDLE handle = nullptr;
        if (!WinUsb_Initialize(reinterpret_cast<HANDLE>(device), &handle)) return FailWithSystemError();
        iface = reinterpret_cast<Handle>(handle);
        return true;
    }

    bool QueryDeviceSpeed(Handle iface, std::uint8_t& speed) override {
        UCHAR value = 0;
        ULONG length = sizeof value;
        if (!WinUsb_QueryDeviceInformation(AsInterface(iface), DEVICE_SPEED, &length, &value)) {
            return FailWithSystemError();
        }
        speed = value;
        return true;
    }

    bool QueryInterfaceSettings(Handle iface, std::uint8_t altSetting, std::uint8_t& endpointCount) override {
        USB_INTERFACE_DESCRIPTOR descriptor{};
        if (!WinUsb_QueryInterfaceSettings(AsInterface(iface), altSetting, &descriptor)) return FailWithSystemError();
        // The count leaves out control endpoint 0, so QueryPipe's endpointIndex runs from 0 to one
        // less than this.
        endpointCount = descriptor.bNumEndpoints;
        return true;
    }

    bool QueryPipe(Handle iface, std::uint8_t altSetting, std::uint8_t endpointIndex, PipeInfo& pipe) override {
        WINUSB_PIPE_INFORMATION info{};
        if (!WinUsb_QueryPipe(AsInterface(iface), altSetting, endpointIndex, &info)) return FailWithSystemError();
        pipe.type = PipeTypeOf(info.PipeType);
        pipe.id = info.PipeId;
        return true;
    }

    bool SetPipeTimeout(Handle iface, std::uint8_t pipeId, std::uint32_t milliseconds) override {
        // The pipe is changed first and the table second, so a value the system refused is never
        // recorded as the pipe's time-out. The mutex covers only the table, not the system call.
        if (!ApplyTimeout(iface, pipeId, milliseconds)) return false;
        std::lock_guard lock(mutex_);
        timeouts_[{iface, pipeId}] = milliseconds;
        return true;
    }

    bool WritePipe(Handle iface, std::uint8_t pipeId, const std::uint8_t* data, std::uint32_t length,
                   std::uint32_t& transferred) override {
        transferred = 0;
        // A time-out of 0 means wait without end. The first write on such a pipe therefore
        // installs the 10-second bound and records it, and later writes find it there; a time-out
        // the caller chose, such as 500, stays as it is.
        if (Timeout(iface, pipeId) == 0 && !SetPipeTimeout(iface, pipeId, kWriteBoundMs)) return false;
        ULONG done = 0;
        // The null last argument makes the call synchronous, so done is final on return. The cast
        // is needed because WinUSB declares the buffer as non-const even for writing.
        if (!WinUsb_WritePipe(AsInterface(iface), pipeId, const_cast<PUCHAR>(data), length, &done, nullptr)) {
            return FailWithSystemError();
        }
        transferred = done;
        return true;
    }

    // WinUSB knows only the pipe's time-out; a shorter limit is put in place for this read alone.
    bool ReadPipe(Handle iface, std::uint8_t pipeId, std::uint8_t* data, std::uint32_t length,
                  std::uint32_t& transferred, std::uint32_t limitMs) override {
        transferred = 0;
        // A limit of 0 cannot be handed to WinUSB, where it would mean no limit at all, so it is
        // answered here as a time-out that has already passed.
        if (limitMs == 0 && length != 0) return Fail(LastError::Timeout);
        const std::uint32_t own = Timeout(iface, pipeId);
        // With an own time-out of 1000, a limit of 200 is applied, while a limit of 5000 changes
        // nothing and the read still ends after 1000. An own value of 0 is endless, so any limit
        // is shorter.
        const bool narrowed = limitMs != kNoReadLimit && (own == 0 || limitMs < own);
        if (narrowed && !ApplyTimeout(iface, pipeId, limitMs)) return false;
        ULONG done = 0;
        const BOOL ok = WinUsb_ReadPipe(AsInterface(iface), pipeId, data, length, &done, nullptr);
        // Taken before the time-out is put back, since that call may change the thread's system
        // error.
        const DWORD error = ::GetLastError();
        // Restores the recorded value whether or not the read succeeded. If the read failed, Fail
        // then stores the read's error over anything this call recorded.
        if (narrowed) ApplyTimeout(iface, pipeId, own);
        if (!ok) return Fail(winusb::ClassifySystemError(error));
        transferred = done;
        return true;
    }

    bool FlushPipe(Handle iface, std::uint8_t pipeId) override {
        return WinUsb_FlushPipe(AsInterface(iface), pipeId) || FailWithSystemError();
    }

    bool FreeInterface(Handle iface) override {
        if (!WinUsb_Free(AsInterface(iface))) return FailWithSystemError();
        std::lock_guard lock(mutex_);
        // The system may issue the same handle value again. An entry left behind would make
        // Timeout report a value that the new interface's pipe was never given, and WritePipe
        // would then skip its bound.
        std::erase_if(timeouts_, [iface](const auto& item) { return item.first.first == iface; });
        return true;
    }

    bool CloseDevice(Handle device) override {
        return CloseHandle(reinterpret_cast<HANDLE>(device)) || FailWithSystemError();
    }

    LastError GetLastError() override { return t_lastError; }
    // The leading :: reaches the system function; without it the member would call itself.
    void Sleep(unsigned milliseconds) override { ::Sleep(milliseconds); }
    // Counts from system start, so changes to the wall clock do not disturb intervals measured
    // with it.
    std::uint64_t MonotonicMs() override { return GetTickCount64(); }

private:
    // Changes the pipe without touching timeouts_. ReadPipe depends on this: the table must keep
    // the lasting value while a shorter one is in force.
    bool ApplyTimeout(Handle iface, std::uint8_t pipeId, std::uint32_t milliseconds) {
        ULONG value = milliseconds;
        return WinUsb_SetPipePolicy(AsInterface(iface), pipeId, PIPE_TRANSFER_TIMEOUT, sizeof value, &value) ||
               FailWithSystemError();
    }

    // Gives 0 both for a pipe set to 0 and for one never set, which treats an unknown pipe as
    // having no time limit.
    std::uint32_t Timeout(Handle iface, std::uint8_t pipeId) {
        std::lock_guard lock(mutex_);
        const auto it = timeouts_.find({iface, pipeId});
        return it == timeouts_.end() ? 0 : it->second;
    }

    std::mutex mutex_;
    std::map<std::pair<Handle, std::uint8_t>, std::uint32_t> timeouts_;  // as set, per interface and pipe
};

}  // namespace

std::unique_ptr<Platform> CreateUsbPlatform() { return std::make_unique<WinUsbPlatform>(); }

}  // namespace kel::platform
