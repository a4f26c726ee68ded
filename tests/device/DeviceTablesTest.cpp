// Detection, opening, release and the board transport on the recording backend.
#include "FakePlatform.h"
#include "Transport.h"

#include <KelDeviceCtrl.h>

#include <gtest/gtest.h>

#include <optional>

namespace kel::test {
namespace {

using KelDeviceCtrl::CPdaCtrl;
using KelDeviceCtrl::CZorCtrl;

// Runs the library's control objects against devices described as plain data and checks three
// things: the returned value, the traffic the backend recorded, and the handles left open. A test
// adds devices, detects or opens them by index, often calls ForgetTraffic so that only the next
// call is measured, and then looks at the shared table entry through ModuleAt or BoardAt. Those
// tables are process-wide, so the fixture's scope object empties them after each test.
class DeviceTablesTest : public ::testing::Test {
protected:
    // The reference points into a vector, so another AddModule may move the storage and leave it
    // dangling. Use it before adding the next module.
    FakeDevice& AddModule(std::vector<PipeInfo> pipes = ModulePipes()) {
        // The number in the path keeps each one unique. OpenPath finds a device by comparing
        // paths, so two equal paths would both lead to the first device.
        fake_.modules.push_back({.pipes = std::move(pipes), .path = "module-" + std::to_string(fake_.modules.size())});
        return fake_.modules.back();
    }
    FakeDevice& AddBoard(std::vector<PipeInfo> pipes = BoardPipes()) {
        fake_.boards.push_back({.pipes = std::move(pipes), .path = "board-" + std::to_string(fake_.boards.size())});
        return fake_.boards.back();
    }

    FakePlatform fake_;
    // Declared after fake_ and so destroyed before it: the releases made in its destructor still
    // reach a living backend.
    ScopedPlatform scope_{fake_};
    CZorCtrl zor_;
    CPdaCtrl pda_;
};

// The result follows the last endpoint query, not the first failure. With query 1 of three
// failing, the scan goes on to 0x01 and detection gives 1, but with query 1 of two failing it
// gives 0 although 0x81 was already stored. An isochronous or control endpoint also gives 0, while
// an empty layout is accepted with all pipes 0.
TEST_F(DeviceTablesTest, ModuleDetectionByEndpointLayout) {
    struct Case {
        const char* name;
        std::vector<PipeInfo> pipes;
        int failingQuery;
        long detected;
        std::uint8_t in, out, interrupt;
    } cases[] = {
        {"bulk pair", ModulePipes(), -1, 1, 0x81, 0x01, 0},
        {"no endpoints", {}, -1, 1, 0, 0, 0},
        {"interrupt too", {{PipeType::Interrupt, 0x83}, {PipeType::Bulk, 0x81}, {PipeType::Bulk, 0x01}}, -1, 1,
         0x81, 0x01, 0x83},
        {"later bulk overwrites", {{PipeType::Bulk, 0x81}, {PipeType::Bulk, 0x82}, {PipeType::Bulk, 0x01}}, -1, 1,
         0x82, 0x01, 0},
        {"isochronous", {{PipeType::Bulk, 0x81}, {PipeType::Isochronous, 0x83}}, -1, 0, 0x81, 0, 0},
        {"control", {{PipeType::Control, 0x00}}, -1, 0, 0, 0, 0},
        {"middle query fails", {{PipeType::Bulk, 0x81}, {PipeType::Bulk, 0x82}, {PipeType::Bulk, 0x01}}, 1, 1,
         0x81, 0x01, 0},
        {"last query fails", ModulePipes(), 1, 0, 0x81, 0, 0},
    };
    for (const Case& c : cases) {
        // Replaces the whole list, so index 0 is this case's device. A failingQuery of -1 matches
        // no endpoint, so every query within the layout succeeds.
        fake_.modules = {{.pipes = c.pipes, .path = "m", .failingQuery = c.failingQuery}};
        EXPECT_EQ(zor_.DetectZorDevice(0), c.detected) << c.name;
        const ModuleEntry& entry = *ModuleAt(0);
        EXPECT_EQ(entry.BulkInPipe, c.in) << c.name;
        EXPECT_EQ(entry.BulkOutPipe, c.out) << c.name;
        EXPECT_EQ(entry.InterruptPipe, c.interrupt) << c.name;
        // Even a failed detection keeps the device claimed until it is closed.
        EXPECT_TRUE(entry.IsOpen()) << c.name;
        // The interface stays claimed too, so the close below has both handles to release even in
        // the cases that gave 0.
        EXPECT_EQ(fake_.openInterfaces.size(), 1u) << c.name;
        EXPECT_NE(zor_.CloseZorDevice(0), 0) << c.name;
        EXPECT_TRUE(fake_.openDevices.empty() && fake_.openInterfaces.empty()) << c.name;
        // Clears the pipe addresses left by this case. Otherwise a later case that expects 0 could
        // see an address from an earlier one.
        Modules().entries[0] = {};
    }
}

TEST_F(DeviceTablesTest, ModuleReadsAreBoundedAfterInitialize) {
    AddModule();
    ASSERT_EQ(zor_.DetectZorDevice(0), 1);
    // The recorded text holds the pipe in hex and the limit in milliseconds: IN pipe 0x81, 1000
    // ms.
    EXPECT_EQ(fake_.Count("Timeout 81 1000"), 1);
}

// Detection can stop between its two handles: the device is open but has no interface. Data calls
// must then give their failure value, and closing must release just the one handle that exists.
TEST_F(DeviceTablesTest, FailedInitializeLeavesTheDeviceOpenUntilClosed) {
    AddModule().initializeFails = true;
    EXPECT_EQ(zor_.DetectZorDevice(0), 0);
    EXPECT_TRUE(ModuleAt(0)->IsOpen());
    EXPECT_EQ(ModuleAt(0)->WinUsbHandle, platform::kInvalidHandle);
    EXPECT_EQ(zor_.GetZorData(0), 0.0);
    fake_.ForgetTraffic();
    EXPECT_EQ(zor_.CloseZorDevice(0), 1);
    // There is no "Free" entry, because an invalid interface handle is not passed to the backend.
    EXPECT_EQ(fake_.calls, std::vector<std::string>{"Close"});
    EXPECT_FALSE(ModuleAt(0)->IsOpen());
}

// The two releases are independent: the interface goes first, and the return value is that of the
// device release. An entry with nothing open counts as closed and gives 1, unlike an index outside
// the table, which gives 0.
TEST_F(DeviceTablesTest, CloseZorDeviceReportsTheLastReleaseStep) {
    EXPECT_EQ(zor_.CloseZorDevice(3), 1) << "nothing open";
    EXPECT_TRUE(fake_.calls.empty());
    AddModule();
    ASSERT_EQ(zor_.DetectZorDevice(0), 1);
    // Only the device set is emptied, so FreeInterface still finds its handle and succeeds while
    // CloseDevice fails.
    fake_.openDevices.clear();  // the device handle went stale: its release fails
    EXPECT_EQ(zor_.CloseZorDevice(0), 0);
    EXPECT_EQ(ModuleAt(0)->WinUsbHandle, platform::kInvalidHandle) << "the interface release succeeded";
    EXPECT_TRUE(ModuleAt(0)->IsOpen()) << "the failed device release keeps the handle";
}

// The index is a position among the modules present, and it is also the table slot used. Index 1
// opens the second module and leaves slot 0 closed; index 2 finds no third module and leaves its
// own slot closed.
TEST_F(DeviceTablesTest, DetectionFindsTheIndexThPresentModule) {
    AddModule();
    AddModule();
    EXPECT_EQ(zor_.DetectZorDevice(1), 1);
    EXPECT_EQ(zor_.DetectZorDevice(2), 0);
    EXPECT_FALSE(ModuleAt(2)->IsOpen());
    EXPECT_FALSE(ModuleAt(0)->IsOpen());
}

// Pins the longest path each table accepts: 255 characters for a module and 259 for a board. One
// character more counts as no device found.
TEST_F(DeviceTablesTest, PathsThatDoNotFitTheirBufferAreNotFound) {
    AddModule().path = std::string(255, 'm');
    AddBoard().path = std::string(259, 'b');
    EXPECT_EQ(zor_.DetectZorDevice(0), 1);
    EXPECT_EQ(pda_.OpenUsb(0), Status_Success);
    // Changing the path of an open device does not disturb its release, since the backend's
    // handles come from the list position and not from the path.
    fake_.modules[0].path = std::string(256, 'm');
    fake_.boards[0].path = std::string(260, 'b');
    zor_.CloseZorDevice(0);
    fake_.ForgetTraffic();
    EXPECT_EQ(zor_.DetectZorDevice(0), 0);
    EXPECT_EQ(pda_.OpenUsb(0), Status_DeviceError);
    // The refusal comes before the open call, so a cut-off path is not tried.
    EXPECT_EQ(fake_.Count("Open"), 0);
}

TEST_F(DeviceTablesTest, IndexesOutsideTheTablesAreRefusedWithoutAnyCall) {
    AddModule();
    AddBoard();
    // Marker values: a refused call must leave the caller's buffer and count as they were.
    char text[20] = "untouched";
    unsigned int count = 77;
    // The index is signed, so a check against the upper end alone would let -1 through to memory
    // before the table.
    for (int index : {-1, 10, 1000}) {
        EXPECT_EQ(zor_.DetectZorDevice(index), 0);
        EXPECT_EQ(zor_.CloseZorDevice(index), 0);
        EXPECT_EQ(zor_.GetZorName(index, text, 17), 0);
        EXPECT_EQ(zor_.GetZorLED(index), 0);
        EXPECT_EQ(zor_.SetZorLED(index, 1), 0);
        EXPECT_EQ(zor_.GetZorData(index), 0.0);
        // Voltage calls report failure as -1.0, while the data call uses 0.0.
        EXPECT_EQ(zor_.GetZorVolt(index), -1.0);
        EXPECT_EQ(zor_.SetZorVolt(index, 0.7), -1.0);
    }
    for (int index : {-1, 8, 1000}) {
        EXPECT_EQ(pda_.OpenUsb(index), Status_InvalidHandle);
        EXPECT_EQ(pda_.CloseUsb(index), Status_InvalidHandle);
        EXPECT_EQ(pda_.GetQueueCount(index, &count), Status_InvalidHandle);
        EXPECT_EQ(pda_.ClearQueue(index), Status_InvalidHandle);
    }
    EXPECT_STREQ(text, "untouched");
    EXPECT_EQ(count, 77u);
    // The backend does not record path lookups or descriptor queries, so this covers open, close,
    // read, flush, timeout and sleep calls.
    EXPECT_TRUE(fake_.calls.empty());
    EXPECT_TRUE(fake_.writes.empty());
}

// Index 5 lies inside the table but was not detected. The calls give the same failure values as
// for an index outside it, and the name buffer is not touched.
TEST_F(DeviceTablesTest, ModuleCallsOnAnUndetectedIndexFailWithoutTraffic) {
    char text[20] = "untouched";
    EXPECT_EQ(zor_.GetZorName(5, text, 17), 0);
    EXPECT_EQ(zor_.GetZorData(5), 0.0);
    EXPECT_EQ(zor_.GetZorVolt(5), -1.0);
    EXPECT_EQ(zor_.SetZorVolt(5, 0.7), -1.0);
    EXPECT_EQ(zor_.GetZorLED(5), 0);
    EXPECT_STREQ(text, "untouched");
    EXPECT_TRUE(fake_.calls.empty());
}

// A board needs one bulk IN and one bulk OUT endpoint, which is stricter than module detection.
// Also unlike there, the first failed query ends the scan: with query 1 failing, 0x02 at index 2
// is not reached, the OUT pipe stays missing and the open fails.
TEST_F(DeviceTablesTest, BoardOpenByEndpointLayout) {
    struct Case {
        const char* name;
        std::vector<PipeInfo> pipes;
        int failingQuery;
        Kel_Status status;
    } cases[] = {
        {"bulk pair", BoardPipes(), -1, Status_Success},
        {"interrupt ignored", {{PipeType::Interrupt, 0x83}, {PipeType::Bulk, 0x86}, {PipeType::Bulk, 0x02}}, -1,
         Status_Success},
        {"in only", {{PipeType::Bulk, 0x86}}, -1, Status_DeviceError},
        {"out only", {{PipeType::Bulk, 0x02}}, -1, Status_DeviceError},
        {"no endpoints", {}, -1, Status_DeviceError},
        {"isochronous pair", {{PipeType::Isochronous, 0x86}, {PipeType::Isochronous, 0x02}}, -1, Status_DeviceError},
        {"first failed query ends the scan", {{PipeType::Bulk, 0x86}, {PipeType::Bulk, 0x01}, {PipeType::Bulk, 0x02}},
         1, Status_DeviceError},
    };
    for (const Case& c : cases) {
        fake_.boards = {{.pipes = c.pipes, .path = "b", .failingQuery = c.failingQuery}};
        // Drops the traffic of the previous case, so that the counts below belong to this open
        // alone.
        fake_.ForgetTraffic();
        EXPECT_EQ(pda_.OpenUsb(0), c.status) << c.name;
        if (c.status == Status_Success) {
            EXPECT_EQ(fake_.Count("Timeout 86 10000"), 1) << c.name;
            // ASSERT rather than EXPECT, because the next line indexes writes[1] and must not run
            // on a shorter list.
            ASSERT_EQ(fake_.writes.size(), 2u) << c.name << ": the queue clear";
            EXPECT_EQ(fake_.writes[1].bytes, (std::vector<std::uint8_t>{0x83, 0, 0, 0})) << c.name;
            EXPECT_EQ(pda_.CloseUsb(0), Status_Success) << c.name;
        } else {
            // A board whose open failed is treated as closed, so the command is refused.
            EXPECT_EQ(pda_.ClearQueue(0), Status_InvalidHandle) << c.name;
        }
        // Holds on both paths: after an explicit close, and after a failed open that had to clean
        // up by itself.
        EXPECT_TRUE(fake_.openDevices.empty() && fake_.openInterfaces.empty()) << c.name;
    }
}

// Each case stops the open one step later: with no handle yet, with the device handle, and with
// both device and interface. Unlike a module, a board that fails to open keeps nothing claimed.
TEST_F(DeviceTablesTest, BoardOpenFailuresReleaseWhatTheyOpened) {
    struct Case {
        const char* name;
        FakeDevice device;
    } cases[] = {
        {"open fails", {.pipes = BoardPipes(), .path = "b", .openFails = true}},
        {"initialize fails", {.pipes = BoardPipes(), .path = "b", .initializeFails = true}},
        {"speed query fails", {.pipes = BoardPipes(), .path = "b", .speedFails = true}},
    };
    for (const Case& c : cases) {
        fake_.boards = {c.device};
        EXPECT_EQ(pda_.OpenUsb(0), Status_DeviceError) << c.name;
        EXPECT_TRUE(fake_.openDevices.empty() && fake_.openInterfaces.empty()) << c.name;
        EXPECT_FALSE(BoardAt(0)->IsOpen()) << c.name;
    }
    // Index 1 is inside the table but has no device behind it, so the status is DeviceError. An
    // index outside the table gives InvalidHandle.
    EXPECT_EQ(pda_.OpenUsb(1), Status_DeviceError) << "no second board";
}

TEST_F(DeviceTablesTest, ReopenReleasesFirstAndAFailedReopenLeavesTheBoardClosed) {
    AddBoard();
    ASSERT_EQ(pda_.OpenUsb(0), Status_Success);
    ASSERT_EQ(pda_.OpenUsb(0), Status_Success);
    EXPECT_EQ(fake_.openDevices.size(), 1u);
    // This count shows the release. Board 0 gets device handle 0x2000 on each open, but its
    // interface handles differ: 0x2001, then 0x2003. Without the release both would still be in
    // the set.
    EXPECT_EQ(fake_.openInterfaces.size(), 1u);

    // The board is open at this point, so the next OpenUsb releases working handles before its own
    // open fails.
    fake_.boards[0].openFails = true;
    fake_.ForgetTraffic();
    EXPECT_EQ(pda_.OpenUsb(0), Status_DeviceError);
    EXPECT_TRUE(fake_.openDevices.empty() && fake_.openInterfaces.empty());
    EXPECT_EQ(BoardAt(0)->WinUsbHandle, platform::kInvalidHandle);
    unsigned int count = 5;
    EXPECT_EQ(pda_.GetQueueCount(0, &count), Status_InvalidHandle);
    EXPECT_EQ(count, 5u);
    EXPECT_EQ(pda_.CloseUsb(0), Status_InvalidHandle);
    // A failed reopen does not get as far as the queue clear, and the refused commands after it
    // send nothing either.
    EXPECT_TRUE(fake_.writes.empty());
}

// The closed state is checked before a command sends anything, both for a board that was opened
// and closed and for a slot that was not used.
TEST_F(DeviceTablesTest, EveryBoardCommandOnAClosedBoardGives3AndSendsNothing) {
    AddBoard();
    ASSERT_EQ(pda_.OpenUsb(0), Status_Success);
    ASSERT_EQ(pda_.CloseUsb(0), Status_Success);
    fake_.ForgetTraffic();
    for (int index : {0, 1}) {  // closed after use, and never opened
        // The pointers handed over below are valid, so each refusal comes from the closed board
        // and not from a null check.
        unsigned int u = 0;
        int i = 0;
        PdaInputPorts ports{};
        KelLedStatus led{};
        Kel_QueueData2 records[2];
        char serial[33] = "12345678901234567890123456789012";
        EXPECT_EQ(pda_.GetFirmwareVersion(index, &u), Status_InvalidHandle);
        EXPECT_EQ(pda_.SetRange(index, PdaRangePort0, 1), Status_InvalidHandle);
        EXPECT_EQ(pda_.GetRange(index, PdaRangePort0, &i), Status_InvalidHandle);
        EXPECT_EQ(pda_.SetInputPorts(index, PdaInputPorts1), Status_InvalidHandle);
        EXPECT_EQ(pda_.GetInputPorts(index, &ports), Status_InvalidHandle);
        EXPECT_EQ(pda_.GetQueueCount(index, &u), Status_InvalidHandle);
        EXPECT_EQ(pda_.ReadQueue2(index, records, 2), Status_InvalidHandle);
        EXPECT_EQ(pda_.ClearQueue(index), Status_InvalidHandle);
        EXPECT_EQ(pda_.GetSerial(index, serial), Status_InvalidHandle);
        EXPECT_EQ(pda_.SetSerial(index, serial), Status_InvalidHandle);
        EXPECT_EQ(pda_.AcquireDark(index), Status_InvalidHandle);
        EXPECT_EQ(pda_.SetDarkCorrection(index, 1), Status_InvalidHandle);
        EXPECT_EQ(pda_.GetDarkCorrection(index, &i), Status_InvalidHandle);
        EXPECT_EQ(pda_.GetDIn(index, &i), Status_InvalidHandle);
        EXPECT_EQ(pda_.ClearTimeStamp(index), Status_InvalidHandle);
        EXPECT_EQ(pda_.SetLed(index, PdaLed1, LedOn), Status_InvalidHandle);
        EXPECT_EQ(pda_.GetLed(index, PdaLed1, &led), Status_InvalidHandle);
        EXPECT_EQ(pda_.CloseUsb(index), Status_InvalidHandle);
    }
    EXPECT_TRUE(fake_.writes.empty());
    EXPECT_TRUE(fake_.calls.empty());
}

// Checks the mapping directly and then through a real command. LastError::None still maps to
// DeviceError: once a transfer has failed, a missing error code must not turn into success.
TEST_F(DeviceTablesTest, TransferErrorsMapToStatus) {
    struct Case {
        LastError error;
        Kel_Status status;
    } cases[] = {
        {LastError::InvalidHandle, Status_InvalidHandle}, {LastError::OutOfMemory, Status_NoMemory},
        {LastError::Timeout, Status_Timeout},             {LastError::Other, Status_DeviceError},
        {LastError::None, Status_DeviceError},
    };
    AddBoard();
    ASSERT_EQ(pda_.OpenUsb(0), Status_Success);
    for (const Case& c : cases) {
        fake_.lastError = c.error;
        EXPECT_EQ(MapTransferError(), c.status);
        // No reply bytes are queued, so the read fails with this error. The board stays open
        // afterwards, or the later cases would all give InvalidHandle.
        fake_.boards[0].readError = c.error;
        unsigned int count = 0;
        EXPECT_EQ(pda_.GetQueueCount(0, &count), c.status) << "read failure";
    }
}

// A command frame goes out in several writes, and a failure at any of the first three must end it.
// With okWrites at 2, two pieces are recorded, the third fails, and its OutOfMemory comes back as
// Status_NoMemory.
TEST_F(DeviceTablesTest, AFailedWriteEndsTheFrameAtOnce) {
    AddBoard();
    ASSERT_EQ(pda_.OpenUsb(0), Status_Success);
    for (int okWrites : {0, 1, 2}) {
        fake_.boards[0].writeFails = true;
        // Set again in each round, because the backend counts this value down with every write.
        fake_.boards[0].writesBeforeFailure = okWrites;
        fake_.boards[0].writeError = LastError::OutOfMemory;
        fake_.ForgetTraffic();
        int range = 0;
        EXPECT_EQ(pda_.GetRange(0, PdaRangePort2, &range), Status_NoMemory) << okWrites;
        EXPECT_EQ(fake_.writes.size(), static_cast<std::size_t>(okWrites));
        EXPECT_EQ(fake_.Count("Read"), 0) << "no reply is read after a failed frame";
    }
}

// A read that brings nothing (a zero-length packet) is no error: the reply still comes, and taking the
// read as a failure would leave it in the pipe to answer the next command.
TEST_F(DeviceTablesTest, AZeroLengthReadIsFollowedByTheNextRead) {
    FakeDevice& board = AddBoard();
    ASSERT_EQ(pda_.OpenUsb(0), Status_Success);
    // Two reads succeed without data and the third delivers, so three reads are expected, each
    // still asking for the full 4 bytes.
    board.zeroLengthPackets = 2;
    board.pending = {0x07, 0x00, 0x00, 0x00, 0x04, 0x03, 0x02, 0x01};  // this reply, then the next one
    fake_.ForgetTraffic();
    unsigned int count = 0;
    EXPECT_EQ(pda_.GetQueueCount(0, &count), Status_Success);
    // Replies are little-endian: 07 00 00 00 is 7, and 04 03 02 01 below is 0x01020304.
    EXPECT_EQ(count, 7u);
    EXPECT_EQ(fake_.calls, (std::vector<std::string>{"Read 86 4", "Read 86 4", "Read 86 4"}));
    unsigned int version = 0;
    EXPECT_EQ(pda_.GetFirmwareVersion(0, &version), Status_Success);
    EXPECT_EQ(version, 0x01020304u) << "the next command reads its own reply";
}

// Each read waits at most the time the whole reply has left, so a board that trickles its reply or sends
// nothing but zero-length packets holds the caller no longer than a silent one: 10 s in all.
TEST_F(DeviceTablesTest, TheWholeReplyIsBoundedNotEachRead) {
    // The limits column is the time left before each read. At 4 s a byte, reads start with 10000,
    // 6000 and 2000 ms left; the third needs more than its 2000 and times out at exactly 10000. At
    // 2.5 s the fourth read needs just the 2500 ms it has, which still counts as on time.
    struct Case {
        const char* name;
        std::uint32_t readMs;
        bool emptyReads;
        Kel_Status status;
        std::uint64_t elapsedMs;
        std::vector<std::uint32_t> limits;
    } cases[] = {
        {"a byte every 4 s", 4000, false, Status_Timeout, 10000, {10000, 6000, 2000}},
        {"a byte every 2.5 s, the last one on time", 2500, false, Status_Success, 10000, {10000, 7500, 5000, 2500}},
        {"a byte every 2 s", 2000, false, Status_Success, 8000, {10000, 8000, 6000, 4000}},
        {"zero-length packets every 3 s", 3000, true, Status_Timeout, 10000, {10000, 7000, 4000, 1000}},
    };
    FakeDevice& board = AddBoard();
    ASSERT_EQ(pda_.OpenUsb(0), Status_Success);
    for (const Case& c : cases) {
        board.fragment = 1;
        board.readMs = c.readMs;
        board.emptyReads = c.emptyReads;
        // Assigned afresh because a case that timed out can leave bytes of its reply queued.
        board.pending = {0x04, 0x03, 0x02, 0x01};
        fake_.ForgetTraffic();
        // ForgetTraffic does not reset the clock, so elapsed time is taken as a difference.
        const std::uint64_t started = fake_.nowMs;
        unsigned int version = 0;
        EXPECT_EQ(pda_.GetFirmwareVersion(0, &version), c.status) << c.name;
        EXPECT_EQ(fake_.nowMs - started, c.elapsedMs) << c.name;
        EXPECT_EQ(fake_.readLimits, c.limits) << c.name;
    }
}

// A null buffer is accepted when the record count is 0, yet the read still takes place with length
// 0. With a count of 3 the same null pointer is refused as invalid data.
TEST_F(DeviceTablesTest, ZeroRecordsStillMakeOneZeroLengthRead) {
    AddBoard();
    ASSERT_EQ(pda_.OpenUsb(0), Status_Success);
    fake_.ForgetTraffic();
    EXPECT_EQ(pda_.ReadQueue2(0, nullptr, 0), Status_Success);
    EXPECT_EQ(fake_.calls, std::vector<std::string>{"Read 86 0"});
}

TEST_F(DeviceTablesTest, PartialRepliesAreAssembled) {
    FakeDevice& board = AddBoard();
    ASSERT_EQ(pda_.OpenUsb(0), Status_Success);
    // One byte per read, so each following read asks for what is still missing: 4, 3, 2, 1.
    board.fragment = 1;
    board.pending = {0x04, 0x03, 0x02, 0x01};
    fake_.ForgetTraffic();
    unsigned int version = 0;
    EXPECT_EQ(pda_.GetFirmwareVersion(0, &version), Status_Success);
    EXPECT_EQ(version, 0x01020304u);
    EXPECT_EQ(fake_.calls, (std::vector<std::string>{"Read 86 4", "Read 86 3", "Read 86 2", "Read 86 1"}));

    // Two bytes arrive, then the queue is empty and the third read fails with the device's default
    // error, Timeout. The partial value must not reach the caller.
    board.pending = {0x01, 0x00};  // the rest never comes
    EXPECT_EQ(pda_.GetFirmwareVersion(0, &version), Status_Timeout);
    EXPECT_EQ(version, 0x01020304u) << "a failed read leaves the out-value";
}

// Both devices are open here, so a refusal can only be due to the null argument.
TEST_F(DeviceTablesTest, NullOutParametersAreRefusedBeforeSending) {
    AddBoard();
    AddModule();
    ASSERT_EQ(pda_.OpenUsb(0), Status_Success);
    ASSERT_EQ(zor_.DetectZorDevice(0), 1);
    fake_.ForgetTraffic();
    EXPECT_EQ(pda_.GetQueueCount(0, nullptr), Status_InvalidData);
    EXPECT_EQ(pda_.GetSerial(0, nullptr), Status_InvalidData);
    EXPECT_EQ(pda_.SetSerial(0, nullptr), Status_InvalidData);
    EXPECT_EQ(pda_.ReadQueue2(0, nullptr, 3), Status_InvalidData);
    EXPECT_EQ(zor_.GetZorName(0, nullptr, 17), 0);
    EXPECT_TRUE(fake_.writes.empty());
}

// The walk must pass the closed slot 1 and reach slot 3, which holds a device handle without an
// interface.
TEST_F(DeviceTablesTest, UnloadWalkReleasesEveryOpenModule) {
    for (int i = 0; i < 4; ++i) AddModule();
    fake_.modules[3].initializeFails = true;
    std::optional<ModuleTable> table(std::in_place);  // stands for the library's table at unload
    ASSERT_EQ(zor_.DetectZorDevice(0), 1);
    ASSERT_EQ(zor_.DetectZorDevice(2), 1);
    ASSERT_EQ(zor_.DetectZorDevice(3), 0);
    table->entries = Modules().entries;
    // Moves ownership to the local table. If the handles stayed in the shared table as well, the
    // fixture would release them a second time at the end.
    Modules().entries.fill({});
    // Slots 0, 2 and 3; the failed initialize on 3 still leaves its device open.
    ASSERT_EQ(fake_.openDevices.size(), 3u);
    // Destroys the local table, whose destructor does the releasing.
    table.reset();
    EXPECT_TRUE(fake_.openDevices.empty());
    EXPECT_TRUE(fake_.openInterfaces.empty());
}

// Control objects hold no device state of their own: one detects, another reads the LED, and a
// third that was assigned from it closes the device.
TEST_F(DeviceTablesTest, ObjectsShareTheTables) {
    AddModule();
    CZorCtrl first;
    ASSERT_EQ(first.DetectZorDevice(0), 1);
    fake_.modules[0].pending.assign(64, 0);
    // The LED state is taken from byte 4 of the 64-byte reply.
    fake_.modules[0].pending[4] = 1;
    CZorCtrl second;
    EXPECT_EQ(second.GetZorLED(0), 1);
    CZorCtrl copy;
    copy = second;
    EXPECT_EQ(copy.CloseZorDevice(0), 1);
    EXPECT_FALSE(ModuleAt(0)->IsOpen());
}

}  // namespace
}  // namespace kel::test
