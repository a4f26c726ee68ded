/*
 * Writes an interface's bus, ports, number and ids as one colon-separated text and reads that text
 * back into the same structure. FormatDevicePath and ParseDevicePath must change together, since
 * the parser accepts just the field count and order the formatter produces. DeviceLocation adds
 * the two comparisons, one for identity and one for order.
 */
#include "platform/usb/DevicePath.h"

#include "platform/usb/TextFields.h"

#include <charconv>
#include <cstdio>
#include <tuple>

namespace kel::platform::usb {
namespace {

template <typename T>
bool ParseNumber(std::string_view text, int base, T& value) {
    if (text.empty()) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return error == std::errc{} && end == text.data() + text.size();
}

// "4.2" appends ports 4 and 2, while "@7" sets address 7 and leaves the ports empty. Ports are
// appended, so the location must come in without any. Port 0 is refused because USB hub ports
// count from 1.
bool ParsePorts(std::string_view text, DeviceLocation& location) {
    if (!text.empty() && text.front() == '@') return ParseNumber(text.substr(1), 10, location.address);
    for (std::string_view port : Split(text, '.')) {
        std::uint8_t number = 0;
        if (!ParseNumber(port, 10, number) || number == 0) return false;
        location.ports.push_back(number);
    }
    return !location.ports.empty();
}

}  // namespace

bool DeviceLocation::SamePlace(const DeviceLocation& other) const {
    // With known ports the address is left out, because it can change when the device is plugged
    // in again.
    return bus == other.bus && ports == other.ports && (!ports.empty() || address == other.address) &&
           vendorId == other.vendorId && productId == other.productId;
}

bool DeviceLocation::operator<(const DeviceLocation& other) const {
    // Ports compare as numbers, element by element: 4 comes before 4.2, and 4.2 before 10. The ids
    // take no part, unlike in SamePlace.
    return std::tie(bus, ports, address) < std::tie(other.bus, other.ports, other.address);
}

std::string DeviceLocation::PortText() const {
    std::string text = std::to_string(bus) + "-";
    if (ports.empty()) return text + "@" + std::to_string(address);
    for (std::size_t i = 0; i < ports.size(); ++i) {
        if (i > 0) text += '.';
        text += std::to_string(ports[i]);
    }
    return text;
}

std::string FormatDevicePath(const InterfacePath& path) {
    // Four hex digits, a colon, four more and the terminator need 10 bytes.
    char ids[16];
    std::snprintf(ids, sizeof ids, "%04x:%04x", path.location.vendorId, path.location.productId);
    return "usb:" + path.location.PortText() + ":" + std::to_string(path.interfaceNumber) + ":" + ids;
}

std::optional<InterfacePath> ParseDevicePath(std::string_view text) {
    const std::vector<std::string_view> fields = Split(text, ':');
    // Five fields, because the ids hold a colon themselves: "usb:1-4.2:0:1a2b:0003" splits into
    // usb, 1-4.2, 0, 1a2b and 0003.
    if (fields.size() != 5 || fields[0] != "usb") return std::nullopt;
    InterfacePath path;
    const std::size_t dash = fields[1].find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    if (!ParseNumber(fields[1].substr(0, dash), 10, path.location.bus)) return std::nullopt;
    if (!ParsePorts(fields[1].substr(dash + 1), path.location)) return std::nullopt;
    if (!ParseNumber(fields[2], 10, path.interfaceNumber)) return std::nullopt;
    if (fields[3].size() != 4 || fields[4].size() != 4) return std::nullopt;
    if (!ParseNumber(fields[3], 16, path.location.vendorId) || !ParseNumber(fields[4], 16, path.location.productId)) {
        return std::nullopt;
    }
    return path;
}

}  // namespace kel::platform::usb
