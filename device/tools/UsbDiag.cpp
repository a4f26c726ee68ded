// kel-usb-diag: run it when Zor finds no module or board on Linux. It lists every USB device the
// library considers, says which class each interface matched and why, and what stops it from opening
// the matched ones (permissions with the exact udev rule, a claim by another program, missing pipes).
#include "UsbDiagReport.h"

#include <iostream>
#include <string_view>

int main(int argc, char** argv) {
    if (argc > 1) {
        const std::string_view arg = argv[1];
        std::cout << "usage: kel-usb-diag\n"
                     "Explains which USB devices KelDeviceCtrl uses as photomultiplier modules and acquisition\n"
                     "boards, and why it cannot open a matched one. The device map comes from KEL_USB_MODULES and\n"
                     "KEL_USB_BOARDS, or from devices.conf (see the README).\n";
        return arg == "-h" || arg == "--help" ? 0 : 2;
    }
    libusb_context* context = nullptr;
    if (const int r = libusb_init(&context); r != 0) {
        std::cerr << "kel-usb-diag: libusb cannot start: " << libusb_strerror(r) << "\n";
        return 2;
    }
    const int unusable = kel::tools::WriteUsbReport(std::cout, context, kel::platform::usb::LoadDeviceMap());
    libusb_exit(context);
    return unusable == 0 ? 0 : 1;
}
