// The libusb backend: the platform operations on real devices.
//
// Handles are numbers from one counter, never reused, so a stale handle fails as invalid instead of
// reaching another device. An interface keeps its device open: the board close releases the device
// before the interface, as the device tables do it.
#include "platform/Platform.h"
#include "platform/usb/DeviceMap.h"
#include "platform/usb/UsbInventory.h"
#include "platform/usb/UsbTimeouts.h"

#include <libusb.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

namespace kel::platform {
namespace {

using usb::CurrentUsbTimeouts;

thread_local LastError t_lastError = LastError::None;

bool Fail(LastError error) {
    t_lastError = error;
    return false;
}

LastError MapLibusbError(int error) {
    switch (error) {
    case LIBUSB_ERROR_NO_DEVICE: return LastError::InvalidHandle;
    case LIBUSB_ERROR_NO_MEM: return LastError::OutOfMemory;
    case LIBUSB_ERROR_TIMEOUT: return LastError::Timeout;
    default: return LastError::Other;
    }
}

struct OpenDevice {
    libusb_device_handle* handle = nullptr;
    std::uint8_t interfaceNumber = 0;

    OpenDevice(libusb_device_handle* h, std::uint8_t number) : handle(h), interfaceNumber(number) {}
    ~OpenDevice() { libusb_close(handle); }
    OpenDevice(const OpenDevice&) = delete;
    OpenDevice& operator=(const OpenDevice&) = delete;
};

using Endpoints = std::vector<PipeInfo>;

struct ClaimedInterface {
    std::shared_ptr<OpenDevice> device;
    std::vector<Endpoints> altSettings;          // endpoints of each alternate setting, by index
    std::map<std::uint8_t, std::uint32_t> timeouts;  // per pipe id, as set through SetPipeTimeout
    std::atomic<bool> gone{false};                // the device went away; every call fails at once

    const PipeInfo* Pipe(std::uint8_t id) const {
        if (altSettings.empty()) return nullptr;
        for (const PipeInfo& p : altSettings[0]) {
            if (p.id == id) return &p;
        }
        return nullptr;
    }
    std::uint32_t TimeoutOf(std::uint8_t id) const {
        const auto it = timeouts.find(id);
        return it == timeouts.end() ? 0 : it->second;
    }
};

PipeType PipeTypeOf(std::uint8_t attributes) {
    switch (attributes & LIBUSB_TRANSFER_TYPE_MASK) {
    case LIBUSB_TRANSFER_TYPE_ISOCHRONOUS: return PipeType::Isochronous;
    case LIBUSB_TRANSFER_TYPE_BULK: return PipeType::Bulk;
    case LIBUSB_TRANSFER_TYPE_INTERRUPT: return PipeType::Interrupt;
    default: return PipeType::Control;
    }
}

// The endpoints of every alternate setting of the interface, from the descriptors the system caches.
std::vector<Endpoints> ReadAltSettings(libusb_device_handle* h, std::uint8_t interfaceNumber) {
    libusb_config_descriptor* config = nullptr;
    if (libusb_get_active_config_descriptor(libusb_get_device(h), &config) != 0) return {};
    std::vector<Endpoints> settings;
    for (int i = 0; i < config->bNumInterfaces; ++i) {
        const libusb_interface& itf = config->interface[i];
        for (int a = 0; a < itf.num_altsetting; ++a) {
            const libusb_interface_descriptor& alt = itf.altsetting[a];
            if (alt.bInterfaceNumber != interfaceNumber) continue;
            Endpoints endpoints;
            for (int e = 0; e < alt.bNumEndpoints; ++e) {
                endpoints.push_back({PipeTypeOf(alt.endpoint[e].bmAttributes), alt.endpoint[e].bEndpointAddress});
            }
            settings.push_back(std::move(endpoints));
        }
    }
    libusb_free_config_descriptor(config);
    return settings;
}

// WinUSB's speed codes, which the device tables store.
std::uint8_t SpeedCode(int speed) {
    switch (speed) {
    case LIBUSB_SPEED_LOW: return 0x01;
    case LIBUSB_SPEED_FULL: return 0x02;
    case LIBUSB_SPEED_UNKNOWN: return 0x00;
    default: return 0x03;
    }
}

bool IsIn(std::uint8_t pipeId) { return (pipeId & LIBUSB_ENDPOINT_IN) != 0; }

class UsbPlatform final : public Platform {
public:
    ~UsbPlatform() override {
        interfaces_.clear();
        devices_.clear();
        if (context_ != nullptr) libusb_exit(context_);
    }

    bool FindDevicePath(DeviceClass cls, unsigned n, std::string& path) override {
        libusb_context* context = Context();
        if (context == nullptr) return Fail(LastError::Other);
        const usb::DeviceMap map = usb::LoadDeviceMap();
        std::lock_guard lock(inventoryMutex_);
        const usb::UsbInventory inventory(context, map, cache_);
        const auto found = inventory.Find(cls, n);
        if (!found) return Fail(LastError::Other);
        path = usb::FormatDevicePath(*found);
        return true;
    }

    Handle OpenPath(const std::string& path) override {
        libusb_context* context = Context();
        const auto parsed = usb::ParseDevicePath(path);
        if (context == nullptr || !parsed) {
            Fail(LastError::Other);
            return kInvalidHandle;
        }
        libusb_device_handle* h = nullptr;
        int result = LIBUSB_ERROR_NOT_FOUND;
        {
            const usb::UsbDeviceList present(context);
            if (libusb_device* device = present.DeviceAt(parsed->location)) result = libusb_open(device, &h);
        }
        if (result != 0) {
            Fail(MapLibusbError(result) == LastError::OutOfMemory ? LastError::OutOfMemory : LastError::Other);
            return kInvalidHandle;
        }
        return Store(devices_, std::make_shared<OpenDevice>(h, parsed->interfaceNumber));
    }

    bool Initialize(Handle device, Handle& iface) override {
        iface = kInvalidHandle;
        const auto open = Lookup(devices_, device);
        if (!open) return Fail(LastError::InvalidHandle);
        // Lets the claim take the interface from a kernel driver and give it back on release.
        libusb_set_auto_detach_kernel_driver(open->handle, 1);
        const int result = libusb_claim_interface(open->handle, open->interfaceNumber);
        if (result != 0) return Fail(MapLibusbError(result));
        auto claimed = std::make_shared<ClaimedInterface>();
        claimed->device = open;
        claimed->altSettings = ReadAltSettings(open->handle, open->interfaceNumber);
        iface = Store(interfaces_, std::move(claimed));
        return true;
    }

    bool QueryDeviceSpeed(Handle iface, std::uint8_t& speed) override {
        const auto claimed = Present(iface);
        if (!claimed) return false;
        speed = SpeedCode(libusb_get_device_speed(libusb_get_device(claimed->device->handle)));
        return true;
    }

    bool QueryInterfaceSettings(Handle iface, std::uint8_t altSetting, std::uint8_t& endpointCount) override {
        const auto claimed = Present(iface);
        if (!claimed) return false;
        if (altSetting >= claimed->altSettings.size()) return Fail(LastError::Other);
        endpointCount = static_cast<std::uint8_t>(claimed->altSettings[altSetting].size());
        return true;
    }

    bool QueryPipe(Handle iface, std::uint8_t altSetting, std::uint8_t endpointIndex, PipeInfo& pipe) override {
        const auto claimed = Present(iface);
        if (!claimed) return false;
        if (altSetting >= claimed->altSettings.size() || endpointIndex >= claimed->altSettings[altSetting].size()) {
            return Fail(LastError::Other);
        }
        pipe = claimed->altSettings[altSetting][endpointIndex];
        return true;
    }

    bool SetPipeTimeout(Handle iface, std::uint8_t pipeId, std::uint32_t milliseconds) override {
        const auto claimed = Present(iface);
        if (!claimed) return false;
        if (claimed->Pipe(pipeId) == nullptr) return Fail(LastError::Other);
        std::lock_guard lock(tableMutex_);
        claimed->timeouts[pipeId] = milliseconds;
        return true;
    }

    bool WritePipe(Handle iface, std::uint8_t pipeId, const std::uint8_t* data, std::uint32_t length,
                   std::uint32_t& transferred) override {
        transferred = 0;
        const auto claimed = Present(iface);
        if (!claimed) return false;
        if (IsIn(pipeId) || claimed->Pipe(pipeId) == nullptr) return Fail(LastError::Other);
        const std::uint32_t own = TimeoutOf(*claimed, pipeId);
        const std::uint32_t timeout = own != 0 ? own : CurrentUsbTimeouts().writeBoundMs;
        return Transfer(*claimed, pipeId, const_cast<std::uint8_t*>(data), length, timeout, transferred);
    }

    bool ReadPipe(Handle iface, std::uint8_t pipeId, std::uint8_t* data, std::uint32_t length,
                  std::uint32_t& transferred, std::uint32_t limitMs) override {
        transferred = 0;
        const auto claimed = Present(iface);
        if (!claimed) return false;
        if (!IsIn(pipeId) || claimed->Pipe(pipeId) == nullptr) return Fail(LastError::Other);
        // A zero-length IN request would wait for a zero-length packet that devices never send.
        if (length == 0) return true;
        // libusb takes 0 as "wait for ever": a limit already used up is a time-out without a transfer.
        if (limitMs == 0) return Fail(LastError::Timeout);
        return Transfer(*claimed, pipeId, data, length, ReadTimeout(TimeoutOf(*claimed, pipeId), limitMs),
                        transferred);
    }

    bool FlushPipe(Handle iface, std::uint8_t pipeId) override {
        const auto claimed = Present(iface);
        if (!claimed) return false;
        if (claimed->Pipe(pipeId) == nullptr) return Fail(LastError::Other);
        if (!IsIn(pipeId)) return true;
        // libusb keeps no data of its own: what is pending waits in the device, so drain it with short
        // reads, a bounded number of them so a device that never stops sending cannot hold us.
        constexpr int kMaxDrainReads = 16;
        std::uint8_t sink[512];
        for (int i = 0; i < kMaxDrainReads; ++i) {
            std::uint32_t got = 0;
            if (!Transfer(*claimed, pipeId, sink, sizeof sink, CurrentUsbTimeouts().drainMs, got)) {
                return t_lastError == LastError::Timeout ? true : false;
            }
        }
        return true;
    }

    bool FreeInterface(Handle iface) override {
        const auto claimed = Take(interfaces_, iface);
        if (!claimed) return Fail(LastError::InvalidHandle);
        // A device that went away has no claim left to release; the handle is freed all the same.
        libusb_release_interface(claimed->device->handle, claimed->device->interfaceNumber);
        return true;
    }

    bool CloseDevice(Handle device) override {
        if (!Take(devices_, device)) return Fail(LastError::InvalidHandle);
        return true;
    }

    LastError GetLastError() override { return t_lastError; }

    void Sleep(unsigned milliseconds) override { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

    std::uint64_t MonotonicMs() override {
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
    }

private:
    libusb_context* Context() {
        std::lock_guard lock(tableMutex_);
        if (context_ == nullptr && libusb_init(&context_) != 0) context_ = nullptr;
        return context_;
    }

    template <typename T>
    Handle Store(std::map<Handle, std::shared_ptr<T>>& table, std::shared_ptr<T> entry) {
        std::lock_guard lock(tableMutex_);
        const Handle handle = nextHandle_++;
        table.emplace(handle, std::move(entry));
        return handle;
    }

    template <typename T>
    std::shared_ptr<T> Lookup(std::map<Handle, std::shared_ptr<T>>& table, Handle handle) {
        std::lock_guard lock(tableMutex_);
        const auto it = table.find(handle);
        return it == table.end() ? nullptr : it->second;
    }

    template <typename T>
    std::shared_ptr<T> Take(std::map<Handle, std::shared_ptr<T>>& table, Handle handle) {
        std::lock_guard lock(tableMutex_);
        const auto it = table.find(handle);
        if (it == table.end()) return nullptr;
        std::shared_ptr<T> entry = std::move(it->second);
        table.erase(it);
        return entry;
    }

    // The claimed interface, or nullptr with the error set when the handle is unknown or its device gone.
    std::shared_ptr<ClaimedInterface> Present(Handle iface) {
        auto claimed = Lookup(interfaces_, iface);
        if (!claimed || claimed->gone) {
            Fail(LastError::InvalidHandle);
            return nullptr;
        }
        return claimed;
    }

    std::uint32_t TimeoutOf(const ClaimedInterface& claimed, std::uint8_t pipeId) {
        std::lock_guard lock(tableMutex_);
        return claimed.TimeoutOf(pipeId);
    }

    // The shortest of the pipe's time-out, the caller's limit and the backend's cap, where 0 (and
    // kNoReadLimit for the limit) means none; 0 when there is none at all, which libusb takes as no time-out.
    static std::uint32_t ReadTimeout(std::uint32_t own, std::uint32_t limit) {
        std::uint32_t timeout = own;
        for (const std::uint32_t bound : {limit == kNoReadLimit ? 0u : limit, CurrentUsbTimeouts().readCapMs}) {
            if (bound != 0 && (timeout == 0 || bound < timeout)) timeout = bound;
        }
        return timeout;
    }

    bool Transfer(ClaimedInterface& claimed, std::uint8_t pipeId, std::uint8_t* data, std::uint32_t length,
                  std::uint32_t timeout, std::uint32_t& transferred) {
        int actual = 0;
        libusb_device_handle* h = claimed.device->handle;
        const int result = libusb_bulk_transfer(h, pipeId, data, static_cast<int>(length), &actual, timeout);
        transferred = actual > 0 ? static_cast<std::uint32_t>(actual) : 0;
        if (result == 0) return true;
        if (result == LIBUSB_ERROR_NO_DEVICE) claimed.gone = true;
        // A stalled pipe stays stalled until cleared; clear it so the next exchange can go through.
        if (result == LIBUSB_ERROR_PIPE) libusb_clear_halt(h, pipeId);
        return Fail(MapLibusbError(result));
    }

    std::mutex tableMutex_;
    std::mutex inventoryMutex_;
    libusb_context* context_ = nullptr;
    Handle nextHandle_ = 1;
    std::map<Handle, std::shared_ptr<OpenDevice>> devices_;
    std::map<Handle, std::shared_ptr<ClaimedInterface>> interfaces_;
    usb::AnnouncementCache cache_;
};

}  // namespace

std::unique_ptr<Platform> CreateUsbPlatform() { return std::make_unique<UsbPlatform>(); }

}  // namespace kel::platform
