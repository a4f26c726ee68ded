// The report of kel-usb-diag: every USB device the library considers, which class each interface
// matched and why, and for the matched ones what would stop the library from opening them.
#ifndef KEL_TOOLS_USBDIAGREPORT_H
#define KEL_TOOLS_USBDIAGREPORT_H

#include "platform/usb/DeviceMap.h"

#include <libusb.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

namespace kel::tools {

// The udev rule that opens one VID:PID to the user at the seat ("uaccess"), and with a group also to
// that group's members (GROUP=, MODE="0660"), as benches reached over SSH need: they have no seat.
std::string UdevRule(std::uint16_t vendorId, std::uint16_t productId, std::string_view group = {});

// A group name that can stand in a rule: letters, digits, '_', '-', '.', not starting with '-'.
bool IsUsableGroupName(std::string_view group);

// Writes the report, ending with the rules for the matched devices; the result counts the matched
// interfaces that cannot be used.
int WriteUsbReport(std::ostream& out, libusb_context* context, const platform::usb::DeviceMap& map,
                   std::string_view group = {});

// Writes a rules file for the devices with a matched interface, one rule per VID:PID; the result counts
// the rules.
int WriteUdevRules(std::ostream& out, libusb_context* context, const platform::usb::DeviceMap& map,
                   std::string_view group = {});

}  // namespace kel::tools

#endif  // KEL_TOOLS_USBDIAGREPORT_H
