// The diagnostic's account of emulated devices: what matched, why, and what stops it from opening.
#include "UsbTestBench.h"

#include "UsbDiagReport.h"

#include <sstream>
#include <string>
#include <vector>

namespace kel::test::usb {
namespace {

// Each of the four devices stands for one outcome: a usable module, a board claimed elsewhere, a
// board without bulk pipes and a device the map does not list. The two boards share one VID:PID,
// so the rules at the end can also show that a repeated pair is written once.
TEST_F(UsbTestBench, DiagnosticNamesClassReasonAndWhatStopsEachMatchedInterface) {
    bus_.Plug(ModuleSpec(1, 2));
    DeviceSpec busy = BoardSpec(2, 3);
    busy.claimBusy = true;
    bus_.Plug(busy);
    DeviceSpec noBulk = BoardSpec(3, 4);
    // The only endpoint is an interrupt one, so this board matches by its VID:PID and still has no
    // pipe the report can accept.
    noBulk.interfaces = {InterfaceSpec{0, {{0x83, EndpointKind::Interrupt}}}};
    bus_.Plug(noBulk);
    DeviceSpec stranger = ModuleSpec(4, 5);
    stranger.productId = 0x0c01;
    bus_.Plug(stranger);

    libusb_context* context = nullptr;
    // The test owns this context and opens it after plugging, so that all four devices are on the
    // bus. The report is text in a string stream and outlives libusb_exit.
    ASSERT_EQ(libusb_init(&context), 0);
    std::ostringstream out;
    const int unusable = tools::WriteUsbReport(out, context, platform::usb::LoadDeviceMap());
    libusb_exit(context);
    const std::string report = out.str();

    // The busy board and the one without bulk pipes make two. The unlisted device is reported as
    // not used but does not count as unusable.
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

    // The report ends with one rule per matched VID:PID; the unlisted device gets none.
    const std::string rules =
        "SUBSYSTEM==\"usb\", ENV{DEVTYPE}==\"usb_device\", ATTR{idVendor}==\"1209\", ATTR{idProduct}==\"0d01\", "
        "TAG+=\"uaccess\"\n"
        "SUBSYSTEM==\"usb\", ENV{DEVTYPE}==\"usb_device\", ATTR{idVendor}==\"1209\", ATTR{idProduct}==\"0d02\", "
        "TAG+=\"uaccess\"\n";
    EXPECT_EQ(report.substr(report.size() - rules.size()), rules) << report;
    // The bare product id does appear in the device list above, so the search includes the text
    // that follows it in a rule.
    EXPECT_EQ(report.find("0c01\", TAG"), std::string::npos) << report;
}

TEST_F(UsbTestBench, RulesModeWritesARulesFileForTheMatchedDevicesWithTheGroupAsked) {
    bus_.Plug(ModuleSpec(1, 2));
    bus_.Plug(BoardSpec(2, 3));
    DeviceSpec stranger = ModuleSpec(3, 4);
    stranger.productId = 0x0c01;
    bus_.Plug(stranger);

    libusb_context* context = nullptr;
    ASSERT_EQ(libusb_init(&context), 0);
    std::ostringstream out;
    const int rules = tools::WriteUdevRules(out, context, platform::usb::LoadDeviceMap(), "plugdev");
    libusb_exit(context);

    EXPECT_EQ(rules, 2);
    std::istringstream lines(out.str());
    std::vector<std::string> ruleLines;
    for (std::string line; std::getline(lines, line);) {
        // Comment and blank lines are dropped, so the wording of the file's header can change
        // without failing this test.
        if (!line.empty() && line.front() != '#') ruleLines.push_back(line);
    }
    // This starts with the quote that closes the idProduct value. Adjacent literals join before
    // the plus, so each expected line is the whole prefix followed by this tail.
    const std::string tail = "\", TAG+=\"uaccess\", GROUP=\"plugdev\", MODE=\"0660\"";
    EXPECT_EQ(ruleLines, (std::vector<std::string>{
                             "SUBSYSTEM==\"usb\", ENV{DEVTYPE}==\"usb_device\", ATTR{idVendor}==\"1209\", "
                             "ATTR{idProduct}==\"0d01" + tail,
                             "SUBSYSTEM==\"usb\", ENV{DEVTYPE}==\"usb_device\", ATTR{idVendor}==\"1209\", "
                             "ATTR{idProduct}==\"0d02" + tail,
                         }))
        << out.str();
}

TEST(UdevGroupName, OnlyNamesThatCannotBreakARuleAreTaken) {
    for (const char* name : {"plugdev", "kel_bench", "lab-users", "a.b", "G1"}) EXPECT_TRUE(tools::IsUsableGroupName(name)) << name;
    // A quote, comma or line break could end the GROUP value and begin another key or rule. The
    // last name has 26 letters and 7 digits, 33 characters in all, and is refused for its length.
    for (const char* name : {"", "-x", "plug dev", "a\"b", "a,MODE=\"0666\"", "x\ny", "abcdefghijklmnopqrstuvwxyz0123456"}) {
        EXPECT_FALSE(tools::IsUsableGroupName(name)) << name;
    }
}

}  // namespace
}  // namespace kel::test::usb
