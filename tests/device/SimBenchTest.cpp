// The simulated bench behind the library: devices that answer as devices do, a board queue that fills
// with (injected) time, and the fault switches.
#include "FakePlatform.h"
#include "ScopedEnvironment.h"
#include "sim/SimPlatform.h"

#include "DeviceTables.h"
#include "Transport.h"

#include <cmath>
#include <KelDeviceCtrl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

namespace kel::sim {
namespace {

using KelDeviceCtrl::CPdaCtrl;
using KelDeviceCtrl::CZorCtrl;

class SimBenchTest : public ::testing::Test {
protected:
    // Builds the bench and puts it in place; the clock is `now_`, moved by the test.
    SimPlatform& Use(const Bench& bench) {
        sim_.emplace(bench, [this] { return now_; });
        scope_.emplace(*sim_);
        return *sim_;
    }
    void TearDown() override { scope_.reset(); }

    double now_ = 100.0;
    std::optional<SimPlatform> sim_;
    std::optional<test::ScopedPlatform> scope_;
    CZorCtrl zor_;
    CPdaCtrl pda_;
};

// The board's millisecond time stamp, at the start of a record's board data.
std::uint32_t StampMs(const Kel_QueueData2& record) {
    std::uint32_t stamp = 0;
    std::memcpy(&stamp, record.Reserved, sizeof stamp);
    return stamp;
}

Bench OneOfEach() {
    Bench bench;
    bench.modules.push_back({});
    bench.boards.push_back({});
    return bench;
}

TEST_F(SimBenchTest, ModuleAnswersEveryCommand) {
    Bench bench;
    ModuleSpec m;
    m.name = "ZOR-M1-LONG-NAME-X";
    m.version = "3.1";
    m.sensor = "R9880U";
    m.serial = "SN77";
    m.reading = "+012.34uA";
    bench.modules.push_back(m);
    Use(bench);
    ASSERT_EQ(zor_.DetectZorDevice(0), 1);
    char text[20];
    ASSERT_EQ(zor_.GetZorName(0, text, 17), 1);
    EXPECT_STREQ(text, "ZOR-M1-LONG-NAM");
    zor_.GetZorVer(0, text, 17);
    EXPECT_STREQ(text, "3.1");
    zor_.GetZorSensor(0, text, 17);
    EXPECT_STREQ(text, "R9880U");
    zor_.GetZorSerial(0, text, 17);
    EXPECT_STREQ(text, "SN77");
    EXPECT_EQ(zor_.GetZorData(0), 12.34);
    EXPECT_EQ(zor_.GetZorLED(0), 0);
    EXPECT_EQ(zor_.SetZorLED(0, 7), 1);
    EXPECT_EQ(zor_.GetZorLED(0), 1);
    EXPECT_EQ(zor_.GetZorVolt(0), 0.8);
    EXPECT_EQ(zor_.SetZorVolt(0, 1.005), 1.004);
    EXPECT_EQ(zor_.GetZorVolt(0), 1.004);
    EXPECT_EQ(zor_.SetZorVolt(0, 1.2), -1.0);
    EXPECT_EQ(sim_->Module(0).ControlMillivolts(), 1004u);
}

TEST_F(SimBenchTest, GeneratedReadingsLookLikeDeviceText) {
    Bench bench;
    for (double current : {7.5, -3.0, 2500.0}) {
        ModuleSpec m;
        m.currentMicroamps = current;
        bench.modules.push_back(m);
    }
    SimPlatform& sim = Use(bench);
    EXPECT_EQ(sim.Module(0).ReadingText(0), "+007.50uA");
    EXPECT_EQ(sim.Module(1).ReadingText(0), "-003.00uA");
    EXPECT_EQ(sim.Module(2).ReadingText(0), "+999.99uA") << "kept within 12 characters";
    for (int i = 0; i < 3; ++i) ASSERT_EQ(zor_.DetectZorDevice(i), 1);
    EXPECT_EQ(zor_.GetZorData(0), 7.5);
    EXPECT_EQ(zor_.GetZorData(1), 3.0) << "the sign at byte 4 never counts";
}

// A simulated module's current follows its control voltage as a photomultiplier's gain does, so a gain
// curve rehearsed on the bench rises; at its starting voltage it reads what the bench says.
TEST_F(SimBenchTest, ModuleCurrentFollowsTheControlVoltageAsAGainCurve) {
    Bench bench;
    ModuleSpec m;
    m.currentMicroamps = 3.01;
    m.controlMillivolts = 750;
    bench.modules.push_back(m);
    m.gainExponent = 5.0;
    m.darkMicroamps = 0.01;
    bench.modules.push_back(m);
    Use(bench);
    ASSERT_EQ(zor_.DetectZorDevice(0), 1);
    ASSERT_EQ(zor_.DetectZorDevice(1), 1);
    EXPECT_EQ(zor_.GetZorData(0), 3.01);
    EXPECT_EQ(zor_.GetZorData(1), 3.01);
    double previous = 0.0;
    for (const double volts : {0.5, 0.6, 0.7, 0.8, 0.9, 1.0}) {
        ASSERT_GT(zor_.SetZorVolt(0, volts), 0.0);
        const double reading = zor_.GetZorData(0);
        EXPECT_GT(reading, previous) << volts;
        previous = reading;
    }
    // 3.01 µA at 0.75 V: the default ten-stage law (exponent 7.5, 1 nA dark) gives 3.01 x (1.0 / 0.75)^7.5 at 1 V,
    // and the readings keep the device's two decimals.
    EXPECT_NEAR(previous, 0.001 + 3.009 * std::pow(1.0 / 0.75, 7.5), 0.006);
    ASSERT_GT(zor_.SetZorVolt(1, 0.5), 0.0);
    EXPECT_NEAR(zor_.GetZorData(1), 0.01 + 3.0 * std::pow(0.5 / 0.75, 5.0), 0.006);
}

// Noise differs from run to run, as real devices' does, unless the bench fixes a seed.
TEST_F(SimBenchTest, NoiseRepeatsOnlyWithTheBenchsSeed) {
    Bench bench;
    ModuleSpec m;
    m.currentMicroamps = 50.0;
    m.noiseMicroamps = 10.0;
    bench.modules.push_back(m);
    const auto readings = [&](const Bench& b) {
        SimPlatform sim(b, [] { return 0.0; });
        std::string text;
        for (int i = 0; i < 20; ++i) text += sim.Module(0).ReadingText(i);
        return text;
    };
    EXPECT_NE(readings(bench), readings(bench));
    bench.seed = 42;
    EXPECT_EQ(readings(bench), readings(bench));
    Bench other = bench;
    other.seed = 43;
    EXPECT_NE(readings(bench), readings(other));
}

TEST_F(SimBenchTest, SilentModuleFailsAtOnceAndIsFlushed) {
    Bench bench;
    bench.modules.push_back({});
    bench.modules.back().silent = true;
    Use(bench);
    ASSERT_EQ(zor_.DetectZorDevice(0), 1);
    EXPECT_EQ(zor_.GetZorData(0), 0.0);
    EXPECT_EQ(zor_.GetZorVolt(0), -1.0);
    char text[20] = "kept";
    EXPECT_EQ(zor_.GetZorName(0, text, 17), 0);
    EXPECT_STREQ(text, "kept");
}

TEST_F(SimBenchTest, EndpointLayoutsDecideDetectionAndOpening) {
    Bench bench;
    for (ModuleEndpoints e : {ModuleEndpoints::None, ModuleEndpoints::Isochronous}) {
        bench.modules.push_back({});
        bench.modules.back().endpoints = e;
    }
    for (BoardEndpoints e : {BoardEndpoints::InOnly, BoardEndpoints::OutOnly, BoardEndpoints::Bulk}) {
        bench.boards.push_back({});
        bench.boards.back().endpoints = e;
    }
    SimPlatform& sim = Use(bench);
    EXPECT_EQ(zor_.DetectZorDevice(0), 1) << "no endpoints: detected, nothing recorded";
    EXPECT_EQ(ModuleAt(0)->BulkInPipe, 0);
    EXPECT_EQ(zor_.GetZorData(0), 0.0);
    EXPECT_EQ(zor_.DetectZorDevice(1), 0) << "isochronous endpoint";
    EXPECT_TRUE(ModuleAt(1)->IsOpen());
    EXPECT_EQ(pda_.OpenUsb(0), Status_DeviceError);
    EXPECT_EQ(pda_.OpenUsb(1), Status_DeviceError);
    EXPECT_EQ(pda_.OpenUsb(2), Status_Success);
    EXPECT_EQ(pda_.OpenUsb(3), Status_DeviceError) << "only three boards";
    zor_.CloseZorDevice(0);
    zor_.CloseZorDevice(1);
    pda_.CloseUsb(2);
    EXPECT_EQ(sim.OpenHandles(), 0u);
}

TEST_F(SimBenchTest, BoardKeepsItsStateAndAnswersEveryQuery) {
    Bench bench = OneOfEach();
    bench.boards[0].firmware = 0x00300204;
    bench.boards[0].range = 2;
    bench.boards[0].fragment = 3;  // every reply arrives in pieces
    SimPlatform& sim = Use(bench);
    ASSERT_EQ(pda_.OpenUsb(0), Status_Success);
    unsigned int firmware = 0;
    EXPECT_EQ(pda_.GetFirmwareVersion(0, &firmware), Status_Success);
    EXPECT_EQ(firmware, 0x00300204u);
    int range = -1;
    EXPECT_EQ(pda_.GetRange(0, PdaRangePort1, &range), Status_Success);
    EXPECT_EQ(range, 2);
    EXPECT_EQ(pda_.SetRange(0, PdaRangePort2, 4), Status_Success);
    EXPECT_EQ(pda_.GetRange(0, PdaRangePort2, &range), Status_Success);
    EXPECT_EQ(range, 4);
    EXPECT_EQ(sim.Board(0).Range(0), 2);
    PdaInputPorts ports = PdaInputPorts1;
    EXPECT_EQ(pda_.GetInputPorts(0, &ports), Status_Success);
    EXPECT_EQ(ports, PdaInputPortsNone);
    EXPECT_EQ(pda_.SetInputPorts(0, PdaInputPorts1), Status_Success);
    EXPECT_EQ(pda_.GetInputPorts(0, &ports), Status_Success);
    EXPECT_EQ(ports, PdaInputPorts1);
    KelLedStatus led = LedOff;
    EXPECT_EQ(pda_.SetLed(0, PdaLed1, LedOn), Status_Success);
    EXPECT_EQ(pda_.GetLed(0, PdaLed1, &led), Status_Success);
    EXPECT_EQ(led, LedOn);
    EXPECT_EQ(sim.Board(0).Led(0), 0u);

    char serial[32];
    char text[] = "KB-NEW-SERIAL";
    EXPECT_EQ(pda_.SetSerial(0, text), Status_Success);
    EXPECT_EQ(pda_.GetSerial(0, serial), Status_Success);
    EXPECT_EQ(std::string(serial, 14), std::string("KB-NEW-SERIAL\0", 14));

    int word = 0;
    for (const auto& [setting, expected] : std::vector<std::pair<int, int>>{{-1, -1}, {1000, 1000}, {12345, 1234}}) {
        EXPECT_EQ(pda_.SetDarkCorrection(0, setting), Status_Success);
        EXPECT_EQ(pda_.GetDarkCorrection(0, &word), Status_Success);
        EXPECT_EQ(word, expected) << "the board reads four characters of text";
        EXPECT_EQ(pda_.GetDIn(0, &word), Status_Success);
        EXPECT_EQ(word, expected);
    }
    EXPECT_EQ(pda_.AcquireDark(0), Status_Success);
    EXPECT_TRUE(sim.Board(0).DarkAcquired());
}

TEST_F(SimBenchTest, BlankSerialIsReported) {
    Bench bench = OneOfEach();
    bench.boards[0].serial.fill(0xFF);
    Use(bench);
    ASSERT_EQ(pda_.OpenUsb(0), Status_Success);
    unsigned char serial[32] = {};
    EXPECT_EQ(pda_.GetSerial(0, reinterpret_cast<char*>(serial)), Status_InvalidData);
    EXPECT_EQ(serial[31], 0xFF) << "the 32 bytes are copied all the same";
}

TEST_F(SimBenchTest, QueueFillsWithElapsedTime) {
    Bench bench = OneOfEach();
    bench.boards[0].recordsPerTick = 3;
    bench.boards[0].currentNanoamps = 2500.0;
    bench.boards[0].flags = 0x60;
    SimPlatform& sim = Use(bench);
    now_ += 5.0;  // what was queued before opening is cleared by the open
    ASSERT_EQ(pda_.OpenUsb(0), Status_Success);
    unsigned int count = 99;
    EXPECT_EQ(pda_.GetQueueCount(0, &count), Status_Success);
    EXPECT_EQ(count, 0u);
    now_ += 0.25;  // two whole ticks
    EXPECT_EQ(pda_.GetQueueCount(0, &count), Status_Success);
    EXPECT_EQ(count, 6u);
    std::vector<Kel_QueueData2> records(7);
    ASSERT_EQ(pda_.ReadQueue2(0, records.data(), 4), Status_Success);
    for (int i = 0; i < 4; ++i) {
        const double value = records[i].Value;  // a packed field: no reference to it may be formed
        EXPECT_EQ(value, 2500.0);
        EXPECT_EQ(records[i].Flags, 0x60);
    }
    EXPECT_EQ(pda_.GetQueueCount(0, &count), Status_Success);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(pda_.ClearQueue(0), Status_Success);
    EXPECT_EQ(sim.Board(0).QueueSize(now_), 0u);
    now_ += 1e6;  // a long pause: the queue stops at its capacity
    EXPECT_EQ(sim.Board(0).QueueSize(now_), SimBoard::kQueueCapacity);
}

// A board samples on its own clock: a slow one queues fewer records than the program's ticks, a fast one
// more, and neither a queue clear nor a time-stamp clear restarts its period.
TEST_F(SimBenchTest, ABoardQueuesOneRecordPerPeriodOfItsOwnClock) {
    Bench bench = OneOfEach();
    bench.boards.push_back(bench.boards[0]);
    bench.boards[0].periodMs = 105.0;
    bench.boards[1].periodMs = 95.0;
    Use(bench);
    const double start = now_;
    ASSERT_EQ(pda_.OpenUsb(0), Status_Success);
    ASSERT_EQ(pda_.OpenUsb(1), Status_Success);
    const struct {
        double seconds;  // since the bench started
        bool clearFirst;  // clear both boards' time stamps and queues at that time, before counting
        unsigned slow, fast;
    } counts[] = {
        {0.09, false, 0, 0}, {0.1, false, 0, 1}, {0.15, false, 1, 1}, {1.0, false, 9, 10}, {2.0, false, 19, 21},
        // Periods end at 2.1 and 2.09 s, as if nothing had been cleared.
        {2.05, true, 0, 0}, {2.093, false, 0, 1}, {2.102, false, 1, 1},
    };
    for (const auto& c : counts) {
        now_ = start + c.seconds;
        unsigned int count[2] = {};
        for (int board = 0; board < 2; ++board) {
            if (c.clearFirst) {
                ASSERT_EQ(pda_.ClearTimeStamp(board), Status_Success);
                ASSERT_EQ(pda_.ClearQueue(board), Status_Success);
            }
            ASSERT_EQ(pda_.GetQueueCount(board, &count[board]), Status_Success);
        }
        EXPECT_EQ(count[0], c.slow) << c.seconds;
        EXPECT_EQ(count[1], c.fast) << c.seconds;
    }
}

// The program reads the queue count's low 9 bits: a queue that held more would be read as a count of
// its excess (4096 as 0), and records beyond 511 would never be read. A full queue takes nothing more,
// so what is read is the oldest: the records of the first tick after the queue was last emptied.
TEST_F(SimBenchTest, AFullQueueHoldsWhatTheNineBitCountCanSayAndLosesTheNewest) {
    Bench bench = OneOfEach();
    bench.boards[0].recordsPerTick = 1000;
    Use(bench);
    ASSERT_EQ(pda_.OpenUsb(0), Status_Success);
    ASSERT_EQ(pda_.ClearTimeStamp(0), Status_Success);
    std::vector<Kel_QueueData2> records(512);
    struct Case {
        double pause;
        std::uint32_t firstTickMs;
    } cases[] = {{0.55, 100}, {10.0, 600}, {1e6, 10600}};
    for (const Case& c : cases) {
        now_ += c.pause;
        unsigned int count = 0;
        ASSERT_EQ(pda_.GetQueueCount(0, &count), Status_Success);
        EXPECT_EQ(count & 0x1FF, 511u) << "after " << c.pause << " s";
        EXPECT_EQ(count, 511u);
        ASSERT_EQ(pda_.ReadQueue2(0, records.data(), 511), Status_Success);
        EXPECT_EQ(StampMs(records[0]), c.firstTickMs) << "after " << c.pause << " s";
        EXPECT_EQ(StampMs(records[510]), c.firstTickMs) << "after " << c.pause << " s";
        ASSERT_EQ(pda_.GetQueueCount(0, &count), Status_Success);
        EXPECT_EQ(count, 0u);
    }
}

// The board counts milliseconds since its time stamp was cleared in 32 bits: it wraps after 49.7 days.
TEST_F(SimBenchTest, TimeStampWrapsAsA32BitCounter) {
    Bench bench = OneOfEach();
    Use(bench);
    ASSERT_EQ(pda_.OpenUsb(0), Status_Success);
    ASSERT_EQ(pda_.ClearTimeStamp(0), Status_Success);
    struct Case {
        std::uint64_t tick;  // of 100 ms since the clear
        std::uint32_t stamp;
    } cases[] = {
        {1, 100u},
        {42949672, 4294967200u},  // the last tick before the wrap
        {42949673, 4u},
        {43200001, 25032804u},    // 50 days and 100 ms
        {864000000, 500654080u},  // 1000 days: 86,400,000,000 ms modulo 2^32
    };
    const double cleared = now_;
    Kel_QueueData2 record{};
    for (const Case& c : cases) {
        now_ = cleared + static_cast<double>(c.tick) * 0.1 - 0.05;  // empty the queue half a tick before
        ASSERT_EQ(pda_.ClearQueue(0), Status_Success);
        now_ += 0.1;
        unsigned int count = 0;
        ASSERT_EQ(pda_.GetQueueCount(0, &count), Status_Success);
        ASSERT_EQ(count, 1u) << "tick " << c.tick;
        ASSERT_EQ(pda_.ReadQueue2(0, &record, 1), Status_Success);
        EXPECT_EQ(StampMs(record), c.stamp) << "tick " << c.tick;
    }
}

TEST_F(SimBenchTest, AskingForMoreRecordsThanQueuedEndsWithTheTimeout) {
    Bench bench = OneOfEach();
    Use(bench);
    ASSERT_EQ(pda_.OpenUsb(0), Status_Success);
    now_ += 0.1;
    std::vector<Kel_QueueData2> records(5);
    EXPECT_EQ(pda_.ReadQueue2(0, records.data(), 5), Status_Timeout);
    EXPECT_EQ(pda_.ReadQueue2(0, records.data(), 0), Status_Success) << "zero records, one empty read";
}

TEST_F(SimBenchTest, SilentBoardTimesOutAtOnce) {
    Bench bench = OneOfEach();
    bench.boards[0].silent = true;
    SimPlatform& sim = Use(bench);
    ASSERT_EQ(pda_.OpenUsb(0), Status_Success);
    unsigned int count = 0;
    EXPECT_EQ(pda_.GetQueueCount(0, &count), Status_Timeout);
    int range = 0;
    EXPECT_EQ(pda_.GetRange(0, PdaRangePort0, &range), Status_Success) << "the frame went out";
    EXPECT_EQ(pda_.SetRange(0, PdaRangePort0, 3), Status_Success);
    EXPECT_EQ(sim.Board(0).Range(0), 3) << "a silent board still takes commands";
}

TEST_F(SimBenchTest, PulledOutDevicesFailEveryCallAtOnceWithTheInvalidHandle) {
    Bench bench = OneOfEach();
    bench.modules[0].unplugSeconds = now_ + 1.0;
    bench.boards[0].unplugSeconds = now_ + 2.0;
    SimPlatform& sim = Use(bench);
    ASSERT_EQ(zor_.DetectZorDevice(0), 1);
    ASSERT_EQ(pda_.OpenUsb(0), Status_Success);
    now_ += 0.5;
    unsigned int count = 0;
    EXPECT_NE(zor_.GetZorVolt(0), -1.0);
    EXPECT_EQ(pda_.GetQueueCount(0, &count), Status_Success);

    now_ += 1.0;
    EXPECT_EQ(zor_.GetZorData(0), 0.0);
    EXPECT_EQ(zor_.GetZorVolt(0), -1.0);
    EXPECT_EQ(pda_.GetQueueCount(0, &count), Status_Success) << "the board is still plugged in";
    now_ += 1.0;
    EXPECT_EQ(pda_.GetQueueCount(0, &count), Status_InvalidHandle);
    KelLedStatus led = LedOff;
    EXPECT_EQ(pda_.SetLed(0, PdaLed0, LedOn), Status_InvalidHandle);
    EXPECT_EQ(pda_.GetLed(0, PdaLed0, &led), Status_InvalidHandle);
    std::string path;
    EXPECT_FALSE(sim.FindDevicePath(platform::DeviceClass::Board, 0, path)) << "no longer on the bus";

    EXPECT_EQ(pda_.CloseUsb(0), Status_Success) << "its handles are still given back";
    EXPECT_EQ(zor_.CloseZorDevice(0), 1);
    EXPECT_EQ(sim.OpenHandles(), 0u);
}

// A hung device answers nothing and holds each read for its whole bound in real time: a module for its
// pipe's 1000 ms time-out, a board for the whole-reply bound (shortened here to keep the test short).
TEST_F(SimBenchTest, HungDevicesHoldEveryReadForItsWholeBound) {
    Bench bench = OneOfEach();
    bench.modules[0].reading = "+012.34uA";
    bench.modules[0].hangSeconds = now_ + 1.0;
    bench.boards[0].hangSeconds = now_ + 1.0;
    Use(bench);
    ASSERT_EQ(zor_.DetectZorDevice(0), 1);
    ASSERT_EQ(pda_.OpenUsb(0), Status_Success);
    unsigned int count = 0;
    EXPECT_EQ(zor_.GetZorData(0), 12.34) << "answers until it hangs";
    EXPECT_EQ(pda_.GetQueueCount(0, &count), Status_Success);

    now_ += 1.0;
    const std::uint32_t boardBound = 300;
    const std::uint32_t keptBound = SetBoardReplyBoundForTesting(boardBound);
    using Clock = std::chrono::steady_clock;
    auto started = Clock::now();
    EXPECT_EQ(zor_.GetZorData(0), 0.0);
    EXPECT_GE(Clock::now() - started, std::chrono::milliseconds(kModuleReadTimeoutMs));
    started = Clock::now();
    EXPECT_EQ(pda_.GetQueueCount(0, &count), Status_Timeout);
    EXPECT_GE(Clock::now() - started, std::chrono::milliseconds(boardBound));
    SetBoardReplyBoundForTesting(keptBound);

    EXPECT_EQ(pda_.CloseUsb(0), Status_Success) << "closing needs no answer";
    EXPECT_EQ(zor_.CloseZorDevice(0), 1);
}

// Calls on different devices from different threads at once: a hung module holds its own caller for its
// whole bound and no one else. Meanwhile another module is read, a board is read, released and opened
// again, and a third module is detected and closed over and over, each on a thread of its own.
TEST(SimConcurrency, AHungModuleHoldsOnlyItsOwnCaller) {
    std::atomic<double> now{100.0};
    Bench bench;
    for (int i = 0; i < 3; ++i) bench.modules.push_back({});
    bench.modules[0].hangSeconds = 100.5;
    bench.modules[1].reading = "+001.50uA";
    bench.boards.push_back({});
    SimPlatform sim(bench, [&now] { return now.load(); });
    const test::ScopedPlatform scope(sim);
    CZorCtrl zor;
    CPdaCtrl pda;
    ASSERT_EQ(zor.DetectZorDevice(0), 1);
    ASSERT_EQ(zor.DetectZorDevice(1), 1);
    ASSERT_EQ(pda.OpenUsb(0), Status_Success);
    now = 101.0;

    std::atomic<bool> hungReturned{false};
    std::thread hung([&] {
        EXPECT_EQ(zor.GetZorData(0), 0.0);
        hungReturned = true;
    });
    std::atomic<bool> reading{true};
    std::thread detecting([&] {
        while (reading) {
            EXPECT_EQ(zor.DetectZorDevice(2), 1);
            EXPECT_EQ(zor.CloseZorDevice(2), 1);
        }
    });
    constexpr int kRounds = 50;
    int answered = 0;
    for (int round = 0; round < kRounds; ++round) {
        if (zor.GetZorData(1) == 1.5) ++answered;
        unsigned int count = 0;
        EXPECT_EQ(pda.GetQueueCount(0, &count), Status_Success);
        EXPECT_EQ(pda.CloseUsb(0), Status_Success);
        EXPECT_EQ(pda.OpenUsb(0), Status_Success);
    }
    const bool otherCallsWaited = hungReturned.load();
    reading = false;
    detecting.join();
    hung.join();
    EXPECT_EQ(answered, kRounds);
    EXPECT_FALSE(otherCallsWaited) << "the other devices' calls waited for the hung module";
    EXPECT_EQ(pda.CloseUsb(0), Status_Success);
    for (int index = 0; index < 2; ++index) EXPECT_EQ(zor.CloseZorDevice(index), 1);
    EXPECT_EQ(sim.OpenHandles(), 0u);
}

TEST(SimBoardFrames, IgnoresWhatADeviceWouldIgnore) {
    SimBoard board(BoardSpec{}, 0, 0, 0.0);
    const std::vector<std::uint8_t> header = {0xAA, 0xAA, 0x55, 0xAA, 0x55, 0x55, 0xAA, 0x55};
    auto send = [&](std::vector<std::uint8_t> bytes) { board.Receive(bytes.data(), static_cast<std::uint32_t>(bytes.size()), 0.0); };
    auto frame = [&](std::vector<std::uint8_t> rest) {
        std::vector<std::uint8_t> all = header;
        all.insert(all.end(), rest.begin(), rest.end());
        return all;
    };
    send({0x12, 0xAA, 0xAA, 0xAA});  // noise, and a header start that does not go on
    send(frame({0x7B, 0, 8, 0, 1, 0, 0, 0, 5, 0, 0, 0}));
    EXPECT_EQ(board.Range(1), 5) << "resynchronised on the next header";
    send(frame({0x7B, 0, 4, 0, 2, 0, 0, 0}));  // wrong length for its code
    send(frame({0x55, 0x01, 2, 0, 9, 9}));     // unknown code
    EXPECT_EQ(board.FramesIgnored(), 2u);
    send(frame({0x7B, 0, 8, 0, 2, 0, 0, 0, 6, 0, 0, 0}));
    EXPECT_EQ(board.Range(2), 6) << "the frames after them still work";
    send(frame({0x7B, 0, 8, 0, 9, 0, 0, 0, 6, 0, 0, 0}));  // a port the board does not have
    send(frame({0x85, 0, 0xFF, 0xFF}));  // a length no serial has: the bytes are swallowed
    std::vector<std::uint8_t> filler(0xFFFF, 0xAA);
    send(filler);
    send(frame({0x7D, 0, 4, 0, 1, 0, 0, 0}));
    EXPECT_EQ(board.InputPorts(), 1);
    std::uint8_t out[4];
    std::uint32_t n = 0;
    EXPECT_FALSE(board.Deliver(out, 4, n)) << "no query, no reply";
}

TEST(SimEnvironment, ARefusedBenchFileGivesNoDevicesAndOneLine) {
    const std::string path = ::testing::TempDir() + "bad_bench.txt";
    std::ofstream(path) << "[module]\nname = ok\n[board]\nbogus = 1\n";
    struct Case {
        std::string file;
        std::string line;
    } cases[] = {
        {path, path + ":4: unknown board key 'bogus'"},
#if !defined(_WIN32)
        {"/dev/zero", "/dev/zero: is not a regular file"},  // would be read without end
#endif
        {::testing::TempDir(), ::testing::TempDir() + ": is a folder, not a bench file"},
    };
    for (const Case& c : cases) {
        ::testing::internal::CaptureStderr();
        const auto platform = [&] {
            test::ScopedEnvironment env;
            env.Set("KEL_SIM_BENCH", c.file);
            return platform::CreateSimPlatform();
        }();
        const std::string said = ::testing::internal::GetCapturedStderr();
        std::string found;
        EXPECT_FALSE(platform->FindDevicePath(platform::DeviceClass::Module, 0, found)) << c.file;
        EXPECT_FALSE(platform->FindDevicePath(platform::DeviceClass::Board, 0, found)) << c.file;
        EXPECT_NE(said.find(c.line), std::string::npos) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    }
}

TEST(SimEnvironment, DefaultBenchHasFourLivelyModulesAndBoards) {
    const Bench bench = DefaultBench();
    ASSERT_EQ(bench.modules.size(), 4u);
    ASSERT_EQ(bench.boards.size(), 4u);
    bool someModuleAbove10 = false;
    for (const ModuleSpec& m : bench.modules) {
        EXPECT_GT(m.swingMicroamps, 0.0);
        someModuleAbove10 |= m.currentMicroamps + m.swingMicroamps > 10.0;
    }
    EXPECT_TRUE(someModuleAbove10);
    EXPECT_LT(bench.boards.front().currentNanoamps, 1000.0);
    EXPECT_GT(bench.boards.back().currentNanoamps, 10000.0);
}

}  // namespace
}  // namespace kel::sim
