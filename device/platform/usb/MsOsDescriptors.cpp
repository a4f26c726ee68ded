/*
 * Walks the length-prefixed records of Microsoft OS descriptors and pulls out the interface GUIDs
 * they carry. For version 2.0, FindMsOs20Capability yields the vendor code and length needed to
 * fetch the set that ParseMsOs20DescriptorSet then reads. For version 1.0, the signature gives the
 * vendor code and the header gives the length of the properties. Both versions end in GuidsOf,
 * which filters by property name. Each walk checks a record's length against the bytes at hand
 * before it looks inside, and nothing is kept between calls.
 */
#include "platform/usb/MsOsDescriptors.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace kel::platform::usb {
namespace {

constexpr std::uint8_t kDeviceCapabilityType = 0x10;
constexpr std::uint8_t kPlatformCapability = 0x05;
// {D8DD60DF-4589-4CC7-9CD2-659D9E648A9F} in the byte order it has on the wire.
constexpr std::array<std::uint8_t, 16> kMsOs20PlatformUuid = {
    0xDF, 0x60, 0xDD, 0xD8, 0x89, 0x45, 0xC7, 0x4C, 0x9C, 0xD2, 0x65, 0x9D, 0x9E, 0x64, 0x8A, 0x9F};

// MS OS 2.0 descriptor types.
constexpr std::uint16_t kMsOs20FunctionSubset = 0x0002;
constexpr std::uint16_t kMsOs20RegistryProperty = 0x0004;

// Low byte first: 0x34 0x12 gives 0x1234. The index is not checked here, so the caller must have
// made sure that at + 1 lies inside the view.
std::uint16_t Le16(ByteView b, std::size_t at) { return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8)); }

std::uint32_t Le32(ByteView b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
           (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// UTF-16LE to text; characters outside ASCII become '?', which no GUID or property name contains.
std::string FromUtf16(ByteView b) {
    std::string out;
    // The bound leaves out a single odd byte at the end.
    for (std::size_t i = 0; i + 1 < b.size(); i += 2) {
        const std::uint16_t c = Le16(b, i);
        out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    }
    return out;
}

// The strings of a REG_SZ or REG_MULTI_SZ value, empty ones dropped.
std::vector<std::string> SplitStrings(const std::string& text) {
    std::vector<std::string> parts;
    std::string current;
    for (char c : text) {
        if (c == '\0') {
            if (!current.empty()) parts.push_back(current);
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    // A value without its closing NUL still delivers its last string.
    if (!current.empty()) parts.push_back(current);
    return parts;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
           });
}

bool IsInterfaceGuidProperty(const std::string& name) {
    // The name may arrive with its terminating NUL, which would make the length comparison fail.
    std::string_view n = name;
    while (!n.empty() && n.back() == '\0') n.remove_suffix(1);
    return EqualsIgnoringCase(n, "DeviceInterfaceGUIDs") || EqualsIgnoringCase(n, "DeviceInterfaceGUID");
}

// Name and value of one registry property; both are UTF-16LE.
struct Property {
    // Both views point into the descriptor's bytes and own nothing, so those bytes must outlive
    // the Property.
    ByteView name;
    ByteView value;
};

std::vector<std::string> GuidsOf(const Property& p) {
    if (!IsInterfaceGuidProperty(FromUtf16(p.name))) return {};
    return SplitStrings(FromUtf16(p.value));
}

std::optional<Property> MsOs20Property(ByteView d) {
    // wLength, wDescriptorType, wPropertyDataType, wPropertyNameLength, name, wPropertyDataLength, data
    if (d.size() < 10) return std::nullopt;
    const std::size_t nameLength = Le16(d, 6);
    // The name and the two-byte value length after it must fit: a 40-byte name needs 8 + 40 + 2 =
    // 50 bytes. Only then may the value length be read.
    if (8 + nameLength + 2 > d.size()) return std::nullopt;
    const std::size_t valueLength = Le16(d, 8 + nameLength);
    const std::size_t valueAt = 8 + nameLength + 2;
    if (valueAt + valueLength > d.size()) return std::nullopt;
    return Property{d.subspan(8, nameLength), d.subspan(valueAt, valueLength)};
}

}  // namespace

std::optional<DeviceClass> ClassOfGuid(std::string_view guid) {
    while (!guid.empty() && std::isspace(static_cast<unsigned char>(guid.front()))) guid.remove_prefix(1);
    while (!guid.empty() && std::isspace(static_cast<unsigned char>(guid.back()))) guid.remove_suffix(1);
    // Braces come off only as a pair; a text with just one keeps it and matches neither GUID.
    if (guid.size() >= 2 && guid.front() == '{' && guid.back() == '}') guid = guid.substr(1, guid.size() - 2);
    if (EqualsIgnoringCase(guid, kModuleGuid)) return DeviceClass::Module;
    if (EqualsIgnoringCase(guid, kBoardGuid)) return DeviceClass::Board;
    return std::nullopt;
}

std::optional<MsOs20Location> FindMsOs20Capability(ByteView bos) {
    std::optional<MsOs20Location> best;
    std::uint32_t bestVersion = 0;
    if (bos.size() < 5) return best;
    // The walk ends at the declared total or at the bytes received, whichever is smaller.
    const std::size_t total = std::min<std::size_t>(Le16(bos, 2), bos.size());
    std::size_t at = bos[0];
    while (at + 2 <= total) {
        const std::size_t length = bos[at];
        // A length of 0 would keep the loop in place, and one below 3 would put cap[2] outside the
        // record.
        if (length < 3 || at + length > total) break;
        const ByteView cap = bos.subspan(at, length);
        // The length test comes before the comparison, which reads the 16 UUID bytes at offsets 4
        // to 19.
        const bool platform = cap[1] == kDeviceCapabilityType && cap[2] == kPlatformCapability && length >= 20 &&
                              std::equal(kMsOs20PlatformUuid.begin(), kMsOs20PlatformUuid.end(), cap.begin() + 4);
        // Each descriptor set information is 8 bytes: dwWindowsVersion, wTotalLength, bVendorCode,
        // bAltEnumCode.
        for (std::size_t info = 20; platform && info + 8 <= length; info += 8) {
            const std::uint32_t version = Le32(cap, info);
            // Taking the first entry unconditionally admits even version 0; among equal versions
            // the earlier one stays.
            if (!best || version > bestVersion) {
                best = MsOs20Location{cap[info + 6], Le16(cap, info + 4)};
                bestVersion = version;
            }
        }
        at += length;
    }
    return best;
}

std::vector<GuidAnnouncement> ParseMsOs20DescriptorSet(ByteView set) {
    std::vector<GuidAnnouncement> found;
    // The interface the walk is currently inside. A subset at offset 10 with a total length of 100
    // ends at 110, so a property at 60 belongs to that interface and one at 110 to the device as a
    // whole.
    std::optional<std::uint8_t> function;
    std::size_t functionEnd = 0;
    std::size_t at = 0;
    while (at + 4 <= set.size()) {
        const std::size_t length = Le16(set, at);
        // Four bytes hold the length and type read here; a smaller length could also stop the walk
        // from advancing.
        if (length < 4 || at + length > set.size()) break;
        if (function && at >= functionEnd) function.reset();
        const ByteView d = set.subspan(at, length);
        const std::uint16_t type = Le16(d, 2);
        if (type == kMsOs20FunctionSubset && length >= 8) {
            function = d[4];
            functionEnd = at + Le16(d, 6);
        } else if (type == kMsOs20RegistryProperty) {
            if (const auto p = MsOs20Property(d)) {
                for (std::string& g : GuidsOf(*p)) found.push_back({function, std::move(g)});
            }
        }
        // For a function subset this is the length of its header alone, so the next round steps
        // into the records nested in it. Types not handled above are passed over the same way.
        at += length;
    }
    return found;
}

std::optional<std::uint8_t> ParseMsOs10Signature(ByteView s) {
    // bLength 0x12, string type, "MSFT100" in UTF-16LE, vendor code, pad
    if (s.size() < 18 || s[0] < 18 || s[1] != 0x03) return std::nullopt;
    // Seven UTF-16 units take 14 bytes, from offset 2 to 15, which puts the vendor code at 16.
    if (FromUtf16(s.subspan(2, 14)) != "MSFT100") return std::nullopt;
    return s[16];
}

std::optional<std::uint32_t> MsOs10ExtendedPropertiesLength(ByteView h) {
    // dwLength, bcdVersion 1.00, wIndex 5, wCount
    if (h.size() < 10 || Le16(h, 4) != 0x0100 || Le16(h, 6) != 0x0005) return std::nullopt;
    const std::uint32_t length = Le32(h, 0);
    // A total below 10 would not even cover the header. Refusing it also keeps the count at offset
    // 8 readable in ParseMsOs10ExtendedProperties.
    if (length < 10) return std::nullopt;
    return length;
}

std::vector<std::string> ParseMsOs10ExtendedProperties(ByteView d) {
    std::vector<std::string> found;
    const auto declared = MsOs10ExtendedPropertiesLength(d);
    if (!declared) return found;
    const ByteView all = d.first(std::min<std::size_t>(*declared, d.size()));
    const unsigned count = Le16(all, 8);
    std::size_t at = 10;
    // Each section: dwSize, dwPropertyDataType, wPropertyNameLength, name, dwPropertyDataLength, data.
    for (unsigned i = 0; i < count && at + 14 <= all.size(); ++i) {
        const std::size_t size = Le32(all, at);
        // The fixed fields alone take 4 + 4 + 2 + 4 = 14 bytes. Without a usable size the next
        // section cannot be found, so the walk ends.
        if (size < 14 || at + size > all.size()) break;
        const ByteView section = all.subspan(at, size);
        const std::size_t nameLength = Le16(section, 8);
        // If the inner lengths do not fit, only this section is dropped; its outer size has been
        // checked, so the walk can continue.
        if (10 + nameLength + 4 <= size) {
            const std::size_t valueLength = Le32(section, 10 + nameLength);
            const std::size_t valueAt = 10 + nameLength + 4;
            if (valueAt + valueLength <= size) {
                const Property p{section.subspan(10, nameLength), section.subspan(valueAt, valueLength)};
                for (std::string& g : GuidsOf(p)) found.push_back(std::move(g));
            }
        }
        at += size;
    }
    return found;
}

}  // namespace kel::platform::usb
