// The device map: which USB devices, by VID:PID and optionally interface, are modules or boards. Linux
// has no device-interface classes, so a device that does not announce its class GUID itself is known
// only through this map. Sources, first one present wins:
//   1. the environment: KEL_USB_MODULES and KEL_USB_BOARDS, comma-separated vvvv:pppp[:interface]
//      (either variable being set, even empty, means the files are not read);
//   2. $XDG_CONFIG_HOME/KelDeviceCtrl/devices.conf (~/.config when unset);
//   3. <dir>/KelDeviceCtrl/devices.conf for each dir of $XDG_CONFIG_DIRS (/etc/xdg when unset).
#ifndef KEL_PLATFORM_USB_DEVICEMAP_H
#define KEL_PLATFORM_USB_DEVICEMAP_H

#include "platform/Platform.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kel::platform::usb {

struct DeviceMapEntry {
    DeviceClass cls = DeviceClass::Module;
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::optional<std::uint8_t> interfaceNumber;  // none: the device as a whole
};

// A line the map could not use; the library ignores it, the diagnostic shows it.
struct DeviceMapProblem {
    std::string source;
    unsigned line = 0;
    std::string text;
};

struct DeviceMap {
    std::string source;  // where the entries came from; empty when no source was present
    std::vector<DeviceMapEntry> entries;
    std::vector<DeviceMapProblem> problems;

    // Entries naming this VID:PID, in the order they were listed.
    std::vector<DeviceMapEntry> EntriesFor(std::uint16_t vendorId, std::uint16_t productId) const;
};

// One "vvvv:pppp" or "vvvv:pppp:i" item (hex VID and PID, decimal interface number).
std::optional<DeviceMapEntry> ParseDeviceId(std::string_view item, DeviceClass cls);

// Adds the items of a comma-separated list; bad items become problems of the given source and line.
void AddDeviceList(DeviceMap& map, DeviceClass cls, std::string_view list, const std::string& source,
                   unsigned line);

// A devices.conf text: "module = list" and "board = list" lines, '#' starts a comment.
void AddDeviceMapFile(DeviceMap& map, std::string_view text, const std::string& source);

// Reads an environment variable; tests pass their own.
using EnvironmentLookup = std::optional<std::string> (*)(const char* name);
std::optional<std::string> ProcessEnvironment(const char* name);

// The devices.conf files in search order.
std::vector<std::string> DeviceMapFiles(EnvironmentLookup env);

// The map from the first source present.
DeviceMap LoadDeviceMap(EnvironmentLookup env = ProcessEnvironment);

}  // namespace kel::platform::usb

#endif  // KEL_PLATFORM_USB_DEVICEMAP_H
