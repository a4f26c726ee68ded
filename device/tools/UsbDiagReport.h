// The report of kel-usb-diag: every USB device the library considers, which class each interface
// matched and why, and for the matched ones what would stop the library from opening them.
#ifndef KEL_TOOLS_USBDIAGREPORT_H
#define KEL_TOOLS_USBDIAGREPORT_H

#include "platform/usb/DeviceMap.h"

#include <libusb.h>

#include <ostream>

namespace kel::tools {

// Writes the report; the result counts the matched interfaces that cannot be used.
int WriteUsbReport(std::ostream& out, libusb_context* context, const platform::usb::DeviceMap& map);

}  // namespace kel::tools

#endif  // KEL_TOOLS_USBDIAGREPORT_H
