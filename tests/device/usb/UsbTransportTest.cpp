// Pipe transport of the libusb backend through the real libusb on emulated devices.
#include "UsbTestBench.h"

#include "Transport.h"

#include <KelDeviceCtrl.h>

#include <thread>

namespace kel::test::usb {
namespace {

using platform::DeviceClass;
using platform::LastError;

class UsbTransport : public UsbTestBench {
protected:
    void SetUp() override {
        UsbTestBench::SetUp();
        board_ = &bus_.Plug(BoardSpec(1, 4));
        opened_ = OpenNth(DeviceClass::Board, 0);
        ASSERT_NE(opened_.iface, platform::kInvalidHandle);
    }

    bool Write(const Bytes& data) {
        std::uint32_t n = 0;
        return Usb().WritePipe(opened_.iface, 0x02, data.data(), static_cast<std::uint32_t>(data.size()), n) &&
               n == data.size();
    }

    std::optional<Bytes> Read(std::size_t length, std::uint32_t limitMs = platform::kNoReadLimit) {
        Bytes data(length);
        std::uint32_t n = 0;
        if (!Usb().ReadPipe(opened_.iface, 0x86, data.data(), static_cast<std::uint32_t>(length), n, limitMs)) {
            return std::nullopt;
        }
        data.resize(n);
        return data;
    }

    EmulatedDevice* board_ = nullptr;
    Opened opened_;
};

TEST_F(UsbTransport, MovesBytesBothWaysAndReportsThePipes) {
    std::uint8_t count = 0;
    ASSERT_TRUE(Usb().QueryInterfaceSettings(opened_.iface, 0, count));
    ASSERT_EQ(count, 2);
    platform::PipeInfo in;
    ASSERT_TRUE(Usb().QueryPipe(opened_.iface, 0, 1, in));
    EXPECT_EQ(in.type, platform::PipeType::Bulk);
    EXPECT_EQ(in.id, 0x86);
    std::uint8_t speed = 0;
    EXPECT_TRUE(Usb().QueryDeviceSpeed(opened_.iface, speed));
    EXPECT_EQ(speed, 0x03);  // high speed, as WinUSB reports it

    board_->ReplyAfterWrites(1, {1, 2, 3, 4, 5});
    ASSERT_TRUE(Write({0xAA, 0x55}));
    EXPECT_EQ(board_->TakeWrites(), (std::vector<Bytes>{{0xAA, 0x55}}));
    EXPECT_EQ(Read(16), (Bytes{1, 2, 3, 4, 5}));
}

TEST_F(UsbTransport, ReadTimeOutCancelsTheTransferAndTheNextReadStillWorks) {
    EXPECT_FALSE(Read(8));
    EXPECT_EQ(Usb().GetLastError(), LastError::Timeout);
    EXPECT_EQ(board_->Discards(), 1);  // the URB was taken back, not left to eat the next reply
    board_->QueueIn({9, 8, 7});
    EXPECT_EQ(Read(8), (Bytes{9, 8, 7}));
}

TEST_F(UsbTransport, WritesAreBoundedEvenWithoutAPipeTimeOut) {
    board_->WedgeOut(true);
    EXPECT_FALSE(Write({1, 2, 3}));
    EXPECT_EQ(Usb().GetLastError(), LastError::Timeout);
    EXPECT_EQ(board_->Discards(), 1);
}

TEST_F(UsbTransport, StallFailsAsOtherAndIsClearedForTheNextExchange) {
    board_->StallNextIn();
    EXPECT_FALSE(Read(4));
    EXPECT_EQ(Usb().GetLastError(), LastError::Other);
    EXPECT_EQ(board_->ClearHalts(), 1);
    board_->QueueIn({1, 2, 3, 4});
    EXPECT_EQ(Read(4), (Bytes{1, 2, 3, 4}));
}

TEST_F(UsbTransport, ZeroLengthReadSucceedsWithoutWaitingForThePipe) {
    EXPECT_EQ(Read(0), Bytes{});
    EXPECT_EQ(board_->InSubmits(), 0);
}

TEST_F(UsbTransport, AReadEndsAtItsLimitWhenThePipeWouldWaitLonger) {
    platform::usb::UsbTimeouts uncapped = platform::usb::CurrentUsbTimeouts();
    uncapped.readCapMs = 0;
    platform::usb::SetUsbTimeoutsForTesting(uncapped);
    ASSERT_TRUE(Usb().SetPipeTimeout(opened_.iface, 0x86, 10000));
    // The data comes only once the read was taken back (or after 5 s, which a read that ignored its
    // limit would still be waiting for).
    std::thread late([&] {
        for (int i = 0; i < 1000 && board_->Discards() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        board_->QueueIn({1});
    });
    EXPECT_FALSE(Read(8, 60));
    late.join();
    EXPECT_EQ(Usb().GetLastError(), LastError::Timeout);
    EXPECT_EQ(Read(8), Bytes{1}) << "the data is still there for the next read";

    const int submits = board_->InSubmits();
    EXPECT_FALSE(Read(8, 0)) << "a limit already used up";
    EXPECT_EQ(Usb().GetLastError(), LastError::Timeout);
    EXPECT_EQ(board_->InSubmits(), submits) << "nothing was asked of the device";
}

TEST_F(UsbTransport, FlushDiscardsWhatIsPendingOnTheInPipe) {
    // The emulated device answers from a thread of this process; on a loaded machine it can take longer
    // than the bench's short drain read, which would end the drain before the second piece.
    platform::usb::UsbTimeouts patient = platform::usb::CurrentUsbTimeouts();
    patient.drainMs = 250;
    platform::usb::SetUsbTimeoutsForTesting(patient);
    board_->QueueIn({0xEE, 0xEE}, 1);
    EXPECT_TRUE(Usb().FlushPipe(opened_.iface, 0x86));
    board_->QueueIn({1});
    EXPECT_EQ(Read(8), Bytes{1});
}

TEST_F(UsbTransport, WrongPipesAndStaleHandlesAreRefused) {
    std::uint32_t n = 0;
    std::uint8_t byte = 0;
    EXPECT_FALSE(Usb().WritePipe(opened_.iface, 0x01, &byte, 1, n));  // not a pipe of this interface
    EXPECT_EQ(Usb().GetLastError(), LastError::Other);
    EXPECT_FALSE(Usb().ReadPipe(opened_.iface, 0x02, &byte, 1, n, platform::kNoReadLimit));  // an OUT pipe
    EXPECT_EQ(Usb().GetLastError(), LastError::Other);
    ASSERT_TRUE(Usb().FreeInterface(opened_.iface));
    ASSERT_TRUE(Usb().CloseDevice(opened_.device));
    EXPECT_FALSE(Usb().ReadPipe(opened_.iface, 0x86, &byte, 1, n, platform::kNoReadLimit));
    EXPECT_EQ(Usb().GetLastError(), LastError::InvalidHandle);
    EXPECT_FALSE(Usb().FreeInterface(opened_.iface));
    EXPECT_FALSE(Usb().CloseDevice(opened_.device));
    EXPECT_EQ(Usb().GetLastError(), LastError::InvalidHandle);
}

TEST_F(UsbTransport, DeviceRemovedMidExchangeFailsEveryCallAtOnceAndIsFoundAgainAfterReplug) {
    // A read longer than the test's patience would show up as a hang; the cap keeps it short anyway.
    platform::usb::UsbTimeouts patient = platform::usb::CurrentUsbTimeouts();
    patient.readCapMs = 5000;
    platform::usb::SetUsbTimeoutsForTesting(patient);
    std::thread unplug([&] {
        if (board_->WaitForInSubmits(1, std::chrono::seconds(5))) bus_.Unplug(*board_);
    });
    const auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(Read(8));
    unplug.join();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4)) << "the read waited for its time-out";
    EXPECT_EQ(Usb().GetLastError(), LastError::InvalidHandle);

    std::uint8_t count = 0;
    EXPECT_FALSE(Write({1}));
    EXPECT_EQ(Usb().GetLastError(), LastError::InvalidHandle);
    EXPECT_FALSE(Usb().FlushPipe(opened_.iface, 0x86));
    EXPECT_FALSE(Usb().QueryInterfaceSettings(opened_.iface, 0, count));
    EXPECT_EQ(Usb().GetLastError(), LastError::InvalidHandle);
    std::string path;
    EXPECT_FALSE(Usb().FindDevicePath(DeviceClass::Board, 0, path));
    // Releasing a vanished device still frees its handles, so the tables can close the entry.
    EXPECT_TRUE(Usb().FreeInterface(opened_.iface));
    EXPECT_TRUE(Usb().CloseDevice(opened_.device));

    bus_.Replug(*board_);
    opened_ = OpenNth(DeviceClass::Board, 0);
    ASSERT_NE(opened_.iface, platform::kInvalidHandle);
    board_->ReplyAfterWrites(1, {5});
    EXPECT_TRUE(Write({1}));
    EXPECT_EQ(Read(1), Bytes{5});
}

// Board replies through the whole library: the reply reader on top of the libusb backend.
class UsbBoardReply : public UsbTestBench {
protected:
    void SetUp() override {
        UsbTestBench::SetUp();
        board_ = &bus_.Plug(BoardSpec(1, 4));
        previous_ = platform::SetPlatformForTesting(&Usb());
        ASSERT_EQ(pda_.OpenUsb(0), Status_Success);
        board_->ResetPipes();
    }
    void TearDown() override {
        pda_.CloseUsb(0);
        platform::SetPlatformForTesting(previous_);
        SetBoardReplyBoundForTesting(kBoardReadTimeoutMs);
        UsbTestBench::TearDown();
    }

    KelDeviceCtrl::CPdaCtrl pda_;
    EmulatedDevice* board_ = nullptr;
    platform::Platform* previous_ = nullptr;
};

TEST_F(UsbBoardReply, AZeroLengthPacketBeforeTheReplyIsPassedOver) {
    board_->QueueIn({});
    board_->QueueIn({0x07, 0x00, 0x00, 0x00});
    board_->QueueIn({0x04, 0x03, 0x02, 0x01});  // the next command's reply
    unsigned int count = 0;
    EXPECT_EQ(pda_.GetQueueCount(0, &count), Status_Success);
    EXPECT_EQ(count, 7u);
    unsigned int version = 0;
    EXPECT_EQ(pda_.GetFirmwareVersion(0, &version), Status_Success);
    EXPECT_EQ(version, 0x01020304u);
    EXPECT_EQ(board_->ResetPipes(), 0u);
}

// A byte every 250 ms, each within the pipe's time-out, takes longer than the whole reply may: the bound
// is shortened to 600 ms here, as the reply's 10 s would be against a byte every 4 s.
TEST_F(UsbBoardReply, ATricklingReplyEndsAtTheBoundOfTheWholeReply) {
    platform::usb::UsbTimeouts patient = platform::usb::CurrentUsbTimeouts();
    patient.readCapMs = 2000;
    platform::usb::SetUsbTimeoutsForTesting(patient);
    SetBoardReplyBoundForTesting(600);
    std::thread trickle([&] {
        if (!board_->WaitForInSubmits(1, std::chrono::seconds(5))) return;
        for (std::uint8_t byte : {0x04, 0x03, 0x02, 0x01}) {
            board_->QueueIn({byte});
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
    });
    unsigned int version = 0;
    EXPECT_EQ(pda_.GetFirmwareVersion(0, &version), Status_Timeout);
    trickle.join();
}

class UsbClaim : public UsbTestBench {};

TEST_F(UsbClaim, InterfaceHeldByAnotherProgramCannotBeInitialized) {
    DeviceSpec busy = BoardSpec(1, 4);
    busy.claimBusy = true;
    bus_.Plug(busy);
    std::string path;
    ASSERT_TRUE(Usb().FindDevicePath(DeviceClass::Board, 0, path));
    const platform::Handle device = Usb().OpenPath(path);
    ASSERT_NE(device, platform::kInvalidHandle);
    platform::Handle iface = 0;
    EXPECT_FALSE(Usb().Initialize(device, iface));
    EXPECT_EQ(iface, platform::kInvalidHandle);
    EXPECT_EQ(Usb().GetLastError(), LastError::Other);
    EXPECT_TRUE(Usb().CloseDevice(device));
}

}  // namespace
}  // namespace kel::test::usb
