/*
 * Plays USB devices behind a umockdev testbed by building their descriptors and answering the
 * usbdevfs ioctls sent to their nodes. An ioctl arrives through OnIoctl in HandleIoctl, which
 * passes URB work to Submit, Reap or Discard. Submit finishes control and OUT transfers at once
 * and parks IN transfers, which wait until Reap pairs them with queued data, a stall or a removal.
 * Finished URBs collect in done_ and leave one per Reap. The test thread scripts the same queues
 * and flags, so one mutex guards them.
 */
#include "EmulatedUsb.h"

#include <umockdev.h>

#include <linux/ioctl.h>
#include <linux/usbdevice_fs.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace kel::test::usb {
namespace {

// Descriptors are little-endian, so the low byte goes first: 0x1209 becomes 09 12.
void Put16(Bytes& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Put32(Bytes& b, std::uint32_t v) {
    Put16(b, static_cast<std::uint16_t>(v));
    Put16(b, static_cast<std::uint16_t>(v >> 16));
}

// Each char becomes one 16-bit unit, which is correct for ASCII text only. "{X}" with its
// terminator gives 8 bytes.
Bytes Utf16(const std::string& text, bool terminated) {
    Bytes b;
    for (char c : text) Put16(b, static_cast<std::uint8_t>(c));
    if (terminated) Put16(b, 0);
    return b;
}

// Device descriptor followed by the one configuration, as the kernel's sysfs "descriptors" file has them.
Bytes SysfsDescriptors(const DeviceSpec& s) {
    Bytes d = {18, 0x01};
    Put16(d, s.usbVersion);
    d.insert(d.end(), {0x00, 0x00, 0x00, 64});
    Put16(d, s.vendorId);
    Put16(d, s.productId);
    Put16(d, 0x0100);
    d.insert(d.end(), {0, 0, 0, 1});
    // Bytes 2 and 3, the total length, stay zero until the interfaces and endpoints are appended.
    // One interface with two endpoints gives 9 + 9 + 2 * 7 = 32.
    Bytes config = {9, 0x02, 0, 0, static_cast<std::uint8_t>(s.interfaces.size()), 1, 0, 0x80, 50};
    for (const InterfaceSpec& itf : s.interfaces) {
        config.insert(config.end(), {9, 0x04, itf.number, 0, static_cast<std::uint8_t>(itf.endpoints.size()), 0xFF,
                                     0, 0, 0});
        for (const EndpointSpec& ep : itf.endpoints) {
            // Interrupt and isochronous endpoints get a polling interval of 1, the other kinds 0.
            const bool periodic = ep.kind == EndpointKind::Interrupt || ep.kind == EndpointKind::Isochronous;
            config.insert(config.end(), {7, 0x05, ep.address, static_cast<std::uint8_t>(ep.kind), 64, 0,
                                         static_cast<std::uint8_t>(periodic ? 1 : 0)});
        }
    }
    config[2] = static_cast<std::uint8_t>(config.size());
    config[3] = static_cast<std::uint8_t>(config.size() >> 8);
    d.insert(d.end(), config.begin(), config.end());
    return d;
}

std::string Hex(const Bytes& b) {
    std::string text;
    // Two hex digits and the terminating zero that snprintf writes.
    char two[3];
    for (std::uint8_t v : b) {
        std::snprintf(two, sizeof two, "%02x", v);
        text += two;
    }
    return text;
}

// GLib passes back the pointer given to g_signal_connect, which is the EmulatedDevice. The result
// tells umockdev whether the ioctl was handled.
gboolean OnIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer device) {
    return static_cast<EmulatedDevice*>(device)->HandleIoctl(client) ? TRUE : FALSE;
}

// REAP_AFTER_DISCONNECT matches HandleIoctl, which still lets a removed device's URBs be reaped.
constexpr std::uint32_t kCapabilities = USBDEVFS_CAP_ZERO_PACKET | USBDEVFS_CAP_BULK_CONTINUATION |
                                        USBDEVFS_CAP_NO_PACKET_SIZE_LIM | USBDEVFS_CAP_REAP_AFTER_DISCONNECT;

// The reference points into the bytes of the data object, so it is valid only while a reference to
// that object is held.
usbdevfs_urb& UrbOf(UMockdevIoctlData* data) { return *reinterpret_cast<usbdevfs_urb*>(data->data); }

void Unref(UMockdevIoctlData* data) {
    if (data != nullptr) g_object_unref(data);
}

}  // namespace

// The wanted capability comes second and last: 5 + 7 + 28 = 40 bytes. The total fits in one byte,
// so only b[2] is patched and b[3] stays 0.
Bytes MsOs20Bos(std::uint8_t vendorCode, std::uint16_t setLength) {
    Bytes b = {5, 0x0F, 0, 0, 2};
    b.insert(b.end(), {7, 0x10, 0x02, 0x02, 0, 0, 0});  // USB 2.0 extension, for company
    b.insert(b.end(), {28, 0x10, 0x05, 0x00, 0xDF, 0x60, 0xDD, 0xD8, 0x89, 0x45, 0xC7, 0x4C, 0x9C, 0xD2, 0x65, 0x9D,
                       0x9E, 0x64, 0x8A, 0x9F});
    Put32(b, 0x06030000);
    Put16(b, setLength);
    b.insert(b.end(), {vendorCode, 0});
    b[2] = static_cast<std::uint8_t>(b.size());
    return b;
}

Bytes BosWithoutMsOs20() { return {12, 0x0F, 12, 0, 1, 7, 0x10, 0x02, 0x02, 0, 0, 0}; }

// Lengths are built from the inside out, because each outer header counts what it encloses. For a
// 38-character GUID the name takes 42 bytes and the value 80, so the property is 10 + 42 + 80 =
// 132. A function subset makes that 140, and the whole set 150.
Bytes MsOs20SetWithGuid(const std::string& guid, std::optional<std::uint8_t> function) {
    const Bytes name = Utf16("DeviceInterfaceGUIDs", true);
    Bytes value = Utf16(guid, true);
    Put16(value, 0);  // REG_MULTI_SZ ends with an empty string
    Bytes property;
    // The 10 covers five 16-bit fields: this length, the descriptor type, the data type, the name
    // length and the value length.
    Put16(property, static_cast<std::uint16_t>(10 + name.size() + value.size()));
    Put16(property, 0x0004);
    Put16(property, 7);
    Put16(property, static_cast<std::uint16_t>(name.size()));
    property.insert(property.end(), name.begin(), name.end());
    Put16(property, static_cast<std::uint16_t>(value.size()));
    property.insert(property.end(), value.begin(), value.end());
    Bytes body;
    // With a function number the property is wrapped in a subset header for that interface.
    // Otherwise it follows the set header directly.
    if (function) {
        body = {8, 0, 0x02, 0, *function, 0};
        Put16(body, static_cast<std::uint16_t>(8 + property.size()));
    }
    body.insert(body.end(), property.begin(), property.end());
    Bytes set = {10, 0, 0, 0};
    Put32(set, 0x06030000);
    Put16(set, static_cast<std::uint16_t>(10 + body.size()));
    set.insert(set.end(), body.begin(), body.end());
    return set;
}

Bytes MsOs10PropertiesWithGuid(const std::string& guid) {
    const Bytes name = Utf16("DeviceInterfaceGUID", true);
    const Bytes value = Utf16(guid, true);
    Bytes section;
    // The 14 covers the section length, the data type, the name length and the value length: 4 + 4
    // + 2 + 4. With "{X}" the section is 14 + 40 + 8 = 62 bytes and the whole answer 72.
    Put32(section, static_cast<std::uint32_t>(14 + name.size() + value.size()));
    Put32(section, 1);  // REG_SZ
    Put16(section, static_cast<std::uint16_t>(name.size()));
    section.insert(section.end(), name.begin(), name.end());
    Put32(section, static_cast<std::uint32_t>(value.size()));
    section.insert(section.end(), value.begin(), value.end());
    Bytes all;
    Put32(all, static_cast<std::uint32_t>(10 + section.size()));
    Put16(all, 0x0100);
    Put16(all, 0x0005);
    Put16(all, 1);
    all.insert(all.end(), section.begin(), section.end());
    return all;
}

EmulatedDevice::EmulatedDevice(DeviceSpec config) : spec_(std::move(config)) {
    handler_ = umockdev_ioctl_base_new();
    // The handler keeps a bare pointer to this object, so the device must stay at its address
    // while ioctls can arrive. Copying is deleted and EmulatedBus holds devices by unique_ptr.
    g_signal_connect(handler_, "handle-ioctl", G_CALLBACK(OnIoctl), this);
}

EmulatedDevice::~EmulatedDevice() {
    // An Urb holds references to both the URB and its buffer. Those never reaped are still in one
    // of the three queues and are released here.
    auto drop = [](std::deque<Urb>& urbs) {
        for (Urb& u : urbs) {
            Unref(u.buffer);
            Unref(u.urb);
        }
        urbs.clear();
    };
    drop(pendingIn_);
    drop(pendingOut_);
    drop(done_);
    g_object_unref(handler_);
}

std::string EmulatedDevice::NodePath() const {
    char path[32];
    // The numbers are padded to three digits: bus 1 and address 2 give /dev/bus/usb/001/002.
    std::snprintf(path, sizeof path, "/dev/bus/usb/%03u/%03u", spec_.bus, spec_.address);
    return path;
}

std::string EmulatedDevice::SysPath() const {
    return "/sys/devices/usb" + std::to_string(spec_.bus) + "/" + std::to_string(spec_.bus) + "-" +
           std::to_string(spec_.port);
}

std::string EmulatedDevice::Record() const {
    char numbers[16];
    std::snprintf(numbers, sizeof numbers, "%03u/%03u", spec_.bus, spec_.address);
    // The P: line wants the path without "/sys", so the first four characters are dropped:
    // /devices/usb1/1-1.
    std::string r = "P: " + SysPath().substr(4) + "\n";
    r += "N: bus/usb/" + std::string(numbers) + "\n";
    r += "E: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\nE: DRIVER=usb\n";
    // Bus and address are cut out of "001/002" by position. This works because both are 8-bit
    // values and so always take exactly three digits.
    r += "E: BUSNUM=" + std::string(numbers, 3) + "\nE: DEVNUM=" + std::string(numbers + 4, 3) + "\n";
    r += "E: DEVNAME=" + NodePath() + "\n";
    // The escaped backslash puts a literal \n into the attribute's value, as sysfs values end with
    // a newline. The real newline ends the record line.
    r += "A: busnum=" + std::to_string(spec_.bus) + "\\n\n";
    r += "A: devnum=" + std::to_string(spec_.address) + "\\n\n";
    r += "A: speed=480\\n\nA: bConfigurationValue=1\\n\n";
    r += "H: descriptors=" + Hex(SysfsDescriptors(spec_)) + "\n";
    return r;
}

void EmulatedDevice::QueueIn(const Bytes& data, std::size_t pieceSize) {
    std::lock_guard lock(mutex_);
    // A piece size of 0 means one piece. The step is at least 1, so the loop below advances even
    // for empty data.
    const std::size_t step = pieceSize == 0 ? std::max<std::size_t>(data.size(), 1) : pieceSize;
    // Ten bytes in pieces of 4 become 4, 4 and 2. Empty data still queues one empty piece, which
    // completes an IN transfer with length 0.
    for (std::size_t at = 0; at < data.size() || at == 0; at += step) {
        inQueue_.emplace_back(data.begin() + static_cast<long>(at),
                              data.begin() + static_cast<long>(std::min(data.size(), at + step)));
        if (data.empty()) break;
    }
}

void EmulatedDevice::ReplyAfterWrites(std::size_t writes, const Bytes& reply, std::size_t pieceSize) {
    {
        // The lock ends with this block because QueueIn takes the same mutex, which is not
        // recursive. A new call replaces a reply that is still scheduled.
        std::lock_guard lock(mutex_);
        writesUntilReply_ = writes;
        scheduledReply_.clear();
    }
    if (writes == 0) {
        QueueIn(reply, pieceSize);
        return;
    }
    const std::size_t step = pieceSize == 0 ? std::max<std::size_t>(reply.size(), 1) : pieceSize;
    std::lock_guard lock(mutex_);
    // Unlike in QueueIn, an empty reply schedules no piece at all.
    for (std::size_t at = 0; at < reply.size(); at += step) {
        scheduledReply_.emplace_back(reply.begin() + static_cast<long>(at),
                                     reply.begin() + static_cast<long>(std::min(reply.size(), at + step)));
    }
}

void EmulatedDevice::AnswerWith(std::function<Bytes(const Bytes& written)> answer) {
    std::lock_guard lock(mutex_);
    answer_ = std::move(answer);
}

void EmulatedDevice::StallNextIn() {
    std::lock_guard lock(mutex_);
    stallNextIn_ = true;
}

// The count returned covers only inQueue_, not a scheduled reply. The control and vendor request
// counts, answer_, parked URBs and the stall, wedge and removed flags keep their state.
std::size_t EmulatedDevice::ResetPipes() {
    std::lock_guard lock(mutex_);
    std::size_t left = 0;
    for (const Bytes& piece : inQueue_) left += piece.size();
    inQueue_.clear();
    scheduledReply_.clear();
    writesUntilReply_ = 0;
    writes_.clear();
    inSubmits_ = discards_ = clearHalts_ = 0;
    return left;
}

void EmulatedDevice::WedgeOut(bool wedged) {
    std::lock_guard lock(mutex_);
    wedgeOut_ = wedged;
}

void EmulatedDevice::SetRemoved(bool removed) {
    std::lock_guard lock(mutex_);
    removed_ = removed;
}

std::vector<Bytes> EmulatedDevice::TakeWrites() {
    std::lock_guard lock(mutex_);
    // The log is left empty, so each call returns only the writes since the one before.
    return std::exchange(writes_, {});
}

int EmulatedDevice::InSubmits() const {
    std::lock_guard lock(mutex_);
    return inSubmits_;
}

int EmulatedDevice::Discards() const {
    std::lock_guard lock(mutex_);
    return discards_;
}

int EmulatedDevice::ClearHalts() const {
    std::lock_guard lock(mutex_);
    return clearHalts_;
}

int EmulatedDevice::VendorRequests() const {
    std::lock_guard lock(mutex_);
    return vendorRequests_;
}

int EmulatedDevice::ControlRequests() const {
    std::lock_guard lock(mutex_);
    return controlRequests_;
}

bool EmulatedDevice::WaitForInSubmits(int count, std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    // The count runs from construction or the last ResetPipes. If it is already reached the call
    // returns true at once, and after the limit it returns false.
    return changed_.wait_for(lock, limit, [&] { return inSubmits_ >= count; });
}

bool EmulatedDevice::HandleIoctl(UMockdevIoctlClient* client) {
    const gulong request = umockdev_ioctl_client_get_request(client);
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    bool removed = false;
    {
        // The lock covers only this read, because Submit, Reap and Discard lock the mutex
        // themselves.
        std::lock_guard lock(mutex_);
        removed = removed_;
    }
    // Reaping and discarding go on after removal, so that the client can still get back the URBs
    // it has submitted. Everything else fails with ENODEV.
    if (removed && request != USBDEVFS_REAPURBNDELAY && request != USBDEVFS_DISCARDURB) {
        umockdev_ioctl_client_complete(client, -1, ENODEV);
        return true;
    }
    switch (request) {
    case USBDEVFS_GET_CAPABILITIES: {
        // Resolving follows the pointer in the ioctl argument to the client's 32-bit word, where
        // the capabilities are written.
        UMockdevIoctlData* caps = umockdev_ioctl_data_resolve(arg, 0, sizeof(std::uint32_t), nullptr);
        std::memcpy(caps->data, &kCapabilities, sizeof kCapabilities);
        g_object_unref(caps);
        umockdev_ioctl_client_complete(client, 0, 0);
        return true;
    }
    case USBDEVFS_CLAIMINTERFACE:
    case USBDEVFS_DISCONNECT_CLAIM:
        umockdev_ioctl_client_complete(client, spec_.claimBusy ? -1 : 0, spec_.claimBusy ? EBUSY : 0);
        return true;
    case USBDEVFS_RELEASEINTERFACE:
        umockdev_ioctl_client_complete(client, 0, 0);
        return true;
    case USBDEVFS_CLEAR_HALT: {
        std::lock_guard lock(mutex_);
        ++clearHalts_;
        umockdev_ioctl_client_complete(client, 0, 0);
        return true;
    }
    case USBDEVFS_IOCTL:  // re-attaching a kernel driver: there is none
    case USBDEVFS_GETDRIVER:
        umockdev_ioctl_client_complete(client, -1, ENODATA);
        return true;
    case USBDEVFS_SUBMITURB: return Submit(client);
    case USBDEVFS_REAPURBNDELAY: return Reap(client);
    case USBDEVFS_DISCARDURB: return Discard(client);
    default: return false;
    }
}

// Submit calls this with the mutex held and at least 8 setup bytes. The length the host asks for
// is not looked at here, since Submit trims the reply to the buffer.
std::optional<Bytes> EmulatedDevice::AnswerControl(const std::uint8_t* setup) {
    const std::uint8_t type = setup[0];
    const std::uint8_t request = setup[1];
    // Value and index arrive low byte first: bytes 00 0F give 0x0F00.
    const std::uint16_t value = static_cast<std::uint16_t>(setup[2] | (setup[3] << 8));
    const std::uint16_t index = static_cast<std::uint16_t>(setup[4] | (setup[5] << 8));
    ++controlRequests_;
    // Bits 5 and 6 hold the request type, and 0x40 means vendor. Both 0xC0 and 0xC1 count, while
    // the standard 0x80 does not.
    if ((type & 0x60) == 0x40) ++vendorRequests_;
    // The high byte of the value is the descriptor type and the low byte its index. So this is BOS
    // 0, and 0x03EE below is string 0xEE.
    if (type == 0x80 && request == 0x06 && value == 0x0F00 && !spec_.bos.empty()) return spec_.bos;
    if (type == 0x80 && request == 0x06 && value == 0x03EE && spec_.msOs10VendorCode != 0) {
        Bytes s = {18, 0x03};
        for (char c : std::string("MSFT100")) s.insert(s.end(), {static_cast<std::uint8_t>(c), 0});
        s.insert(s.end(), {spec_.msOs10VendorCode, 0});
        return s;
    }
    // A vendor code of 0 means that the device lacks the feature, so request 0 never matches.
    if (type == 0xC0 && spec_.msOs20VendorCode != 0 && request == spec_.msOs20VendorCode && index == 7) {
        return spec_.msOs20Set;
    }
    if (type == 0xC1 && spec_.msOs10VendorCode != 0 && request == spec_.msOs10VendorCode && index == 5) {
        // The low byte of the value picks the interface. One without properties falls through to
        // the stall.
        const auto it = spec_.msOs10Properties.find(static_cast<std::uint8_t>(value & 0xFF));
        if (it != spec_.msOs10Properties.end()) return it->second;
    }
    return std::nullopt;  // stall, as a device does with a request it does not know
}

bool EmulatedDevice::Submit(UMockdevIoctlClient* client) {
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    Urb u;
    u.urb = umockdev_ioctl_data_resolve(arg, 0, sizeof(usbdevfs_urb), nullptr);
    u.clientAddress = u.urb->client_addr;
    const usbdevfs_urb header = UrbOf(u.urb);
    // At least one byte is resolved even for a zero-length transfer. The copy below uses the real
    // length, so such a write is logged as empty.
    u.buffer = umockdev_ioctl_data_resolve(u.urb, offsetof(usbdevfs_urb, buffer),
                                           static_cast<gsize>(std::max(header.buffer_length, 1)), nullptr);
    const Bytes data = u.buffer == nullptr ? Bytes{} : Bytes(u.buffer->data, u.buffer->data + std::max(header.buffer_length, 0));
    std::unique_lock lock(mutex_);
    if (header.type == USBDEVFS_URB_TYPE_CONTROL) {
        const auto reply = data.size() >= 8 ? AnswerControl(data.data()) : std::nullopt;
        const std::size_t room = data.size() >= 8 ? data.size() - 8 : 0;
        // A control buffer starts with the 8 setup bytes and the reply follows them. With 5 bytes
        // of room a 40-byte BOS is cut to 5, and the actual length reported is 5, not 13.
        Bytes full(8, 0);
        std::memcpy(full.data(), data.data(), std::min<std::size_t>(8, data.size()));
        if (reply) full.insert(full.end(), reply->begin(), reply->begin() + std::min(room, reply->size()));
        Complete(u, reply ? 0 : -EPIPE, full, reply ? full.size() - 8 : 0);
    } else if ((header.endpoint & 0x80) != 0) {
        ++inSubmits_;
        // IN transfers are parked even when data is already queued. Only Reap serves them, which
        // leaves the client time to discard one.
        pendingIn_.push_back(u);
        changed_.notify_all();
    } else if (wedgeOut_) {
        // A wedged write is neither logged nor counted towards a scheduled reply. It stays parked
        // until it is discarded.
        pendingOut_.push_back(u);
    } else {
        writes_.push_back(data);
        Complete(u, 0, data, data.size());
        // With a count of 2 the first write leaves 1 and the second releases all pieces. The check
        // for a positive count keeps 0 from wrapping around.
        if (writesUntilReply_ > 0 && --writesUntilReply_ == 0) {
            for (Bytes& piece : scheduledReply_) inQueue_.push_back(std::move(piece));
            scheduledReply_.clear();
        }
        if (answer_) {
            Bytes reply = answer_(data);
            if (!reply.empty()) inQueue_.push_back(std::move(reply));
        }
    }
    lock.unlock();
    // The ioctl itself succeeds whatever became of the transfer. A stall or another error shows in
    // the URB status once it is reaped.
    umockdev_ioctl_client_complete(client, 0, 0);
    return true;
}

// Needs the mutex held and the URB already taken out of its pending queue, because its references
// pass on to done_.
void EmulatedDevice::Complete(Urb u, int status, const Bytes& data, std::size_t actual) {
    usbdevfs_urb& urb = UrbOf(u.urb);
    urb.status = status;
    urb.actual_length = static_cast<int>(actual);
    // Only control and IN transfers bring data back. An OUT buffer is left as the client filled
    // it.
    if (u.buffer != nullptr && !data.empty() && (urb.type == USBDEVFS_URB_TYPE_CONTROL || (urb.endpoint & 0x80) != 0)) {
        std::memcpy(u.buffer->data, data.data(), std::min<std::size_t>(data.size(), u.buffer->data_len));
    }
    done_.push_back(u);
}

// Parked transfers are served oldest first, and removal wins over a stall, which wins over data.
// The loop ends when no transfer or nothing to serve is left.
void EmulatedDevice::ServePendingLocked() {
    while (!pendingIn_.empty()) {
        Urb u = pendingIn_.front();
        if (removed_) {
            pendingIn_.pop_front();
            Complete(u, -ENODEV, {}, 0);
        } else if (stallNextIn_) {
            stallNextIn_ = false;
            pendingIn_.pop_front();
            Complete(u, -EPIPE, {}, 0);
        } else if (!inQueue_.empty()) {
            Bytes piece = std::move(inQueue_.front());
            inQueue_.pop_front();
            pendingIn_.pop_front();
            const std::size_t room = static_cast<std::size_t>(UrbOf(u.urb).buffer_length);
            // A piece larger than the buffer is cut and reported as an overflow: 64 bytes into 16
            // give -EOVERFLOW with 16. The rest is lost, as the piece has already left the queue.
            Complete(u, piece.size() > room ? -EOVERFLOW : 0, piece, std::min(room, piece.size()));
        } else {
            return;
        }
    }
}

bool EmulatedDevice::Reap(UMockdevIoctlClient* client) {
    std::unique_lock lock(mutex_);
    ServePendingLocked();
    // The call never waits. Finished URBs are handed out even after removal, and ENODEV appears
    // only when none is left.
    if (done_.empty()) {
        const bool removed = removed_;
        lock.unlock();
        umockdev_ioctl_client_complete(client, -1, removed ? ENODEV : EAGAIN);
        return true;
    }
    Urb u = done_.front();
    done_.pop_front();
    lock.unlock();
    UMockdevIoctlData* slot = umockdev_ioctl_data_resolve(umockdev_ioctl_client_get_arg(client), 0, sizeof(void*), nullptr);
    // The client finds its URB again by the address written here, so it must be the URB it
    // submitted and not a copy.
    umockdev_ioctl_data_set_ptr(slot, 0, u.urb);
    umockdev_ioctl_client_complete(client, 0, 0);
    Unref(slot);
    Unref(u.buffer);
    Unref(u.urb);
    return true;
}

bool EmulatedDevice::Discard(UMockdevIoctlClient* client) {
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    unsigned long address = 0;
    // The argument of this ioctl is the URB's own address, which is compared with the one stored
    // by Submit.
    std::memcpy(&address, arg->data, sizeof address);
    std::unique_lock lock(mutex_);
    for (std::deque<Urb>* pending : {&pendingIn_, &pendingOut_}) {
        for (auto it = pending->begin(); it != pending->end(); ++it) {
            if (it->clientAddress != address) continue;
            // Copied before the erase, which makes the iterator invalid. The return below keeps
            // the loop from using it again.
            const Urb u = *it;
            pending->erase(it);
            ++discards_;
            // A discarded URB is not gone: it goes to done_ with -ENOENT and the client still has
            // to reap it.
            Complete(u, -ENOENT, {}, 0);
            lock.unlock();
            umockdev_ioctl_client_complete(client, 0, 0);
            return true;
        }
    }
    lock.unlock();
    // A URB that has already completed is no longer in a pending queue, so discarding it fails
    // with EINVAL and it is reaped as usual.
    umockdev_ioctl_client_complete(client, -1, EINVAL);
    return true;
}

EmulatedBus::EmulatedBus() : testbed_(umockdev_testbed_new()) {}

EmulatedBus::~EmulatedBus() {
    // The testbed is released before the devices, because its nodes are answered by handlers that
    // point to them.
    g_object_unref(testbed_);
    devices_.clear();
}

EmulatedDevice& EmulatedBus::Plug(const DeviceSpec& config) {
    auto device = std::make_unique<EmulatedDevice>(config);
    // The handler is attached before the node exists, so libusb never sees the node unanswered.
    umockdev_testbed_attach_ioctl(testbed_, device->NodePath().c_str(), device->Handler(), nullptr);
    umockdev_testbed_add_from_string(testbed_, device->Record().c_str(), nullptr);
    // The vector may move its unique_ptrs as it grows, but the devices stay in place, so
    // references returned earlier remain valid. An unplugged device stays in the list for Replug.
    devices_.push_back(std::move(device));
    return *devices_.back();
}

void EmulatedBus::Unplug(EmulatedDevice& device) {
    // The flag is set before the event is sent, so a client that reacts to the removal already
    // gets ENODEV. Parked IN transfers fail at the next Reap.
    device.SetRemoved(true);
    umockdev_testbed_uevent(testbed_, device.SysPath().c_str(), "remove");
}

void EmulatedBus::Replug(EmulatedDevice& device) {
    // Cleared before the event, so that the node answers again by the time a client reacts to the
    // arrival.
    device.SetRemoved(false);
    umockdev_testbed_uevent(testbed_, device.SysPath().c_str(), "add");
}

}  // namespace kel::test::usb
