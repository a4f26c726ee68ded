// The shared protocol table through the whole library and the real libusb: the module and board at
// index 0 are emulated devices found through the device map, and every transfer crosses usbdevfs.
#include "UsbTestBench.h"

#include "ProtocolCases.h"

#include <tuple>

namespace kel::test::usb {
namespace {

class UsbProtocolCase : public UsbTestBench,
                        public ::testing::WithParamInterface<std::tuple<ProtocolCase, std::size_t>> {
protected:
    void SetUp() override {
        // The base goes first because it sets the device map and the short time-outs. Both devices
        // are plugged before Usb() is first called, since that call creates the backend.
        UsbTestBench::SetUp();
        module_ = &bus_.Plug(ModuleSpec(1, 2));
        board_ = &bus_.Plug(BoardSpec(2, 3));
        previous_ = platform::SetPlatformForTesting(&Usb());
    }

    void TearDown() override {
        // Both closes run before the previous platform returns, so they reach the backend that
        // opened the device. The base then destroys that backend.
        KelDeviceCtrl::CZorCtrl().CloseZorDevice(0);
        KelDeviceCtrl::CPdaCtrl().CloseUsb(0);
        platform::SetPlatformForTesting(previous_);
        UsbTestBench::TearDown();
    }

    EmulatedDevice* module_ = nullptr;
    EmulatedDevice* board_ = nullptr;
    platform::Platform* previous_ = nullptr;
};

TEST_P(UsbProtocolCase, SendsExactlyTheseTransfersAndDecodesTheReply) {
    const auto& [c, pieceSize] = GetParam();
    const bool module = c.device == DeviceKind::Module;
    if (module) {
        ASSERT_NE(KelDeviceCtrl::CZorCtrl().DetectZorDevice(0), 0);
    } else {
        ASSERT_EQ(KelDeviceCtrl::CPdaCtrl().OpenUsb(0), Status_Success);
    }
    EmulatedDevice& device = module ? *module_ : *board_;
    // Opening may have used the pipes already; from here on, the counts and writes belong to the
    // call under test.
    device.ResetPipes();
    if (c.reply == ReplyMode::Answer && !c.writes.empty()) device.ReplyAfterWrites(c.writes.size(), c.replyBytes, pieceSize);

    const Outcome outcome = RunProtocolCall(c, 0);

    EXPECT_EQ(device.TakeWrites(), c.writes);
    EXPECT_EQ(DescribeMismatch(c, outcome), "");
    // A call that writes nothing reads nothing. After writing, a module call reads in every case,
    // a board call only when a reply is given or the case is a silent one.
    const bool readsReply = !c.writes.empty() && (module || !c.replyBytes.empty() || c.reply == ReplyMode::Silent);
    if (c.reply == ReplyMode::Silent && module) {
        // The timed-out read was taken back; a flush drains the pipe with reads of its own.
        EXPECT_GE(device.Discards(), 1);
        // The first submit is the read that timed out, so more than one means that a flush
        // followed.
        EXPECT_EQ(device.InSubmits() > 1, c.expectFlush);
    } else if (!readsReply) {
        EXPECT_EQ(device.InSubmits(), 0);
    }
    EXPECT_EQ(device.ResetPipes(), 0u) << "reply not read to its end";
}

std::vector<std::tuple<ProtocolCase, std::size_t>> WholeAndInPieces() {
    std::vector<std::tuple<ProtocolCase, std::size_t>> params;
    for (const ProtocolCase& c : ProtocolCases()) {
        params.emplace_back(c, 0u);
        // A piece size of 0 sends the reply whole. A board reply of 12 bytes also runs as 5, 5 and
        // 2; one of 5 bytes would fit a single piece, so it runs once.
        if (c.device == DeviceKind::Board && c.replyBytes.size() > 5) params.emplace_back(c, 5u);
    }
    return params;
}

INSTANTIATE_TEST_SUITE_P(Libusb, UsbProtocolCase, ::testing::ValuesIn(WholeAndInPieces()),
                         [](const auto& info) {
                             // Test names must be unique within a suite, so the second run of a
                             // case needs the suffix.
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) != 0 ? "InPieces" : "");
                         });

}  // namespace
}  // namespace kel::test::usb
