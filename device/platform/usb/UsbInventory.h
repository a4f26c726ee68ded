// One look at the USB bus: every device in the stable order (bus, then port path), and for each the
// interfaces that are modules or boards and why. Shared by the backend and the diagnostic, so the
// diagnostic explains exactly the decisions the library makes.
#ifndef KEL_PLATFORM_USB_USBINVENTORY_H
#define KEL_PLATFORM_USB_USBINVENTORY_H

#include "platform/Platform.h"
#include "platform/usb/DeviceMap.h"
#include "platform/usb/DevicePath.h"
#include "platform/usb/MsOsDescriptors.h"

#include <libusb.h>

#include <map>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <vector>

namespace kel::platform::usb {

// What a device announced about its interfaces, as far as we were allowed to ask.
struct Announcements {
    std::vector<GuidAnnouncement> guids;
    std::string origin;        // which descriptors they came from
    bool msOs20 = false;       // the BOS descriptor carries the MS OS 2.0 capability
    int openError = 0;         // libusb error of opening the device to ask; 0 when it was not needed or worked
};

// Devices are asked once per attachment; the bus address changes on every replug.
class AnnouncementCache {
public:
    using Key = std::tuple<std::uint8_t, std::uint8_t, std::uint16_t, std::uint16_t, bool>;
    const Announcements* Find(const Key& key) const;
    void Store(const Key& key, Announcements announcements);
    // Drops what belongs to devices no longer present.
    void KeepOnly(const std::vector<Key>& present);

private:
    std::map<Key, Announcements> entries_;
};

struct InterfaceMatch {
    std::uint8_t interfaceNumber = 0;
    DeviceClass cls = DeviceClass::Module;
    std::string reason;
};

struct DeviceReport {
    libusb_device* device = nullptr;  // referenced for the inventory's lifetime
    DeviceLocation location;
    std::uint16_t usbVersion = 0;     // bcdUSB
    std::vector<std::uint8_t> interfaces;
    std::vector<InterfaceMatch> matches;
    std::string unmatched;            // why no interface matched
    int openError = 0;
};

// The devices libusb currently knows, referenced while this object lives.
class UsbDeviceList {
public:
    explicit UsbDeviceList(libusb_context* context);
    ~UsbDeviceList();
    UsbDeviceList(const UsbDeviceList&) = delete;
    UsbDeviceList& operator=(const UsbDeviceList&) = delete;

    std::span<libusb_device* const> Devices() const { return {list_, count_}; }
    // The present device at that place, or nullptr.
    libusb_device* DeviceAt(const DeviceLocation& location) const;

private:
    libusb_device** list_ = nullptr;
    std::size_t count_ = 0;
};

// Bus, port path, address, VID and PID of a device; false when its descriptor cannot be read.
bool LocateDevice(libusb_device* device, DeviceLocation& location);

class UsbInventory {
public:
    UsbInventory(libusb_context* context, const DeviceMap& map, AnnouncementCache& cache);

    const std::vector<DeviceReport>& Devices() const { return devices_; }

    // The n-th interface of the class in enumeration order.
    std::optional<InterfacePath> Find(DeviceClass cls, unsigned n) const;

private:
    UsbDeviceList list_;
    std::vector<DeviceReport> devices_;
};

const char* ClassName(DeviceClass cls);

}  // namespace kel::platform::usb

#endif  // KEL_PLATFORM_USB_USBINVENTORY_H
