// The path by which FindDevicePath names a device interface and OpenPath finds it again:
// "usb:<bus>-<port>.<port>...:<interface>:<vvvv>:<pppp>". It names the physical port, not the bus
// address, so a device unplugged and plugged back into the same port keeps its path; VID and PID make
// sure another device in that port is not taken for it. Never longer than 64 characters.
#ifndef KEL_PLATFORM_USB_DEVICEPATH_H
#define KEL_PLATFORM_USB_DEVICEPATH_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kel::platform::usb {

struct DeviceLocation {
    std::uint8_t bus = 0;
    std::vector<std::uint8_t> ports;  // from the root hub down; empty when the system does not tell
    std::uint8_t address = 0;         // stands in for the ports when they are unknown
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;

    // Same device in the same place (the address counts only when the ports are unknown).
    bool SamePlace(const DeviceLocation& other) const;
    // Orders by bus, then port path: the stable enumeration order.
    bool operator<(const DeviceLocation& other) const;
    // "1-4.2", or "1-@7" when the ports are unknown.
    std::string PortText() const;
};

struct InterfacePath {
    DeviceLocation location;
    std::uint8_t interfaceNumber = 0;
};

std::string FormatDevicePath(const InterfacePath& path);
std::optional<InterfacePath> ParseDevicePath(std::string_view text);

}  // namespace kel::platform::usb

#endif  // KEL_PLATFORM_USB_DEVICEPATH_H
