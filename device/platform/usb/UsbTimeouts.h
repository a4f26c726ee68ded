// How long the libusb backend lets each kind of transfer wait. Internal to the backend: the device
// tables set pipe time-outs through the platform interface; these bounds are the backend's own, and
// tests shorten them (an emulated device node makes libusb poll busily while it waits).
#ifndef KEL_PLATFORM_USB_USBTIMEOUTS_H
#define KEL_PLATFORM_USB_USBTIMEOUTS_H

#include <cstdint>

namespace kel::platform::usb {

struct UsbTimeouts {
    // OUT transfers on a pipe without a time-out of its own: a wedged device must not freeze the caller.
    std::uint32_t writeBoundMs = 10000;
    // Upper bound of every IN transfer, whatever the pipe's time-out says; 0 leaves the pipe's time-out.
    std::uint32_t readCapMs = 0;
    // Descriptor and vendor requests made while matching devices to classes.
    std::uint32_t controlMs = 1000;
    // Each read with which a flush drains data still pending on an IN pipe.
    std::uint32_t drainMs = 10;
};

UsbTimeouts CurrentUsbTimeouts();

// Replaces the bounds for every backend in the process; returns the previous ones.
UsbTimeouts SetUsbTimeoutsForTesting(const UsbTimeouts& timeouts);

}  // namespace kel::platform::usb

#endif  // KEL_PLATFORM_USB_USBTIMEOUTS_H
