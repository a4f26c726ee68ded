// Pipe transport of the libusb backend through the real libusb on emulated devices.
#include "UsbTestBench.h"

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

    std::optional<Bytes> Read(std::size_t length) {
        Bytes data(length);
        std::uint32_t n = 0;
        if (!Usb().ReadPipe(opened_.iface, 0x86, data.data(), static_cast<std::uint32_t>(length), n)) return std::nullopt;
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

}  // namespace
}  // namespace kel::test::usb
