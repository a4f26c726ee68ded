// Decoding of the descriptors and texts that decide which devices are modules or boards: hostile and
// truncated inputs must give nothing rather than read past their bytes.
#include "EmulatedUsb.h"

#include "platform/usb/DeviceMap.h"
#include "platform/usb/DevicePath.h"
#include "platform/usb/MsOsDescriptors.h"

#include <gtest/gtest.h>

namespace kel::platform::usb {
namespace {

using test::usb::Bytes;

// The last GUID that fails differs from the board GUID only in its final digit, so a near match
// gives no class. Spaces around the text are ignored.
TEST(MsOsDescriptors, GuidTextsNameTheirClassInAnyCaseWithOrWithoutBraces) {
    EXPECT_EQ(ClassOfGuid("{58D07210-27C1-11DD-BD0B-0800200C9A66}"), DeviceClass::Module);
    EXPECT_EQ(ClassOfGuid("58d07210-27c1-11dd-bd0b-0800200c9a66"), DeviceClass::Module);
    EXPECT_EQ(ClassOfGuid(" {24291FB0-DCA1-4E3D-BE81-7E87741D843D} "), DeviceClass::Board);
    EXPECT_EQ(ClassOfGuid("{24291FB0-DCA1-4E3D-BE81-7E87741D843E}"), std::nullopt);
    EXPECT_EQ(ClassOfGuid("{}"), std::nullopt);
}

TEST(MsOsDescriptors, FindsTheMsOs20CapabilityAfterOtherCapabilities) {
    // 0x00B2 is only the length the capability announces. No set of that size is built, so the
    // parser must report the value without needing the set.
    const Bytes bos = test::usb::MsOs20Bos(0x21, 0x00B2);
    const auto found = FindMsOs20Capability(bos);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->vendorCode, 0x21);
    EXPECT_EQ(found->totalLength, 0x00B2);
    EXPECT_FALSE(FindMsOs20Capability(test::usb::BosWithoutMsOs20()));
}

TEST(MsOsDescriptors, TruncatedOrLyingDescriptorsGiveNothing) {
    const Bytes bos = test::usb::MsOs20Bos(0x21, 0x00B2);
    // Each proper prefix is tried, from no bytes up to one byte short. The wanted capability is
    // the last one in the BOS, so even the longest prefix cuts into it.
    for (std::size_t cut = 0; cut < bos.size(); ++cut) {
        EXPECT_FALSE(FindMsOs20Capability(ByteView(bos).first(cut))) << "cut at " << cut;
    }
    const Bytes set = test::usb::MsOs20SetWithGuid("{24291FB0-DCA1-4E3D-BE81-7E87741D843D}", 0);
    for (std::size_t cut = 0; cut < set.size(); ++cut) {
        EXPECT_TRUE(ParseMsOs20DescriptorSet(ByteView(set).first(cut)).empty()) << "cut at " << cut;
    }
    Bytes zeroLength = set;
    // The set header takes 10 bytes, so bytes 10 and 11 hold the length of the first descriptor
    // inside, here the function subset header.
    zeroLength[10] = 0;  // a descriptor of length 0 must not loop forever
    zeroLength[11] = 0;
    EXPECT_TRUE(ParseMsOs20DescriptorSet(zeroLength).empty());
    const Bytes properties = test::usb::MsOs10PropertiesWithGuid("{58D07210-27C1-11DD-BD0B-0800200C9A66}");
    for (std::size_t cut = 0; cut < properties.size(); ++cut) {
        EXPECT_TRUE(ParseMsOs10ExtendedProperties(ByteView(properties).first(cut)).empty()) << "cut at " << cut;
    }
}

TEST(MsOsDescriptors, DescriptorSetsTellWhichInterfaceAnnouncesWhat) {
    // Without a function number the property sits directly below the set header, so the GUID
    // counts for the whole device and no interface number is reported.
    const auto device = ParseMsOs20DescriptorSet(test::usb::MsOs20SetWithGuid("{58D07210-27C1-11DD-BD0B-0800200C9A66}", std::nullopt));
    ASSERT_EQ(device.size(), 1u);
    EXPECT_FALSE(device[0].interfaceNumber);
    EXPECT_EQ(device[0].guid, "{58D07210-27C1-11DD-BD0B-0800200C9A66}");
    const auto function = ParseMsOs20DescriptorSet(test::usb::MsOs20SetWithGuid("{24291FB0-DCA1-4E3D-BE81-7E87741D843D}", 2));
    ASSERT_EQ(function.size(), 1u);
    EXPECT_EQ(function[0].interfaceNumber, 2);
    // The property parser hands the text on as it stands. Whether it is a known GUID is decided by
    // ClassOfGuid.
    EXPECT_EQ(ParseMsOs10ExtendedProperties(test::usb::MsOs10PropertiesWithGuid("{X}")), std::vector<std::string>{"{X}"});
}

TEST(MsOsDescriptors, Os10SignatureNeedsTheExactString) {
    // Two header bytes, fourteen for the seven UTF-16 characters, then the vendor code at index 16
    // and a zero byte make the 18 announced in the first byte. Index 4 is the low byte of the 'S'.
    Bytes s = {18, 0x03, 'M', 0, 'S', 0, 'F', 0, 'T', 0, '1', 0, '0', 0, '0', 0, 0x17, 0};
    EXPECT_EQ(ParseMsOs10Signature(s), 0x17);
    s[4] = 'X';
    EXPECT_FALSE(ParseMsOs10Signature(s));
    EXPECT_FALSE(ParseMsOs10Signature(ByteView(s).first(17)));
}

TEST(DeviceMap, ListItemsAndTheirProblems) {
    struct Case {
        const char* list;
        std::size_t entries;
        std::size_t problems;
    };
    // Blank items between commas count neither as entry nor as problem, while a malformed item
    // gives one problem and no entry. An interface of 256 is refused because the number must fit
    // in one byte.
    const Case cases[] = {
        {"1209:0d01", 1, 0},          {"1209:0D01:2, 04d8:fa00", 2, 0}, {" ,1209:0d01,, ", 1, 0},
        {"1209-0d01", 0, 1},          {"12090:0d01", 0, 1},             {"1209:0d01:256", 0, 1},
        {"1209:0d01:1:2", 0, 1},      {"zzzz:0001", 0, 1},              {"", 0, 0},
    };
    for (const Case& c : cases) {
        // A fresh map for each case keeps the counts from adding up across the list.
        DeviceMap map;
        AddDeviceList(map, DeviceClass::Board, c.list, "test", 0);
        EXPECT_EQ(map.entries.size(), c.entries) << c.list;
        EXPECT_EQ(map.problems.size(), c.problems) << c.list;
    }
    DeviceMap map;
    AddDeviceList(map, DeviceClass::Module, "1209:0D01:2", "test", 0);
    ASSERT_EQ(map.entries.size(), 1u);
    EXPECT_EQ(map.entries[0].vendorId, 0x1209);
    EXPECT_EQ(map.entries[0].productId, 0x0d01);
    EXPECT_EQ(map.entries[0].interfaceNumber, 2);
}

TEST(DeviceMap, FileLinesWithCommentsAndTheLineOfEachProblem) {
    DeviceMap map;
    AddDeviceMapFile(map,
                     "# bench in room 2\n"
                     "module = 1209:0d01   # the old one\n"
                     "\n"
                     "boards=1209:0d02:0, 1209:0d03\n"
                     "sensor = 1209:0d04\n"
                     "board = 1209\n",
                     "devices.conf");
    ASSERT_EQ(map.entries.size(), 3u);
    EXPECT_EQ(map.entries[0].cls, DeviceClass::Module);
    EXPECT_EQ(map.entries[1].cls, DeviceClass::Board);
    // Interface 0 written out must stay distinct from no interface at all, which the next entry
    // checks.
    EXPECT_EQ(map.entries[1].interfaceNumber, 0);
    EXPECT_FALSE(map.entries[2].interfaceNumber);
    ASSERT_EQ(map.problems.size(), 2u);
    EXPECT_EQ(map.problems[0].line, 5u);
    EXPECT_EQ(map.problems[1].line, 6u);
}

// FakeEnvironment is a plain function without state of its own, so its variables live here. Each
// test step assigns the whole map, which drops the variables of the step before.
std::map<std::string, std::string> g_env;
// A variable set to an empty text returns an empty string, and only a missing one returns nullopt.
// The KEL_USB_BOARDS case below depends on that difference.
std::optional<std::string> FakeEnvironment(const char* name) {
    const auto it = g_env.find(name);
    return it == g_env.end() ? std::nullopt : std::optional<std::string>(it->second);
}

TEST(DeviceMap, FilesAreSearchedUserFirstThenEachSystemFolder) {
    g_env = {{"HOME", "/home/op"}};
    // With neither XDG variable set, the folders fall back to .config below HOME and to /etc/xdg.
    EXPECT_EQ(DeviceMapFiles(FakeEnvironment),
              (std::vector<std::string>{"/home/op/.config/KelDeviceCtrl/devices.conf", "/etc/xdg/KelDeviceCtrl/devices.conf"}));
    g_env = {{"HOME", "/home/op"}, {"XDG_CONFIG_HOME", "/cfg"}, {"XDG_CONFIG_DIRS", "/a:/b"}};
    EXPECT_EQ(DeviceMapFiles(FakeEnvironment),
              (std::vector<std::string>{"/cfg/KelDeviceCtrl/devices.conf", "/a/KelDeviceCtrl/devices.conf",
                                        "/b/KelDeviceCtrl/devices.conf"}));
    // Either variable set, even empty, keeps the files out.
    g_env = {{"KEL_USB_BOARDS", ""}, {"XDG_CONFIG_HOME", "/nonexistent"}};
    const DeviceMap map = LoadDeviceMap(FakeEnvironment);
    EXPECT_EQ(map.source, "environment");
    EXPECT_TRUE(map.entries.empty());
}

TEST(DevicePath, RoundTripsAndRefusesMalformedPaths) {
    InterfacePath p;
    p.location.bus = 3;
    p.location.ports = {1, 4, 2};
    p.location.vendorId = 0x1209;
    p.location.productId = 0x0d02;
    p.interfaceNumber = 1;
    const std::string text = FormatDevicePath(p);
    // Bus 3 and ports 1, 4, 2 become "3-1.4.2", followed by the interface and the two ids as four
    // hex digits each.
    EXPECT_EQ(text, "usb:3-1.4.2:1:1209:0d02");
    const auto back = ParseDevicePath(text);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->location.SamePlace(p.location));
    EXPECT_EQ(back->interfaceNumber, 1);
    // Seven ports with a three-digit bus and interface give 35 characters in this format.
    p.location.ports = {7, 7, 7, 7, 7, 7, 7};
    p.location.bus = 255;
    p.interfaceNumber = 255;
    EXPECT_LT(FormatDevicePath(p).size(), 64u);  // far below the 256 characters of the path buffers
    // The longer texts each break one rule: no port after the dash, port 0, no product id, a
    // foreign prefix, an interface that is no number, and a digit that is not hex.
    for (const char* bad : {"", "usb:", "usb:1-:0:1209:0d02", "usb:1-1.0:0:1209:0d02", "usb:1-1:0:1209",
                            "hid:1-1:0:1209:0d02", "usb:1-1:x:1209:0d02", "usb:1-1:0:12g9:0d02"}) {
        EXPECT_FALSE(ParseDevicePath(bad)) << bad;
    }
}

}  // namespace
}  // namespace kel::platform::usb
