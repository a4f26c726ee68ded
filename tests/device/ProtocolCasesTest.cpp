// The shared protocol table against the recording backend: every case whole, and board replies also in
// pieces of at most five bytes. The program it is built into decides the route to the fake (FakeRoute.h).
#include "FakeRoute.h"
#include "ProtocolCases.h"

#include <gtest/gtest.h>

#include <tuple>

namespace kel::test {
namespace {

class ProtocolCaseTest : public ::testing::TestWithParam<std::tuple<ProtocolCase, std::uint32_t>> {
protected:
    ProtocolCaseTest() {
        fake_.modules.push_back({.pipes = ModulePipes(), .path = "module-0"});
        fake_.boards.push_back({.pipes = BoardPipes(), .path = "board-0"});
    }

    FakePlatform fake_;
    std::unique_ptr<FakeRoute> route_ = RouteTo(fake_);
};

TEST_P(ProtocolCaseTest, SendsExactlyTheseTransfersAndDecodesTheReply) {
    const auto& [c, fragment] = GetParam();
    const bool module = c.device == DeviceKind::Module;
    if (module) {
        ASSERT_NE(KelDeviceCtrl::CZorCtrl().DetectZorDevice(0), 0);
    } else {
        ASSERT_EQ(KelDeviceCtrl::CPdaCtrl().OpenUsb(0), Status_Success);
    }
    FakeDevice& device = module ? fake_.modules[0] : fake_.boards[0];
    device.pending.assign(c.replyBytes.begin(), c.replyBytes.end());
    device.silent = c.reply == ReplyMode::Silent;
    device.fragment = fragment;
    fake_.ForgetTraffic();

    const Outcome outcome = RunProtocolCall(c, 0);

    std::vector<Bytes> written;
    for (const auto& w : fake_.writes) {
        EXPECT_EQ(w.pipe, module ? 0x01 : 0x02);
        written.push_back(w.bytes);
    }
    EXPECT_EQ(written, c.writes);
    EXPECT_EQ(DescribeMismatch(c, outcome), "");
    EXPECT_EQ(fake_.Count("Flush 81"), c.expectFlush ? 1 : 0);
    if (c.reply == ReplyMode::Answer) {
        EXPECT_TRUE(device.pending.empty()) << "reply not read to its end";
    }
}

// Module replies are single 64-byte packets; only board replies are assembled from pieces.
std::vector<std::tuple<ProtocolCase, std::uint32_t>> WholeAndInPieces() {
    std::vector<std::tuple<ProtocolCase, std::uint32_t>> params;
    for (const ProtocolCase& c : ProtocolCases()) {
        params.emplace_back(c, 0u);
        if (c.device == DeviceKind::Board) params.emplace_back(c, 5u);
    }
    return params;
}

std::string CaseName(const ::testing::TestParamInfo<ProtocolCaseTest::ParamType>& info) {
    const auto& [c, fragment] = info.param;
    return std::string(c.name) + (fragment == 0 ? "_Whole" : "_InPieces");
}

INSTANTIATE_TEST_SUITE_P(Table, ProtocolCaseTest, ::testing::ValuesIn(WholeAndInPieces()), CaseName);

}  // namespace
}  // namespace kel::test
