// The library's WinUSB backend on the bench of data/winusb_bench.txt, presented by the emulating
// setupapi.dll and winusb.dll: discovery by endpoint layout, exchanges, time-outs and a pulled-out board,
// all through the exported classes.
#include "EmulatedWinUsbEntry.h"

#include <KelDeviceCtrl.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

namespace kel::test {
namespace {

using KelDeviceCtrl::CPdaCtrl;
using KelDeviceCtrl::CZorCtrl;

// GoogleTest builds a new fixture for each case, so SetUp and TearDown run around every one of
// them: SetUp refuses a winusb.dll without the extra entry point, TearDown closes what the case
// left open.
class WinUsbBench : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here skips the test body but not TearDown. Finding the entry is enough;
        // it is not called.
        ASSERT_NE(EmulatedWinUsbEntry<KelEmulatedInterfacePathFn>(kKelEmulatedInterfacePath), nullptr) << kNotEmulated;
    }
    void TearDown() override {
        // The results are ignored because no case opens all of these indices, and closing a board
        // that is not open just returns Status_InvalidHandle.
        for (int i = 0; i < 10; ++i) zor_.CloseZorDevice(i);
        for (int i = 0; i < 8; ++i) pda_.CloseUsb(i);
    }

    // Waits for a condition with a deadline generous enough for a loaded machine.
    static bool Eventually(const std::function<bool()>& condition) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // One last look after the deadline, since the condition may have come true during the
        // final sleep.
        return condition();
    }

    CZorCtrl zor_;
    CPdaCtrl pda_;
};

// First in the file, so the board is most likely open before the bench pulls it out.
TEST_F(WinUsbBench, APulledOutBoardFailsWithTheInvalidHandleAndLeavesTheEnumeration) {
    unsigned int firmware = 0;
    // Both timings are accepted: if the board is already gone, the open fails and only the checks
    // after this block apply.
    if (pda_.OpenUsb(4) == Status_Success) {
        Kel_Status status = Status_Success;
        // The lambda keeps the status that ended the wait, so the next check sees the first
        // failure rather than the answer to another call.
        EXPECT_TRUE(Eventually([&] { return (status = pda_.GetFirmwareVersion(4, &firmware)) != Status_Success; }));
        EXPECT_EQ(status, Status_InvalidHandle);
        EXPECT_EQ(pda_.CloseUsb(4), Status_Success) << "its handles can still be given back";
    }
    EXPECT_TRUE(Eventually([&] { return pda_.OpenUsb(4) == Status_DeviceError; }));
    EXPECT_EQ(pda_.GetFirmwareVersion(4, &firmware), Status_InvalidHandle);
}

TEST_F(WinUsbBench, ModulesAreDetectedByTheirEndpointLayout) {
    const struct {
        int index;
        bool detected;
    } cases[] = {{0, true}, {1, true}, {2, false}, {3, true}, {4, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(zor_.DetectZorDevice(c.index) != 0, c.detected) << "module " << c.index;
    }
    // The isochronous module's handles stay claimed until they are closed, and close cleanly.
    EXPECT_NE(zor_.CloseZorDevice(2), 0);
    EXPECT_NE(zor_.DetectZorDevice(0), 0) << "a closed index can be detected again";
}

TEST_F(WinUsbBench, ModulesAnswerOrFailAsTheyWould) {
    ASSERT_NE(zor_.DetectZorDevice(0), 0);
    char text[17] = {};
    EXPECT_NE(zor_.GetZorName(0, text, sizeof text), 0);
    EXPECT_STREQ(text, "ZOR-WIN-0");
    EXPECT_NE(zor_.GetZorSerial(0, text, sizeof text), 0);
    EXPECT_STREQ(text, "ZW0000001");
    EXPECT_EQ(zor_.GetZorData(0), 12.34);
    EXPECT_EQ(zor_.GetZorVolt(0), 0.75);
    EXPECT_EQ(zor_.SetZorVolt(0, 0.9), 0.9);
    EXPECT_EQ(zor_.SetZorLED(0, 1) != 0, true);
    EXPECT_EQ(zor_.GetZorLED(0), 1);

    // Detection goes by endpoint layout, so module 3 passes it without ever answering. Its silence
    // shows only in the queries, each with its own failure value: 0.0, -1.0 and 0.
    ASSERT_NE(zor_.DetectZorDevice(3), 0);
    EXPECT_EQ(zor_.GetZorData(3), 0.0) << "a silent module reads as 0.0";
    EXPECT_EQ(zor_.GetZorVolt(3), -1.0);
    EXPECT_EQ(zor_.GetZorName(3, text, sizeof text), 0);
    EXPECT_EQ(zor_.GetZorData(0), 12.34) << "a silent module leaves the others alone";
}

TEST_F(WinUsbBench, BoardsOpenOnlyWithBulkPipesBothWays) {
    // Board 4 is left out because the bench pulls it out, so its result would depend on the time;
    // the first test covers it.
    const struct {
        int index;
        Kel_Status opened;
    } cases[] = {{0, Status_Success}, {1, Status_Success}, {2, Status_DeviceError}, {3, Status_DeviceError},
                 {5, Status_DeviceError}};
    for (const auto& c : cases) {
        EXPECT_EQ(pda_.OpenUsb(c.index), c.opened) << "board " << c.index;
        unsigned int firmware = 0;
        if (c.opened != Status_Success) {
            EXPECT_EQ(pda_.GetFirmwareVersion(c.index, &firmware), Status_InvalidHandle);
        }
    }
}

TEST_F(WinUsbBench, BoardRepliesAreAssembledAndSilenceTimesOut) {
    ASSERT_EQ(pda_.OpenUsb(0), Status_Success);
    unsigned int firmware = 0;
    EXPECT_EQ(pda_.GetFirmwareVersion(0, &firmware), Status_Success);
    EXPECT_EQ(firmware, 0x00100203u);
    char serial[32];
    EXPECT_EQ(pda_.GetSerial(0, serial), Status_Success) << "32 bytes in pieces of 3";
    // Nine bytes take in the eight characters and the terminator, so a longer serial with the same
    // beginning fails.
    EXPECT_EQ(std::memcmp(serial, "KB-WIN-0\0", 9), 0);
    int range = -1;
    EXPECT_EQ(pda_.GetRange(0, PdaRangePort0, &range), Status_Success);
    EXPECT_EQ(range, 2);
    EXPECT_EQ(pda_.SetRange(0, PdaRangePort0, 4), Status_Success);
    EXPECT_EQ(pda_.GetRange(0, PdaRangePort0, &range), Status_Success);
    EXPECT_EQ(range, 4);

    ASSERT_EQ(pda_.OpenUsb(1), Status_Success);
    // The time-out must leave the handle open, which the ClearQueue after it relies on.
    EXPECT_EQ(pda_.GetFirmwareVersion(1, &firmware), Status_Timeout) << "the semaphore time-out reads as 5";
    EXPECT_EQ(pda_.ClearQueue(1), Status_Success) << "a silent board still takes commands";
}

TEST_F(WinUsbBench, ReopeningAndClosingFollowTheEntryState) {
    ASSERT_EQ(pda_.OpenUsb(0), Status_Success);
    EXPECT_EQ(pda_.OpenUsb(0), Status_Success) << "an open board is closed and opened again";
    unsigned int firmware = 0;
    EXPECT_EQ(pda_.GetFirmwareVersion(0, &firmware), Status_Success);
    EXPECT_EQ(pda_.CloseUsb(0), Status_Success);
    // Two opens need only one close: opening again replaces the entry instead of counting, so the
    // second close finds nothing open.
    EXPECT_EQ(pda_.CloseUsb(0), Status_InvalidHandle);
    EXPECT_EQ(pda_.GetFirmwareVersion(0, &firmware), Status_InvalidHandle);
}

}  // namespace
}  // namespace kel::test
