#include <gtest/gtest.h>

#include "ChannelInfo.h"
#include "FakeDevices.h"

namespace zor {
namespace {

using test::Call;
using test::CallLog;

TEST(ChannelInfo, ModuleTextJoinsNameVersionSensorSerialAfterAskingInReverse) {
    test::FakeModules modules;
    modules.name[2] = "N";
    modules.version[2] = "V";
    modules.sensor[2] = "S";
    modules.serial[2] = "R";
    EXPECT_EQ(ModuleInfoText(modules, 2), "N V S R");
    EXPECT_EQ(modules.log, (CallLog{Call("GetZorSerial", 2, 17), Call("GetZorSensor", 2, 17),
                                    Call("GetZorVer", 2, 17), Call("GetZorName", 2, 17)}));

    modules.version[2] = "";  // a failed query leaves its cleared buffer
    modules.name[2] = "ZOR-M100-LONGNAME";  // cut by the library's capacity
    EXPECT_EQ(ModuleInfoText(modules, 2), "ZOR-M100-LONGNAM  S R");
}

TEST(ChannelInfo, BoardTextShowsTheSerialAndThreeVersionNumbers) {
    test::FakeBoards boards;
    boards.serial[1] = "A0001";
    boards.firmware[1] = (1u << 20) | (32u << 8) | 3u;
    EXPECT_EQ(GetBoardInfoText(boards, 1), "シリアル: \"A0001\", ファームウェア: 1.32.3\n");

    boards.serial[1] = std::string(32, 'X');  // no terminator: 31 characters are shown
    boards.firmware[1] = 0xFFFFFFFFu;
    EXPECT_EQ(GetBoardInfoText(boards, 1), "シリアル: \"" + std::string(31, 'X') + "\", ファームウェア: 4095.4095.255\n");

    boards.Fail("GetFirmwareVersion", 1);
    boards.Fail("GetSerial", 1);
    boards.serial[1] = "";
    EXPECT_EQ(GetBoardInfoText(boards, 1), "シリアル: \"\", ファームウェア: 0.0.0\n");
}

// The serial's bytes are characters of the same number (Latin-1), also when the read reported a failure
// after filling the field, as the library does for a blank serial.
TEST(ChannelInfo, BoardSerialBytesAreShownAsLatin1EvenWhenTheReadFailed) {
    const struct {
        std::string bytes;
        bool readFails;
        std::string shown;
    } cases[] = {
        {std::string(32, '\xFF'), true, [] {
             std::string s;
             for (int i = 0; i < 31; ++i) s += "ÿ";
             return s;
         }()},
        {"Caf\xE9 \xB5" "A", false, "Café µA"},
        {"A\x80\x9F", true, "A\u0080\u009F"},
        {"AB\0CD", false, "AB"},
    };
    for (const auto& c : cases) {
        test::FakeBoards boards;
        boards.serial[0] = c.bytes;
        if (c.readFails) boards.Fail("GetSerial", 0);
        EXPECT_EQ(GetBoardInfoText(boards, 0), "シリアル: \"" + c.shown + "\", ファームウェア: 0.0.0\n") << c.shown;
    }
}

}  // namespace
}  // namespace zor
