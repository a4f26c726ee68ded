// The program's measuring core over the real library and its default libusb backend, on emulated
// modules and boards that the device map names: detect, measure, stop, export; and the diagnostic's
// account of the same bus.
#include "EmulatedBench.h"

#include "AcquisitionCycle.h"
#include "AcquisitionLibraryDevices.h"
#include "CsvWriter.h"
#include "Detection.h"
#include "UsbDiagReport.h"

#include "platform/usb/DeviceMap.h"

#include <gtest/gtest.h>
#include <libusb.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

namespace kel::test::usb {
namespace {

namespace fs = std::filesystem;

// The arrays behind the reader's BoardDisplay, one element per board port. Every factor is written
// out because a shorter initialiser would leave the remaining elements at 0.
struct BoardDisplayState {
    bool flagA[zor::kBoardDisplayPorts] = {};
    bool flagB[zor::kBoardDisplayPorts] = {};
    double factor[zor::kBoardDisplayPorts] = {1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000};
};

// Members are built in the order they are declared, and later ones are made from earlier ones,
// from the controllers through the adapters and the reader to the cycle, so that order must stay.
// Of these only the bench outlives a test: what one test does to a device, the next one finds.
class UsbBench : public testing::Test {
protected:
    EmulatedBench& bench = PlugFixedBench();
    KelDeviceCtrl::CZorCtrl zor;
    KelDeviceCtrl::CPdaCtrl pda;
    zor::LibraryModules modules{zor};
    zor::LibraryBoards boards{pda};
    BoardDisplayState display;
    zor::ChannelReader reader{modules, boards, zor::BoardDisplay{display.flagA, display.flagB, display.factor}};
    zor::MonitorState state;
    std::unique_ptr<CTestZorDoc> doc = std::make_unique<CTestZorDoc>();
    zor::AcquisitionCycle cycle{state, *doc, reader};

    void TearDown() override { zor::ReleaseChannels(state, modules, boards); }

    // The clock moves first, so that the boards have a tick's records queued when the cycle reads
    // them. A reference comes back, so finish with one result before asking for the next.
    const zor::TickResult& TickAfterTimer() {
        bench.AdvanceTick();
        return cycle.Tick("uA");
    }
};

TEST_F(UsbBench, DetectMeasureStopAndExport) {
    const zor::DetectionResult detected = zor::DetectChannels(state, modules, boards);
    EXPECT_EQ(state.m_bDetected, 1);
    // Modules fill channels 0 to 3 and boards 4 to 7, two of each here; the unlisted device
    // between the modules takes no channel.
    const int expectedPresent[zor::kChannelCount] = {1, 1, 0, 0, 1, 1, 0, 0};
    for (int ch = 0; ch < zor::kChannelCount; ++ch) EXPECT_EQ(state.m_bPresent[ch], expectedPresent[ch]) << ch;
    EXPECT_EQ(detected.channel[0].voltText, "0.75");
    EXPECT_TRUE(detected.channel[0].ledChecked);
    EXPECT_FALSE(detected.channel[1].ledChecked);
    EXPECT_EQ(detected.channel[4].voltText, "3.00");
    EXPECT_EQ(detected.channel[4].rangeSelection, 2);
    EXPECT_EQ(detected.channel[5].rangeSelection, 0);  // an unset range was set to 1 on the board
    int range = 0;
    ASSERT_EQ(pda.GetRange(1, PdaRangePort0, &range), Status_Success);
    EXPECT_EQ(range, 1);

    // At 0.2 s a point takes two ticks of 100 ms, so the six ticks below give three points, at
    // 0.0, 0.2 and 0.4 s.
    ASSERT_EQ(cycle.Start("0.2"), zor::StartResult::Started);
    KelLedStatus led = LedOff;
    ASSERT_EQ(pda.GetLed(1, PdaLed1, &led), Status_Success);
    EXPECT_EQ(led, LedOn);
    for (int tick = 0; tick < 5; ++tick) EXPECT_TRUE(TickAfterTimer().rearmTimer) << tick;
    const zor::TickResult& last = TickAfterTimer();
    EXPECT_EQ(last.label[0], "12.34 uA");
    EXPECT_EQ(last.label[1], "0.500 uA");
    EXPECT_EQ(last.label[4], "2.500 uA");
    EXPECT_EQ(last.label[5], "40.0 nA");
    cycle.Stop();
    // A seventh tick after Stop must neither ask for the timer again nor add a point, so the count
    // stays 3.
    EXPECT_FALSE(TickAfterTimer().rearmTimer);
    ASSERT_EQ(doc->m_nCount, 3);
    for (int point = 0; point < 3; ++point) {
        EXPECT_DOUBLE_EQ(doc->m_dValue[0][point], 12.34) << point;
        EXPECT_DOUBLE_EQ(doc->m_dValue[1][point], 0.5) << point;
        EXPECT_DOUBLE_EQ(doc->m_dValue[4][point], 2.5) << point;
        // Values are stored in uA whatever unit the label shows: 40 nA reads as 40.0 nA there and
        // as 0.04 here.
        EXPECT_DOUBLE_EQ(doc->m_dValue[5][point], 0.04) << point;
        EXPECT_DOUBLE_EQ(doc->m_dTime[5][point], 0.2 * point) << point;
    }

    const fs::path file = fs::path(testing::TempDir()) / "zor-usb-bench.csv";
    ASSERT_EQ(zor::WriteCsvFile(file, *doc, state.m_bPresent), zor::CsvStatus::Ok);
    // Read in binary so that the carriage returns are compared as written. Each row holds a time
    // and a value for the four present channels, eight columns in all.
    std::ifstream in(file, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    fs::remove(file);
    EXPECT_EQ(text,
              "0.00,12.3400,0.00,0.5000,0.00,2.5000,0.00,0.0400\r\n"
              "0.20,12.3400,0.20,0.5000,0.20,2.5000,0.20,0.0400\r\n"
              "0.40,12.3400,0.40,0.5000,0.40,2.5000,0.40,0.0400\r\n");
}

// What a run needs to notice a cable that came loose: the board's calls fail with the invalid handle at
// once; a module's reading cannot say it failed (0.0), but its control-voltage query can (-1.0).
TEST_F(UsbBench, AVanishedDeviceShowsInTheReadingsOutcomes) {
    using Outcome = zor::ChannelReader::Outcome;
    zor::DetectChannels(state, modules, boards);
    ASSERT_EQ(cycle.Start("0.1"), zor::StartResult::Started);
    TickAfterTimer();
    EXPECT_EQ(reader.TakeOutcome(0), Outcome::Answered);
    EXPECT_EQ(reader.TakeOutcome(5), Outcome::Answered);
    EXPECT_EQ(reader.TakeOutcome(5), Outcome::NotRead) << "taken once";

    // Module 0 is channel 0 and board 1 is channel 5, so channels 1 and 4 must go on answering.
    bench.UnplugModule(0);
    bench.UnplugBoard(1);
    TickAfterTimer();
    EXPECT_EQ(reader.TakeOutcome(0), Outcome::ZeroReading);
    EXPECT_EQ(zor.GetZorVolt(0), -1.0);
    EXPECT_EQ(reader.TakeOutcome(1), Outcome::Answered) << "the other module is still there";
    EXPECT_EQ(reader.TakeOutcome(5), Outcome::Gone);
    EXPECT_EQ(reader.TakeOutcome(4), Outcome::Answered);
    cycle.Stop();
    // The whole process shares the bench, so the devices go back in for later tests. The checks
    // since the unplugging are all EXPECTs; a failing ASSERT there would skip this.
    bench.ReplugModule(0);
    bench.ReplugBoard(1);
}

TEST_F(UsbBench, DiagnosticNamesTheBenchDevicesWithTheirClasses) {
    libusb_context* context = nullptr;
    ASSERT_EQ(libusb_init(&context), 0);
    std::ostringstream out;
    // The map comes from the variables that PlugFixedBench set, hence the "in environment"
    // expected below.
    const int unusable = tools::WriteUsbReport(out, context, platform::usb::LoadDeviceMap());
    libusb_exit(context);
    const std::string report = out.str();

    EXPECT_EQ(unusable, 0) << report;
    // Each text spans a line break, which ties the verdict to its own device. The unlisted device
    // is reported but does not count as unusable.
    for (const char* expected : {"interface 0: module 0 (listed as 1209:0d01 in environment)\n    ready",
                                 "interface 0: module 1 (listed as 1209:0d01 in environment)\n    ready",
                                 "interface 0: board 0 (listed as 1209:0d02 in environment)\n    ready",
                                 "interface 0: board 1 (listed as 1209:0d02 in environment)\n    ready",
                                 "1209:0c01  USB 2.00\n  not used: not listed in the device map"}) {
        EXPECT_NE(report.find(expected), std::string::npos) << expected << "\n---\n" << report;
    }
}

}  // namespace
}  // namespace kel::test::usb
