// USB devices emulated below the real libusb: a umockdev testbed provides the sysfs entries libusb
// enumerates and a device node whose usbdevfs ioctls (claim, submit, reap, discard, clear halt) are
// answered here. Each device is a small scriptable bulk device that also answers the descriptor and
// vendor requests of device matching, and logs what it was asked.
//
// The ioctl answers run on umockdev's own thread, so every method of EmulatedDevice is thread-safe.
#ifndef KEL_TESTS_DEVICE_USB_EMULATEDUSB_H
#define KEL_TESTS_DEVICE_USB_EMULATEDUSB_H

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct _UMockdevTestbed;
struct _UMockdevIoctlBase;
struct _UMockdevIoctlClient;
struct _UMockdevIoctlData;

namespace kel::test::usb {

using Bytes = std::vector<std::uint8_t>;

enum class EndpointKind : std::uint8_t { Control = 0, Isochronous = 1, Bulk = 2, Interrupt = 3 };

struct EndpointSpec {
    std::uint8_t address = 0;
    EndpointKind kind = EndpointKind::Bulk;
};

struct InterfaceSpec {
    std::uint8_t number = 0;
    std::vector<EndpointSpec> endpoints{{0x01, EndpointKind::Bulk}, {0x81, EndpointKind::Bulk}};
};

struct DeviceSpec {
    std::uint8_t bus = 1;
    std::uint8_t port = 1;     // on the root hub
    std::uint8_t address = 2;
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::uint16_t usbVersion = 0x0200;
    std::vector<InterfaceSpec> interfaces{InterfaceSpec{}};
    Bytes bos;                       // answered to GET_DESCRIPTOR(BOS) when not empty
    std::uint8_t msOs20VendorCode = 0;
    Bytes msOs20Set;
    std::uint8_t msOs10VendorCode = 0;  // 0: no "MSFT100" string
    std::map<std::uint8_t, Bytes> msOs10Properties;  // per interface number
    bool claimBusy = false;          // another program holds the interface
};

// Descriptor helpers for the tests.
Bytes MsOs20Bos(std::uint8_t vendorCode, std::uint16_t setLength);
Bytes BosWithoutMsOs20();
Bytes MsOs20SetWithGuid(const std::string& guid, std::optional<std::uint8_t> function);
Bytes MsOs10PropertiesWithGuid(const std::string& guid);

class EmulatedDevice {
public:
    explicit EmulatedDevice(DeviceSpec config);
    ~EmulatedDevice();
    EmulatedDevice(const EmulatedDevice&) = delete;
    EmulatedDevice& operator=(const EmulatedDevice&) = delete;

    const DeviceSpec& Config() const { return spec_; }
    std::string NodePath() const;
    std::string SysPath() const;  // below the testbed's /sys
    std::string Record() const;   // the umockdev record that adds it

    // Data the bulk IN pipe delivers, one transfer per piece.
    void QueueIn(const Bytes& data, std::size_t pieceSize = 0);
    // After `writes` more OUT transfers, queue `reply` (in pieces of at most pieceSize bytes).
    void ReplyAfterWrites(std::size_t writes, const Bytes& reply, std::size_t pieceSize = 0);
    void StallNextIn();
    // Lets the device answer by itself, as its firmware would: every OUT transfer goes to `answer`, and
    // what it returns (nothing for a command without a reply) is queued for the IN pipe. Called on
    // umockdev's thread with the device locked.
    void AnswerWith(std::function<Bytes(const Bytes& written)> answer);
    // Forgets queued IN data, a scheduled reply and the counters; the bytes that were still queued.
    std::size_t ResetPipes();
    void WedgeOut(bool wedged);  // OUT transfers never complete
    void SetRemoved(bool removed);

    std::vector<Bytes> TakeWrites();
    int InSubmits() const;
    int Discards() const;
    int ClearHalts() const;
    int VendorRequests() const;  // control requests of type vendor
    int ControlRequests() const;
    bool WaitForInSubmits(int count, std::chrono::milliseconds limit);

    _UMockdevIoctlBase* Handler() const { return handler_; }
    bool HandleIoctl(_UMockdevIoctlClient* client);

private:
    struct Urb {
        _UMockdevIoctlData* urb = nullptr;
        _UMockdevIoctlData* buffer = nullptr;
        unsigned long clientAddress = 0;
    };
    void Complete(Urb urb, int status, const Bytes& data, std::size_t actual);
    void ServePendingLocked();
    bool Submit(_UMockdevIoctlClient* client);
    bool Reap(_UMockdevIoctlClient* client);
    bool Discard(_UMockdevIoctlClient* client);
    std::optional<Bytes> AnswerControl(const std::uint8_t* setup);

    DeviceSpec spec_;
    _UMockdevIoctlBase* handler_ = nullptr;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Bytes> inQueue_;
    std::deque<Urb> pendingIn_;
    std::deque<Urb> pendingOut_;
    std::deque<Urb> done_;
    std::vector<Bytes> writes_;
    std::size_t writesUntilReply_ = 0;
    std::vector<Bytes> scheduledReply_;
    std::function<Bytes(const Bytes&)> answer_;
    bool stallNextIn_ = false;
    bool wedgeOut_ = false;
    bool removed_ = false;
    int inSubmits_ = 0;
    int discards_ = 0;
    int clearHalts_ = 0;
    int vendorRequests_ = 0;
    int controlRequests_ = 0;
};

// The testbed. Create it before any libusb context, destroy it after the last one.
class EmulatedBus {
public:
    EmulatedBus();
    ~EmulatedBus();
    EmulatedBus(const EmulatedBus&) = delete;
    EmulatedBus& operator=(const EmulatedBus&) = delete;

    EmulatedDevice& Plug(const DeviceSpec& config);
    // The device leaves: its node answers like a disconnected one and the removal is announced.
    void Unplug(EmulatedDevice& device);
    void Replug(EmulatedDevice& device);

private:
    _UMockdevTestbed* testbed_ = nullptr;
    std::vector<std::unique_ptr<EmulatedDevice>> devices_;
};

}  // namespace kel::test::usb

#endif  // KEL_TESTS_DEVICE_USB_EMULATEDUSB_H
