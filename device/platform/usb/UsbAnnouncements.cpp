/*
 * Asks an attached device over control transfers which interface GUIDs it announces, and leaves
 * the decoding to the descriptor parsers. QueryAnnouncements opens the device, tries the 2.0 route
 * through the BOS descriptor, then possibly the 1.0 route, and closes the handle again. A failed
 * request shows up as empty bytes, which the parsers turn into "nothing found"; only a failed open
 * is reported as an error.
 */
#include "platform/usb/UsbAnnouncements.h"

#include "platform/usb/UsbTimeouts.h"

namespace kel::platform::usb {
namespace {

// The release number is binary-coded decimal, so this is USB 2.01; a plain 2.00 device (0x0200) is
// not asked for a BOS descriptor.
constexpr std::uint16_t kFirstUsbWithBos = 0x0201;
constexpr std::uint16_t kMsOs20DescriptorIndex = 0x07;
constexpr std::uint16_t kMsOs10ExtendedPropertiesIndex = 0x05;
constexpr std::uint8_t kMsOs10StringIndex = 0xEE;
constexpr std::size_t kMsOs10Limit = 4096;  // what Windows reads at most

using Bytes = std::vector<std::uint8_t>;

// bmRequestType of the IN requests made here (direction IN, then type, then recipient).
constexpr std::uint8_t kStandardToDevice = 0x80;
constexpr std::uint8_t kVendorToDevice = 0xC0;
constexpr std::uint8_t kVendorToInterface = 0xC1;

// One IN control request; the bytes received, or empty on any failure (a stall included).
Bytes ControlIn(libusb_device_handle* h, std::uint8_t requestType, std::uint8_t request, std::uint16_t value,
                std::uint16_t index, std::size_t length) {
    // The length must fit the 16-bit length field of a control request. Callers pass small
    // constants, lengths read from 16-bit fields, or one capped at 4096.
    Bytes data(length);
    const int n = libusb_control_transfer(h, requestType, request, value, index, data.data(),
                                          static_cast<std::uint16_t>(length), CurrentUsbTimeouts().controlMs);
    // A device may send less than asked for, so the buffer shrinks to what arrived; negative
    // results are libusb errors.
    data.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return data;
}

Bytes ReadBos(libusb_device_handle* h) {
    constexpr std::uint8_t kIn = kStandardToDevice;
    const std::uint16_t value = LIBUSB_DT_BOS << 8;
    // The five-byte header comes first because it holds the total length that the second request
    // needs.
    const Bytes header = ControlIn(h, kIn, LIBUSB_REQUEST_GET_DESCRIPTOR, value, 0, 5);
    if (header.size() < 5 || header[1] != LIBUSB_DT_BOS) return {};
    const std::size_t total = header[2] | (header[3] << 8);
    if (total < 5) return {};
    return ControlIn(h, kIn, LIBUSB_REQUEST_GET_DESCRIPTOR, value, 0, total);
}

void AskMsOs20(libusb_device_handle* h, Announcements& found) {
    const Bytes bos = ReadBos(h);
    const auto location = FindMsOs20Capability(bos);
    if (!location) return;
    // Set before the descriptor set is fetched, so finding the capability rules out the 1.0 route
    // even if the fetch fails or names no GUID.
    found.msOs20 = true;
    constexpr std::uint8_t kVendorIn = kVendorToDevice;
    const Bytes set = ControlIn(h, kVendorIn, location->vendorCode, 0, kMsOs20DescriptorIndex, location->totalLength);
    found.guids = ParseMsOs20DescriptorSet(set);
    found.origin = "MS OS 2.0 descriptors";
}

void AskMsOs10(libusb_device_handle* h, const std::vector<std::uint8_t>& interfaces, Announcements& found) {
    constexpr std::uint8_t kIn = kStandardToDevice;
    const Bytes signature =
        ControlIn(h, kIn, LIBUSB_REQUEST_GET_DESCRIPTOR, (LIBUSB_DT_STRING << 8) | kMsOs10StringIndex, 0, 18);
    const auto vendorCode = ParseMsOs10Signature(signature);
    if (!vendorCode) return;
    constexpr std::uint8_t kVendorIn = kVendorToInterface;
    for (std::uint8_t number : interfaces) {
        // The interface number travels in the value field and the descriptor index in the index
        // field.
        const Bytes header = ControlIn(h, kVendorIn, *vendorCode, number, kMsOs10ExtendedPropertiesIndex, 10);
        const auto length = MsOs10ExtendedPropertiesLength(header);
        // An interface that refuses or answers badly is passed over, and the remaining ones are
        // still asked.
        if (!length) continue;
        // Beyond the cap only the leading bytes are fetched; the parser limits itself to those and
        // drops a section that is cut off.
        const Bytes all = ControlIn(h, kVendorIn, *vendorCode, number, kMsOs10ExtendedPropertiesIndex,
                                    std::min<std::size_t>(*length, kMsOs10Limit));
        for (std::string& guid : ParseMsOs10ExtendedProperties(all)) found.guids.push_back({number, std::move(guid)});
    }
    if (!found.guids.empty()) found.origin = "MS OS 1.0 extended properties";
}

}  // namespace

Announcements QueryAnnouncements(libusb_device* device, const libusb_device_descriptor& descriptor, bool listed,
                                 const std::vector<std::uint8_t>& interfaces) {
    Announcements found;
    const bool mayHaveBos = descriptor.bcdUSB >= kFirstUsbWithBos;
    // A device that is not in the map and cannot have a BOS descriptor is left unopened.
    if (!listed && !mayHaveBos) return found;
    libusb_device_handle* h = nullptr;
    found.openError = libusb_open(device, &h);
    // After a failed open there is no handle to close.
    if (found.openError != 0) return found;
    if (mayHaveBos) AskMsOs20(h, found);
    // The 1.0 requests go only to devices in the map, and only when no 2.0 capability turned up.
    if (!found.msOs20 && listed) AskMsOs10(h, interfaces, found);
    libusb_close(h);
    return found;
}

}  // namespace kel::platform::usb
