// The core over the real library on the simulated bench of data/fixed_bench.txt: detect, measure a few
// intervals at the timer's pace, export, and reach the devices through the output controls.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include "AcquisitionCycle.h"
#include "AcquisitionLibraryDevices.h"
#include "ChannelInfo.h"
#include "CsvWriter.h"
#include "Detection.h"
#include "DeviceBackend.h"
#include "OutputControls.h"

namespace zor {
namespace {

namespace fs = std::filesystem;

// The library takes its backend at its first device call; the program's own choice sets it.
class FixedBench : public testing::Environment {
public:
    void SetUp() override {
        std::string problem;
        ASSERT_TRUE(SelectSimulatedBench(ZOR_FIXED_BENCH, &problem)) << problem;
    }
};
const testing::Environment* const kFixedBench = testing::AddGlobalTestEnvironment(new FixedBench);

struct BoardDisplayState {
    bool flagA[kBoardDisplayPorts] = {};
    bool flagB[kBoardDisplayPorts] = {};
    double factor[kBoardDisplayPorts] = {1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000};
};

class SimBenchCycle : public testing::Test {
protected:
    KelDeviceCtrl::CZorCtrl zor;
    KelDeviceCtrl::CPdaCtrl pda;
    LibraryModules modules{zor};
    LibraryBoards boards{pda};
    BoardDisplayState display;
    ChannelReader reader{modules, boards, BoardDisplay{display.flagA, display.flagB, display.factor}};
    MonitorState state;
    std::unique_ptr<CTestZorDoc> doc = std::make_unique<CTestZorDoc>();
    AcquisitionCycle cycle{state, *doc, reader};

    DetectionResult detected;

    void SetUp() override { detected = DetectChannels(state, modules, boards); }
    void TearDown() override { ReleaseChannels(state, modules, boards); }

    // Ticks at the timer's pace: the board queues its records every 100 ms.
    const TickResult& TickAfterTimer() {
        std::this_thread::sleep_for(std::chrono::milliseconds(kTickMilliseconds + 10));
        return cycle.Tick("uA");
    }
};

TEST_F(SimBenchCycle, DetectMeasureAndExport) {
    EXPECT_EQ(state.m_bDetected, 1);
    const int expectedPresent[kChannelCount] = {1, 1, 0, 0, 1, 0, 0, 0};
    for (int ch = 0; ch < kChannelCount; ++ch) EXPECT_EQ(state.m_bPresent[ch], expectedPresent[ch]) << ch;

    ASSERT_EQ(cycle.Start("0.2"), StartResult::Started);
    for (int tick = 0; tick < 5; ++tick) EXPECT_TRUE(TickAfterTimer().rearmTimer);
    const TickResult& last = TickAfterTimer();
    EXPECT_EQ(last.label[0], "12.34 uA");
    EXPECT_EQ(last.label[1], "0.500 uA");
    EXPECT_EQ(last.label[4], "2.500 uA");
    cycle.Stop();
    EXPECT_FALSE(TickAfterTimer().rearmTimer);
    ASSERT_EQ(doc->m_nCount, 3);

    const fs::path file = fs::path(testing::TempDir()) / "zor-sim-bench.csv";
    ASSERT_EQ(WriteCsvFile(file, *doc, state.m_bPresent), CsvStatus::Ok);
    std::ifstream in(file, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    fs::remove(file);
    EXPECT_EQ(text,
              "0.00,12.3400,0.00,0.5000,0.00,2.5000\r\n"
              "0.20,12.3400,0.20,0.5000,0.20,2.5000\r\n"
              "0.40,12.3400,0.40,0.5000,0.40,2.5000\r\n");
}

TEST_F(SimBenchCycle, DetectionAndOutputControlsReachTheDevices) {
    KelLedStatus led = LedOff;
    int range = 0;
    ASSERT_EQ(pda.GetRange(0, PdaRangePort0, &range), Status_Success);
    EXPECT_EQ(range & 7, 1);  // an unset range was set to 1 by detection
    EXPECT_EQ(detected.channel[4].rangeSelection, 0);
    EXPECT_EQ(detected.channel[0].voltText, "0.75");
    EXPECT_TRUE(detected.channel[0].ledChecked);

    // The module keeps whole millivolts: the one typed, not the one below it that single precision
    // or a product such as 0.57 × 1000 would truncate to.
    const struct {
        const char* typed;
        double moduleVolts;
    } voltages[] = {{"0.7", 0.7}, {"0.90", 0.9}, {"0.57", 0.57}, {"0.5", 0.5}, {"1.0", 1.0}, {" 0.8 V", 0.8}};
    for (const auto& v : voltages) {
        EXPECT_TRUE(ApplyControlVoltage(0, v.typed, *doc, modules)) << v.typed;
        EXPECT_EQ(zor.GetZorVolt(0), v.moduleVolts) << v.typed;
    }
    EXPECT_FALSE(ApplyControlVoltage(0, "1.01", *doc, modules));
    EXPECT_EQ(zor.GetZorVolt(0), 0.8);

    ApplyRangeSelection(0, 3, boards);
    for (PdaRangePorts port : {PdaRangePort0, PdaRangePort1, PdaRangePort2}) {
        ASSERT_EQ(pda.GetRange(0, port, &range), Status_Success);
        EXPECT_EQ(range, 4) << port;
    }
    ApplyLed(4, true, modules, boards);
    ASSERT_EQ(pda.GetLed(0, PdaLed1, &led), Status_Success);
    EXPECT_EQ(led, LedOn);
    ApplyLed(1, true, modules, boards);
    EXPECT_EQ(zor.GetZorLED(1), 1);

    EXPECT_EQ(ModuleInfoText(modules, 0), "ZOR-M100 1.00 R-PMT M0001");
    EXPECT_EQ(GetBoardInfoText(boards, 0), "シリアル: \"A0001\", ファームウェア: 1.32.3\n");

    // A blank serial (all 0xFF) is reported as invalid data, and its bytes show as Latin-1.
    std::string blank(32, '\xFF');
    ASSERT_EQ(pda.SetSerial(0, blank.data()), Status_Success);
    char field[32] = {};
    EXPECT_EQ(pda.GetSerial(0, field), Status_InvalidData);
    std::string shown;
    for (int i = 0; i < 31; ++i) shown += "ÿ";
    EXPECT_EQ(GetBoardInfoText(boards, 0), "シリアル: \"" + shown + "\", ファームウェア: 1.32.3\n");
    ASSERT_EQ(pda.SetSerial(0, const_cast<char*>("A0001")), Status_Success);
}

}  // namespace
}  // namespace zor
