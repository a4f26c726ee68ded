// Which emulated devices the backend takes for modules and boards, in which order, and what it asks of
// the ones it does not know.
#include "UsbTestBench.h"

#include "platform/usb/MsOsDescriptors.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace kel::test::usb {
namespace {

using platform::DeviceClass;
using platform::usb::kBoardGuid;
using platform::usb::kModuleGuid;

std::string Braced(std::string_view guid) { return "{" + std::string(guid) + "}"; }

class UsbMatching : public UsbTestBench {
protected:
    // The path of every interface of the class, in enumeration order.
    std::vector<std::string> Paths(DeviceClass cls) {
        std::vector<std::string> paths;
        std::string path;
        for (unsigned n = 0; Usb().FindDevicePath(cls, n, path); ++n) paths.push_back(path);
        return paths;
    }
};

TEST_F(UsbMatching, MapAndMsOsDescriptorsDecideTheClassAndBusThenPortTheOrder) {
    env_.Set("KEL_USB_MODULES", "1209:0d01, 1209:0a10");
    env_.Set("KEL_USB_BOARDS", "1209:0d02, 1209:0a20:1");

    bus_.Plug(ModuleSpec(3, 2));   // listed module on 1-3
    bus_.Plug(ModuleSpec(1, 9));   // the same kind on 1-1: comes first, whatever its address
    DeviceSpec announcing;         // not listed; MS OS 2.0 names the board GUID for the whole device
    announcing.port = 2;
    announcing.address = 5;
    announcing.vendorId = 0x1209;
    announcing.productId = 0x0b01;
    announcing.usbVersion = 0x0201;
    announcing.msOs20VendorCode = 0x21;
    announcing.msOs20Set = MsOs20SetWithGuid(Braced(kBoardGuid), std::nullopt);
    announcing.bos = MsOs20Bos(0x21, static_cast<std::uint16_t>(announcing.msOs20Set.size()));
    bus_.Plug(announcing);
    DeviceSpec twoInterfaces;      // listed without interface; MS OS 1.0 says interface 1 is the module
    twoInterfaces.bus = 2;
    twoInterfaces.port = 1;
    twoInterfaces.address = 3;
    twoInterfaces.vendorId = 0x1209;
    twoInterfaces.productId = 0x0a10;
    twoInterfaces.interfaces = {InterfaceSpec{0, {{0x83, EndpointKind::Interrupt}}}, InterfaceSpec{}};
    twoInterfaces.interfaces[1].number = 1;
    twoInterfaces.msOs10VendorCode = 0x33;
    twoInterfaces.msOs10Properties[1] = MsOs10PropertiesWithGuid(Braced(kModuleGuid));
    bus_.Plug(twoInterfaces);
    DeviceSpec listedInterface = BoardSpec(4, 6);  // listed with interface 1
    listedInterface.productId = 0x0a20;
    listedInterface.interfaces = {InterfaceSpec{0, {}}, InterfaceSpec{1, {{0x02, EndpointKind::Bulk}, {0x86, EndpointKind::Bulk}}}};
    bus_.Plug(listedInterface);
    DeviceSpec stranger = ModuleSpec(5, 7);  // not listed, USB 2.0: must not be asked anything
    stranger.productId = 0x0c01;
    stranger.msOs10VendorCode = 0x44;
    EmulatedDevice& oldStranger = bus_.Plug(stranger);
    stranger.port = 6;
    stranger.address = 8;
    stranger.usbVersion = 0x0210;       // not listed, has a BOS but no MS OS 2.0 capability
    stranger.bos = BosWithoutMsOs20();
    stranger.msOs20VendorCode = 0x21;
    stranger.msOs20Set = MsOs20SetWithGuid(Braced(kModuleGuid), std::nullopt);
    EmulatedDevice& bosStranger = bus_.Plug(stranger);

    EXPECT_EQ(Paths(DeviceClass::Module), (std::vector<std::string>{"usb:1-1:0:1209:0d01", "usb:1-3:0:1209:0d01",
                                                                     "usb:2-1:1:1209:0a10"}));
    EXPECT_EQ(Paths(DeviceClass::Board), (std::vector<std::string>{"usb:1-2:0:1209:0b01", "usb:1-4:1:1209:0a20"}));
    EXPECT_EQ(oldStranger.ControlRequests(), 0);
    EXPECT_EQ(bosStranger.VendorRequests(), 0);
    // Asked once per attachment, not on every look at the bus.
    const int asked = bosStranger.ControlRequests();
    Paths(DeviceClass::Module);
    EXPECT_EQ(bosStranger.ControlRequests(), asked);
}

TEST_F(UsbMatching, FoundPathsOpenTheirDeviceAndInterface) {
    env_.Set("KEL_USB_BOARDS", "1209:0d02:1");
    DeviceSpec board = BoardSpec(2, 3);
    board.interfaces = {InterfaceSpec{0, {}}, InterfaceSpec{1, {{0x02, EndpointKind::Bulk}, {0x86, EndpointKind::Bulk}}}};
    bus_.Plug(board);
    const Opened opened = OpenNth(DeviceClass::Board, 0);
    ASSERT_NE(opened.iface, platform::kInvalidHandle);
    std::uint8_t count = 0;
    ASSERT_TRUE(Usb().QueryInterfaceSettings(opened.iface, 0, count));
    EXPECT_EQ(count, 2);  // interface 1's pipes, not interface 0's
    std::string path;
    EXPECT_FALSE(Usb().FindDevicePath(DeviceClass::Board, 1, path));
    EXPECT_EQ(Usb().OpenPath("usb:9-9:0:1209:0d02"), platform::kInvalidHandle);
    EXPECT_EQ(Usb().OpenPath("usb:1-2:0:1209:ffff"), platform::kInvalidHandle);  // another device in that port
}

TEST_F(UsbMatching, DevicesConfInTheUsersConfigFolderWhenTheEnvironmentIsSilent) {
    const std::filesystem::path home = std::filesystem::temp_directory_path() / ("kel-usb-conf-" + std::to_string(getpid()));
    std::filesystem::create_directories(home / "KelDeviceCtrl");
    std::ofstream(home / "KelDeviceCtrl" / "devices.conf") << "# swapped on purpose\nboard = 1209:0d01\n";
    env_.Set("KEL_USB_MODULES", std::nullopt);
    env_.Set("KEL_USB_BOARDS", std::nullopt);
    env_.Set("XDG_CONFIG_HOME", home.string());
    env_.Set("XDG_CONFIG_DIRS", (home / "none").string());
    bus_.Plug(ModuleSpec(1, 2));
    EXPECT_EQ(Paths(DeviceClass::Board), std::vector<std::string>{"usb:1-1:0:1209:0d01"});
    EXPECT_TRUE(Paths(DeviceClass::Module).empty());
    std::filesystem::remove_all(home);
}

}  // namespace
}  // namespace kel::test::usb
