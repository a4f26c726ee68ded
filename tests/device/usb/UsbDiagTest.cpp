// The diagnostic's account of emulated devices: what matched, why, and what stops it from opening.
#include "UsbTestBench.h"

#include "UsbDiagReport.h"

#include <sstream>

namespace kel::test::usb {
namespace {

TEST_F(UsbTestBench, DiagnosticNamesClassReasonAndWhatStopsEachMatchedInterface) {
    bus_.Plug(ModuleSpec(1, 2));
    DeviceSpec busy = BoardSpec(2, 3);
    busy.claimBusy = true;
    bus_.Plug(busy);
    DeviceSpec noBulk = BoardSpec(3, 4);
    noBulk.interfaces = {InterfaceSpec{0, {{0x83, EndpointKind::Interrupt}}}};
    bus_.Plug(noBulk);
    DeviceSpec stranger = ModuleSpec(4, 5);
    stranger.productId = 0x0c01;
    bus_.Plug(stranger);

    libusb_context* context = nullptr;
    ASSERT_EQ(libusb_init(&context), 0);
    std::ostringstream out;
    const int unusable = tools::WriteUsbReport(out, context, platform::usb::LoadDeviceMap());
    libusb_exit(context);
    const std::string report = out.str();

    EXPECT_EQ(unusable, 2);
    EXPECT_NE(report.find("Device map: environment"), std::string::npos) << report;
    EXPECT_NE(report.find("interface 0: module 0 (listed as 1209:0d01 in environment)\n    ready"), std::string::npos)
        << report;
    EXPECT_NE(report.find("board 0 (listed as 1209:0d02 in environment)\n    cannot be used: claimed by another program"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("board 1 (listed as 1209:0d02 in environment)\n    cannot be used: no bulk pipes"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("1209:0c01  USB 2.00\n  not used: not listed in the device map"), std::string::npos) << report;
}

}  // namespace
}  // namespace kel::test::usb
