// Decoding of the descriptors by which a device announces its device-interface class: the Microsoft OS
// 2.0 platform capability in the BOS descriptor, the MS OS 2.0 descriptor set it points to, and the older
// MS OS 1.0 string and extended properties. Pure functions on bytes, so hostile or truncated descriptors
// can be tested without a device; nothing here reads past the bytes it is given.
#ifndef KEL_PLATFORM_USB_MSOSDESCRIPTORS_H
#define KEL_PLATFORM_USB_MSOSDESCRIPTORS_H

#include "platform/Platform.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kel::platform::usb {

using ByteView = std::span<const std::uint8_t>;

inline constexpr std::string_view kModuleGuid = "58D07210-27C1-11DD-BD0B-0800200C9A66";
inline constexpr std::string_view kBoardGuid = "24291FB0-DCA1-4E3D-BE81-7E87741D843D";

// The device class a GUID text names ("{...}" or bare, any case), if it is one of ours.
std::optional<DeviceClass> ClassOfGuid(std::string_view guid);

// Where the device's MS OS 2.0 descriptor set is fetched from.
struct MsOs20Location {
    std::uint8_t vendorCode = 0;
    std::uint16_t totalLength = 0;
};

// Looks for the MS OS 2.0 platform capability in a whole BOS descriptor; when it lists several descriptor
// sets, the one for the newest Windows version wins.
std::optional<MsOs20Location> FindMsOs20Capability(ByteView bos);

// A GUID a device announces, for one interface, or for the device as a whole (no interface number).
struct GuidAnnouncement {
    std::optional<std::uint8_t> interfaceNumber;
    std::string guid;
};

// The DeviceInterfaceGUIDs / DeviceInterfaceGUID registry properties of an MS OS 2.0 descriptor set.
std::vector<GuidAnnouncement> ParseMsOs20DescriptorSet(ByteView set);

// The vendor code of an MS OS 1.0 string descriptor (index 0xEE, "MSFT100"), if the bytes are one.
std::optional<std::uint8_t> ParseMsOs10Signature(ByteView stringDescriptor);

// The declared total length of an MS OS 1.0 extended properties descriptor from its 10-byte header.
std::optional<std::uint32_t> MsOs10ExtendedPropertiesLength(ByteView header);

// The GUIDs named by DeviceInterfaceGUIDs / DeviceInterfaceGUID in MS OS 1.0 extended properties.
std::vector<std::string> ParseMsOs10ExtendedProperties(ByteView descriptor);

}  // namespace kel::platform::usb

#endif  // KEL_PLATFORM_USB_MSOSDESCRIPTORS_H
