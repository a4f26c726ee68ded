// Asking one device which class GUIDs it announces. Only two kinds of device are asked anything beyond
// standard descriptors: those whose BOS descriptor carries the MS OS 2.0 capability (which invites the
// vendor request) and those the device map lists (MS OS 1.0 has no such invitation).
#ifndef KEL_PLATFORM_USB_USBANNOUNCEMENTS_H
#define KEL_PLATFORM_USB_USBANNOUNCEMENTS_H

#include "platform/usb/UsbInventory.h"

namespace kel::platform::usb {

Announcements QueryAnnouncements(libusb_device* device, const libusb_device_descriptor& descriptor, bool listed,
                                 const std::vector<std::uint8_t>& interfaces);

}  // namespace kel::platform::usb

#endif  // KEL_PLATFORM_USB_USBANNOUNCEMENTS_H
