/*
 * Takes one snapshot of the USB bus and decides which interfaces are modules or boards. The
 * UsbInventory constructor walks the libusb list, reads location and interface numbers, and gets
 * each device's announcements from the caller's cache, querying the device only on a miss.
 * Matches, or the reason there are none, go into reports sorted by location, which Find then
 * counts through. The cache outlives the inventory and is changed here without a lock, so callers
 * sharing one must serialise construction.
 */
#include "platform/usb/UsbInventory.h"

#include "platform/usb/UsbAnnouncements.h"

#include <algorithm>
#include <cstdio>

namespace kel::platform::usb {
namespace {

std::string IdText(std::uint16_t vendorId, std::uint16_t productId) {
    char text[16];
    std::snprintf(text, sizeof text, "%04x:%04x", vendorId, productId);
    return text;
}

DeviceLocation LocationOf(libusb_device* device, const libusb_device_descriptor& d) {
    DeviceLocation location;
    location.bus = libusb_get_bus_number(device);
    location.address = libusb_get_device_address(device);
    location.vendorId = d.idVendor;
    location.productId = d.idProduct;
    std::uint8_t ports[8];
    // USB allows at most seven ports in a path, so eight bytes suffice. A root hub gives 0 and an
    // error a negative count; both leave the path empty.
    const int count = libusb_get_port_numbers(device, ports, sizeof ports);
    if (count > 0) location.ports.assign(ports, ports + count);
    return location;
}

// Interface numbers of the active configuration (the first one when the device reports none active).
std::vector<std::uint8_t> InterfacesOf(libusb_device* device) {
    libusb_config_descriptor* config = nullptr;
    // The fallback runs only when the first call failed, so at most one descriptor is allocated,
    // and none when both fail.
    if (libusb_get_active_config_descriptor(device, &config) != 0 &&
        libusb_get_config_descriptor(device, 0, &config) != 0) {
        return {};
    }
    std::vector<std::uint8_t> numbers;
    for (int i = 0; i < config->bNumInterfaces; ++i) {
        const libusb_interface& itf = config->interface[i];
        // Alternate settings share their interface number, so the first one is enough. Descriptor
        // order is kept because the constructor treats element 0 as the device's first interface.
        if (itf.num_altsetting > 0) numbers.push_back(itf.altsetting[0].bInterfaceNumber);
    }
    libusb_free_config_descriptor(config);
    return numbers;
}

bool AnnouncesAnyClass(const Announcements& a) {
    return std::any_of(a.guids.begin(), a.guids.end(), [](const GuidAnnouncement& g) { return ClassOfGuid(g.guid); });
}

// A GUID announced for the whole device belongs to its first interface.
std::optional<InterfaceMatch> AnnouncedMatch(const Announcements& a, std::uint8_t number, bool first) {
    for (const GuidAnnouncement& g : a.guids) {
        const bool forThis = g.interfaceNumber ? *g.interfaceNumber == number : first;
        const auto cls = ClassOfGuid(g.guid);
        // GUIDs that map to no class are skipped, so the first recognised one that applies to this
        // interface wins.
        if (forThis && cls) return InterfaceMatch{number, *cls, "announces {" + g.guid + "} in " + a.origin};
    }
    return std::nullopt;
}

// Precedence runs from specific to general: a map entry naming this interface, then an
// announcement, then a map entry without an interface number. That last kind applies only to the
// first interface, and only if the device announced no recognised class at all. If interface 1
// announces a known GUID, such an entry does not also claim interface 0.
std::optional<InterfaceMatch> MatchInterface(const DeviceReport& r, const std::vector<DeviceMapEntry>& listed,
                                             const DeviceMap& map, const Announcements& a, std::uint8_t number,
                                             bool first) {
    const std::string id = IdText(r.location.vendorId, r.location.productId);
    for (const DeviceMapEntry& e : listed) {
        if (e.interfaceNumber == number) {
            return InterfaceMatch{number, e.cls, "listed as " + id + ":" + std::to_string(number) + " in " + map.source};
        }
    }
    if (auto announced = AnnouncedMatch(a, number, first)) return announced;
    if (!first || AnnouncesAnyClass(a)) return std::nullopt;
    for (const DeviceMapEntry& e : listed) {
        if (!e.interfaceNumber) return InterfaceMatch{number, e.cls, "listed as " + id + " in " + map.source};
    }
    return std::nullopt;
}

std::string UnmatchedReason(const DeviceReport& r, bool listed, const Announcements& a) {
    // Checked first because after a failed open the announcements say nothing reliable about the
    // device.
    if (a.openError != 0) return std::string("cannot read its descriptors: ") + libusb_strerror(a.openError);
    if (listed) return "listed, but none of its interfaces is the one listed";
    // bcdUSB is binary-coded decimal: 0x0200 stops here, while 0x0210 goes on to the capability
    // check.
    if (r.usbVersion < 0x0201) return "not listed in the device map (USB 2.0 or older: no BOS descriptor)";
    if (!a.msOs20) return "not listed in the device map and announces no MS OS 2.0 capability";
    return "its MS OS 2.0 descriptors name neither the module nor the board GUID";
}

}  // namespace

// The pointer refers into the map and stays valid until KeepOnly erases that entry. A stored
// result with an open error counts as found too, so the device is not asked again under that key.
const Announcements* AnnouncementCache::Find(const Key& key) const {
    const auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : &it->second;
}

void AnnouncementCache::Store(const Key& key, Announcements announcements) { entries_[key] = std::move(announcements); }

void AnnouncementCache::KeepOnly(const std::vector<Key>& present) {
    std::erase_if(entries_, [&](const auto& entry) {
        return std::find(present.begin(), present.end(), entry.first) == present.end();
    });
}

const char* ClassName(DeviceClass cls) { return cls == DeviceClass::Module ? "module" : "board"; }

UsbDeviceList::UsbDeviceList(libusb_context* context) {
    const ssize_t count = libusb_get_device_list(context, &list_);
    // A negative count is an error; the list then stays null, Devices() is empty and the
    // destructor frees nothing.
    count_ = count > 0 ? static_cast<std::size_t>(count) : 0;
}

UsbDeviceList::~UsbDeviceList() {
    // The 1 also drops the list's reference on each device, so a pointer from DeviceAt must be
    // opened or referenced before the list goes.
    if (list_ != nullptr) libusb_free_device_list(list_, 1);
}

libusb_device* UsbDeviceList::DeviceAt(const DeviceLocation& location) const {
    for (libusb_device* device : Devices()) {
        DeviceLocation here;
        if (LocateDevice(device, here) && here.SamePlace(location)) return device;
    }
    return nullptr;
}

// On failure the location is left untouched.
bool LocateDevice(libusb_device* device, DeviceLocation& location) {
    libusb_device_descriptor d{};
    if (libusb_get_device_descriptor(device, &d) != 0) return false;
    location = LocationOf(device, d);
    return true;
}

UsbInventory::UsbInventory(libusb_context* context, const DeviceMap& map, AnnouncementCache& cache) : list_(context) {
    std::vector<AnnouncementCache::Key> present;
    for (libusb_device* device : list_.Devices()) {
        libusb_device_descriptor d{};
        if (libusb_get_device_descriptor(device, &d) != 0) continue;
        DeviceReport r;
        r.device = device;
        r.location = LocationOf(device, d);
        r.usbVersion = d.bcdUSB;
        r.interfaces = InterfacesOf(device);
        const std::vector<DeviceMapEntry> listed = map.EntriesFor(d.idVendor, d.idProduct);
        // The listed flag is part of the key because it is passed to the query: a device newly
        // added to the map is asked afresh instead of reusing the unlisted answer.
        const AnnouncementCache::Key key{r.location.bus, r.location.address, d.idVendor, d.idProduct, !listed.empty()};
        present.push_back(key);
        if (cache.Find(key) == nullptr) cache.Store(key, QueryAnnouncements(device, d, !listed.empty(), r.interfaces));
        const Announcements& a = *cache.Find(key);
        r.openError = a.openError;
        for (std::size_t k = 0; k < r.interfaces.size(); ++k) {
            if (auto m = MatchInterface(r, listed, map, a, r.interfaces[k], k == 0)) r.matches.push_back(*m);
        }
        if (r.matches.empty()) r.unmatched = UnmatchedReason(r, !listed.empty(), a);
        devices_.push_back(std::move(r));
    }
    // Must follow the loop, when the key of every readable device has been collected; pruning
    // earlier would drop entries still to be used.
    cache.KeepOnly(present);
    std::stable_sort(devices_.begin(), devices_.end(),
                     [](const DeviceReport& a, const DeviceReport& b) { return a.location < b.location; });
}

// Counts from zero within one class, across devices. With modules on interfaces 0 and 1 of one
// device and 0 of the next, n = 2 skips the first two and returns the third; n = 3 yields nothing.
std::optional<InterfacePath> UsbInventory::Find(DeviceClass cls, unsigned n) const {
    for (const DeviceReport& r : devices_) {
        for (const InterfaceMatch& m : r.matches) {
            if (m.cls != cls) continue;
            if (n == 0) return InterfacePath{r.location, m.interfaceNumber};
            --n;
        }
    }
    return std::nullopt;
}

}  // namespace kel::platform::usb
