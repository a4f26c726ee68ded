/*
 * Builds the text behind the diagnosis, either the full report or the udev rules alone. Both entry
 * points take a fresh inventory from the caller's libusb context and device map, reduce the
 * matched devices to distinct VID:PIDs and write one rule for each. The report also tries every
 * matched interface: first its pipes, read from the descriptors, then a trial open and claim. The
 * numbers returned decide the program's exit status, so they count different things: rules written
 * in one case, unusable interfaces in the other.
 */
#include "UsbDiagReport.h"

#include "platform/usb/UsbInventory.h"

#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace kel::tools {
namespace {

using platform::DeviceClass;
using platform::PipeType;
using namespace platform::usb;

// Keeps leading zeros and lower case because udev compares ATTR values as text: 0x0d01 must come
// out as "0d01", not "d01".
std::string Hex4(std::uint16_t v) {
    char text[8];
    std::snprintf(text, sizeof text, "%04x", v);
    return text;
}

using VidPid = std::pair<std::uint16_t, std::uint16_t>;

// The VID:PIDs with at least one matched interface, in order.
std::set<VidPid> MatchedDevices(const UsbInventory& inventory) {
    std::set<VidPid> matched;
    // Two boards of the same VID:PID collapse into one entry here, so they get a single rule.
    for (const DeviceReport& r : inventory.Devices()) {
        if (!r.matches.empty()) matched.emplace(r.location.vendorId, r.location.productId);
    }
    return matched;
}

void WriteRules(std::ostream& out, const std::set<VidPid>& devices, std::string_view group) {
    for (const auto& [vendorId, productId] : devices) out << UdevRule(vendorId, productId, group) << "\n";
}

void WriteMapSource(std::ostream& out, const DeviceMap& map) {
    if (map.source.empty()) {
        out << "Device map: none (KEL_USB_MODULES and KEL_USB_BOARDS unset; no devices.conf in";
        for (const std::string& file : DeviceMapFiles(ProcessEnvironment)) out << " " << file;
        out << ")\n";
    } else {
        out << "Device map: " << map.source << ", " << map.entries.size() << " entries\n";
    }
    for (const DeviceMapProblem& p : map.problems) {
        out << "  ignored: " << p.source << (p.line > 0 ? ":" + std::to_string(p.line) : "") << ": " << p.text << "\n";
    }
}

struct PipeCount {
    int bulkIn = 0;
    int bulkOut = 0;
    int other = 0;  // control or isochronous: module detection refuses them
};

// Works from the active configuration's descriptor, so it needs no permission to open the device.
// If that descriptor can't be had, the counts stay zero and PipeProblem answers "no bulk pipes".
PipeCount CountPipes(libusb_device* device, std::uint8_t interfaceNumber) {
    PipeCount count;
    libusb_config_descriptor* config = nullptr;
    if (libusb_get_active_config_descriptor(device, &config) != 0) return count;
    for (int i = 0; i < config->bNumInterfaces; ++i) {
        const libusb_interface& itf = config->interface[i];
        // The position in the array need not equal the interface number, hence the comparison. The
        // check for zero settings must come first, as it guards altsetting[0].
        if (itf.num_altsetting == 0 || itf.altsetting[0].bInterfaceNumber != interfaceNumber) continue;
        const libusb_interface_descriptor& alt = itf.altsetting[0];
        for (int e = 0; e < alt.bNumEndpoints; ++e) {
            // The low two bits hold the transfer type; an isochronous endpoint may set higher
            // ones, so 0x05 is masked to 0x01. Interrupt pipes are counted nowhere and so have no
            // effect on the verdict.
            const auto type = alt.endpoint[e].bmAttributes & LIBUSB_TRANSFER_TYPE_MASK;
            const bool in = (alt.endpoint[e].bEndpointAddress & LIBUSB_ENDPOINT_IN) != 0;
            if (type == LIBUSB_TRANSFER_TYPE_BULK) ++(in ? count.bulkIn : count.bulkOut);
            if (type == LIBUSB_TRANSFER_TYPE_CONTROL || type == LIBUSB_TRANSFER_TYPE_ISOCHRONOUS) ++count.other;
        }
    }
    libusb_free_config_descriptor(config);
    return count;
}

// What stops the library from using the interface; empty when nothing does.
std::string PipeProblem(const PipeCount& p, DeviceClass cls) {
    // A module passes with bulk pipes in one direction only; a board with the same pipes fails the
    // next test.
    if (p.bulkIn == 0 && p.bulkOut == 0) return "no bulk pipes";
    if (cls == DeviceClass::Board && (p.bulkIn == 0 || p.bulkOut == 0)) return "a board needs a bulk IN and a bulk OUT pipe";
    if (cls == DeviceClass::Module && p.other > 0) return "has an isochronous or control pipe, which module detection refuses";
    return {};
}

// Tries what a real user of the interface would do, then undoes it: the claim is released if it
// succeeded, and the handle is closed before any claim result is reported.
std::string OpenProblem(const DeviceReport& r, std::uint8_t interfaceNumber) {
    libusb_device_handle* h = nullptr;
    const int opened = libusb_open(r.device, &h);
    if (opened == LIBUSB_ERROR_ACCESS) {
        return "no permission to open it; put this line into /etc/udev/rules.d/70-kel-usb.rules:\n      " +
               UdevRule(r.location.vendorId, r.location.productId) +
               "\n    then run: sudo udevadm control --reload && sudo udevadm trigger --subsystem-match=usb";
    }
    if (opened != 0) return std::string("cannot open it: ") + libusb_strerror(opened);
    // Without this, a kernel driver bound to the interface would make the claim fail as busy.
    // libusb gives the interface back to the driver on release.
    libusb_set_auto_detach_kernel_driver(h, 1);
    const int claimed = libusb_claim_interface(h, interfaceNumber);
    if (claimed == 0) libusb_release_interface(h, interfaceNumber);
    libusb_close(h);
    if (claimed == LIBUSB_ERROR_BUSY) return "claimed by another program (close it, or the other Zor)";
    if (claimed != 0) return std::string("cannot claim the interface: ") + libusb_strerror(claimed);
    return {};
}

// Returns 1 for an unusable interface and 0 for a ready one, so that the caller can sum the
// results.
int WriteInterface(std::ostream& out, const DeviceReport& r, const InterfaceMatch& m, unsigned index) {
    out << "  interface " << int(m.interfaceNumber) << ": " << ClassName(m.cls) << " " << index << " (" << m.reason
        << ")\n";
    std::string problem = PipeProblem(CountPipes(r.device, m.interfaceNumber), m.cls);
    // Opened only when the pipes are fine, so the first obstacle found is the one reported.
    if (problem.empty()) problem = OpenProblem(r, m.interfaceNumber);
    out << "    " << (problem.empty() ? "ready" : "cannot be used: " + problem) << "\n";
    return problem.empty() ? 0 : 1;
}

}  // namespace

// The uaccess tag gives access to the user logged in at the seat; a group adds access for its
// members. The group is inserted between quotes as it stands, so it has to pass IsUsableGroupName
// beforehand.
std::string UdevRule(std::uint16_t vendorId, std::uint16_t productId, std::string_view group) {
    std::string rule = "SUBSYSTEM==\"usb\", ENV{DEVTYPE}==\"usb_device\", ATTR{idVendor}==\"" + Hex4(vendorId) +
                       "\", ATTR{idProduct}==\"" + Hex4(productId) + "\", TAG+=\"uaccess\"";
    if (!group.empty()) rule += ", GROUP=\"" + std::string(group) + "\", MODE=\"0660\"";
    return rule;
}

bool IsUsableGroupName(std::string_view group) {
    // A bare "--group=" ends up here as an empty name and is refused; 32 characters still pass, 33
    // do not.
    if (group.empty() || group.size() > 32 || group.front() == '-') return false;
    for (const char c : group) {
        const bool usable = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                            c == '-' || c == '.';
        if (!usable) return false;
    }
    return true;
}

int WriteUdevRules(std::ostream& out, libusb_context* context, const DeviceMap& map, std::string_view group) {
    AnnouncementCache cache;
    // The inventory lives only for this statement; the set keeps plain numbers and outlasts it.
    const std::set<VidPid> devices = MatchedDevices(UsbInventory(context, map, cache));
    out << "# Written by kel-usb-diag for the devices KelDeviceCtrl uses; reload with\n"
           "#   sudo udevadm control --reload && sudo udevadm trigger --subsystem-match=usb\n";
    WriteRules(out, devices, group);
    return static_cast<int>(devices.size());
}

int WriteUsbReport(std::ostream& out, libusb_context* context, const DeviceMap& map, std::string_view group) {
    WriteMapSource(out, map);
    AnnouncementCache cache;
    const UsbInventory inventory(context, map, cache);
    // Next index per class, modules at 0 and boards at 1, picked below by the comparison's result.
    // Unusable interfaces use up an index too.
    unsigned next[2] = {0, 0};
    int unusable = 0;
    for (const DeviceReport& r : inventory.Devices()) {
        // The USB version is binary-coded decimal: 0x0210 gives 2 from the high byte and "0010"
        // cut to "10" from the low one, printed as 2.10.
        out << "Bus " << r.location.PortText() << "  " << Hex4(r.location.vendorId) << ":" << Hex4(r.location.productId)
            << "  USB " << (r.usbVersion >> 8) << "." << Hex4(r.usbVersion & 0xFF).substr(2) << "\n";
        if (r.matches.empty()) out << "  not used: " << r.unmatched << "\n";
        for (const InterfaceMatch& m : r.matches) {
            unusable += WriteInterface(out, r, m, next[m.cls == DeviceClass::Board]++);
        }
    }
    if (inventory.Devices().empty()) out << "No USB devices found.\n";
    const std::set<VidPid> matched = MatchedDevices(inventory);
    if (!matched.empty()) {
        out << "\nudev rules for the matched devices (kel-usb-diag --rules"
            << (group.empty() ? "" : " --group=" + std::string(group))
            << " > /etc/udev/rules.d/70-kel-usb.rules"
            << (group.empty() ? "; --group=plugdev also opens them to that group, for use over SSH" : "") << "):\n";
        WriteRules(out, matched, group);
    }
    // Counts interfaces, not devices: one device with two unusable matches adds 2.
    return unusable;
}

}  // namespace kel::tools
