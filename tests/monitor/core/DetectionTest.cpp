/*
 * Runs channel detection and release against fake modules and boards, then checks what reached the
 * state, the form result and the call logs. Channels 0 to 3 are module indexes 0 to 3, and
 * channels 4 to 7 are board ports 0 to 3, so port 1 appears as channel 5. The fakes are programmed
 * before the call, because detection reads them while it runs.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "Detection.h"
#include "FakeDevices.h"

namespace zor {
namespace {

using test::Call;
using test::CallLog;

TEST(Detection, FindsModulesAndPortsAndReadsWhatTheFormShows) {
    test::FakeModules modules;
    test::FakeBoards boards;
    MonitorState state;
    modules.found[0] = modules.found[2] = 1;
    modules.volt[0] = 0.75;
    modules.volt[2] = -1.0;  // a failed voltage read is shown as it is
    modules.led[2] = 1;
    // A fake port opens unless told to fail, while a fake module is absent unless found is set, so
    // the missing boards have to be named here.
    for (int port : {0, 2, 3}) boards.Fail("OpenUsb", port);
    boards.range[1] = 3;
    boards.led[1] = LedOn;

    const DetectionResult result = DetectChannels(state, modules, boards);
    EXPECT_EQ(std::vector<int>(state.m_bPresent, state.m_bPresent + kChannelCount),
              (std::vector<int>{1, 0, 1, 0, 0, 1, 0, 0}));
    EXPECT_EQ(state.m_bDetected, 1);
    EXPECT_EQ(result.channel[0].voltText, "0.75");
    EXPECT_FALSE(result.channel[0].ledChecked);
    EXPECT_EQ(result.channel[2].voltText, "-1.00");
    EXPECT_TRUE(result.channel[2].ledChecked);
    EXPECT_EQ(result.channel[5].voltText, "3.00");
    EXPECT_TRUE(result.channel[5].ledChecked);
    EXPECT_EQ(result.channel[5].rangeSelection, 2);

    // Every module index is closed before it is detected, so a failed attempt leaves nothing claimed.
    const CallLog moduleCalls = {
        Call("CloseZorDevice", 0), Call("DetectZorDevice", 0), Call("GetZorVolt", 0), Call("GetZorLED", 0),
        Call("CloseZorDevice", 1), Call("DetectZorDevice", 1),
        Call("CloseZorDevice", 2), Call("DetectZorDevice", 2), Call("GetZorVolt", 2), Call("GetZorLED", 2),
        Call("CloseZorDevice", 3), Call("DetectZorDevice", 3),
    };
    EXPECT_EQ(modules.log, moduleCalls);
    // A port that fails to open gets no further call, and unlike the modules no close goes before
    // the open.
    EXPECT_EQ(boards.log, (CallLog{Call("OpenUsb", 0), Call("OpenUsb", 1), Call("GetRange", 1, 0), Call("GetLed", 1, 1),
                                   Call("OpenUsb", 2), Call("OpenUsb", 3)}));
}

// One range answer from port 0 and what channel 4 must show for it; a selection of -1 means no
// list entry.
struct RangeCase {
    const char* what;
    int rangeRead;
    const char* failing;
    bool setsRange;
    int selection;
    const char* text;
};

// The selection is the range less one: 0x0B is binary 1011, its low three bits give 3, so entry 2
// and "3.00". In the "read fails" case the fake still writes 5 beside the error, so the expected 1
// shows that a failed read's value is not used.
TEST(Detection, BoardRangeIsSetToOneWhenUnsetAndSelectsItsListEntry) {
    const RangeCase cases[] = {
        {"unset", 0, nullptr, true, 0, "1.00"},
        {"unset, setting fails", 0, "SetRange", true, -1, "0.00"},
        {"read fails", 5, "GetRange", true, 0, "1.00"},
        {"three", 3, nullptr, false, 2, "3.00"},
        {"low three bits", 0x0B, nullptr, false, 2, "3.00"},
        {"five", 5, nullptr, false, 4, "5.00"},
        {"beyond the list", 7, nullptr, false, -1, "7.00"},
    };
    for (const RangeCase& c : cases) {
        test::FakeModules modules;
        test::FakeBoards boards;
        MonitorState state;
        for (int port : {1, 2, 3}) boards.Fail("OpenUsb", port);
        boards.range[0] = c.rangeRead;
        if (c.failing) boards.Fail(c.failing, 0);
        const DetectionResult result = DetectChannels(state, modules, boards);
        // The fake logs SetRange even when it answers with an error, so this finds the attempt and
        // not its success.
        const bool setRange =
            std::find(boards.log.begin(), boards.log.end(), Call("SetRange", 0, 0, 1)) != boards.log.end();
        EXPECT_EQ(setRange, c.setsRange) << c.what;
        EXPECT_EQ(result.channel[4].rangeSelection, c.selection) << c.what;
        EXPECT_EQ(result.channel[4].voltText, c.text) << c.what;
    }
}

TEST(Detection, FailedLedReadShowsOffAndNothingFoundLeavesTheFormUndetected) {
    test::FakeModules modules;
    test::FakeBoards boards;
    MonitorState state;
    boards.led[0] = LedOn;
    boards.Fail("GetLed", 0);
    for (int port : {1, 2, 3}) boards.Fail("OpenUsb", port);
    EXPECT_FALSE(DetectChannels(state, modules, boards).channel[4].ledChecked);

    MonitorState empty;
    // Failures add up in the fake, so ports 1 to 3 still fail and now no port opens; no module was
    // ever marked found.
    boards.Fail("OpenUsb", 0);
    DetectChannels(empty, modules, boards);
    EXPECT_EQ(empty.m_bDetected, 0);
    EXPECT_EQ(std::count(empty.m_bPresent, empty.m_bPresent + kChannelCount, 0), kChannelCount);
}

TEST(Detection, ReleaseClosesOnlyPresentChannelsAndClearsEveryFlag) {
    test::FakeModules modules;
    test::FakeBoards boards;
    MonitorState state;
    // Channel 6 is board port 6 - 4 = 2, hence CloseUsb(2) below.
    state.m_bPresent[1] = state.m_bPresent[6] = 1;
    state.m_bDetected = 1;
    ReleaseChannels(state, modules, boards);
    EXPECT_EQ(modules.log, (CallLog{Call("CloseZorDevice", 1)}));
    EXPECT_EQ(boards.log, (CallLog{Call("CloseUsb", 2)}));
    EXPECT_EQ(state.m_bDetected, 0);
    EXPECT_EQ(std::count(state.m_bPresent, state.m_bPresent + kChannelCount, 0), kChannelCount);
}

}  // namespace
}  // namespace zor
