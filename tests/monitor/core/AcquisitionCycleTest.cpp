#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <utility>
#include <vector>
#include <memory>
#include <string>

#include "AcquisitionCycle.h"
#include "FakeDevices.h"

namespace zor {
namespace {

using test::Call;
using test::CallLog;

// What the cycle hands to the journal, as it arrives.
struct RecordingRunLog : RunLog {
    std::vector<RunSettings> begun;
    std::vector<std::pair<int, double>> points;  // index, time
    std::vector<std::vector<double>> values;
    std::vector<RunEnd> ended;
    std::deque<JournalNotice> notices;

    void BeginRun(const RunSettings& settings) override { begun.push_back(settings); }
    void AddPoint(int index, double time, const double (&v)[kJournalChannels]) override {
        points.emplace_back(index, time);
        values.emplace_back(std::begin(v), std::end(v));
    }
    void EndRun(RunEnd end) override { ended.push_back(end); }
    JournalNotice TakeNotice() override {
        if (notices.empty()) return JournalNotice::None;
        const JournalNotice notice = notices.front();
        notices.pop_front();
        return notice;
    }
};

class AcquisitionCycleTest : public testing::Test, protected test::FakeRig {
protected:
    // The tests move the clock themselves, so a slow machine never makes a tick late.
    test::FakeClock clock;
    AcquisitionCycle cycle{state, *doc, reader, clock.Reader()};

    void SetUp() override { ASSERT_TRUE(doc->IsAllocated()); }

    void Present(std::initializer_list<int> channels) {
        for (int ch : channels) state.m_bPresent[ch] = 1;
        state.m_bDetected = 1;
    }
    void Start(const char* interval) { ASSERT_EQ(cycle.Start(interval), StartResult::Started); }
    // Runs ticks as the form's timer would while it re-arms; returns the last result.
    const TickResult& Ticks(int count) {
        for (int i = 1; i < count; ++i) EXPECT_TRUE(cycle.Tick("uA").rearmTimer);
        return cycle.Tick("uA");
    }
    void Queue(int module, int from, int to) {
        for (int value = from; value <= to; ++value) modules.queued[module].push_back(value);
    }
};

TEST_F(AcquisitionCycleTest, AveragesOverTheNominalTicksAndStoresOnePointPerInterval) {
    Present({0});
    Queue(0, 1, 40);
    Start("2.0");

    EXPECT_FALSE(Ticks(19).hasLabel[0]);
    EXPECT_EQ(doc->m_nCount, 0);
    const TickResult& first = Ticks(1);
    EXPECT_EQ(doc->m_nCount, 1);
    EXPECT_EQ(doc->m_dValue[0][0], 10.5);  // (1 + ... + 20) / 20
    EXPECT_EQ(doc->m_dTime[0][0], 0.0);
    EXPECT_TRUE(first.rearmTimer);
    EXPECT_TRUE(first.hasLabel[0]);
    EXPECT_EQ(first.label[0], "10.50 uA");
    EXPECT_FALSE(first.redrawGraph);  // a single point is not drawn

    const TickResult& second = Ticks(20);
    EXPECT_EQ(doc->m_nCount, 2);
    EXPECT_EQ(doc->m_dValue[0][1], 30.5);  // accumulators start afresh each interval
    EXPECT_EQ(doc->m_dTime[0][1], 2.0);
    EXPECT_TRUE(second.redrawGraph);
    EXPECT_EQ(state.m_dElapsed, 4.0);
}

TEST_F(AcquisitionCycleTest, ChannelsOfOnePointShareTheTimeStampAndAbsentChannelsAreUntouched) {
    Present({0, 5});
    modules.reading[0] = 0.5;
    boards.Fill(1, 10, 2500.0);
    doc->m_dValue[1][0] = -7.0;  // an absent channel's slot keeps what it held
    Start("0.15");  // one tick per point, time stamps still 0.15 apart

    for (int point = 0; point < 3; ++point) {
        const TickResult& result = Ticks(1);
        EXPECT_EQ(doc->m_dTime[0][point], doc->m_dTime[5][point]);
        EXPECT_DOUBLE_EQ(doc->m_dTime[0][point], 0.15 * point);
        for (int ch = 0; ch < kChannelCount; ++ch) EXPECT_EQ(result.hasLabel[ch], ch == 0 || ch == 5) << ch;
        EXPECT_EQ(result.label[5], "2.500 uA");
    }
    EXPECT_EQ(doc->m_nCount, 3);
    EXPECT_EQ(doc->m_dValue[0][2], 0.5);
    EXPECT_EQ(doc->m_dValue[5][2], 2.5);
    EXPECT_EQ(doc->m_dValue[1][0], -7.0);
}

TEST_F(AcquisitionCycleTest, ModuleAveragesAboveTheLimitAreStoredAsTheLimitBoardOnesAsRead) {
    Present({0, 4});
    modules.reading[0] = 75.3;
    boards.Fill(0, 3, 75300.0);
    Start("0.1");

    const TickResult& result = Ticks(1);
    EXPECT_EQ(doc->m_dValue[0][0], 50.0);
    EXPECT_EQ(result.label[0], "50.00 uA");
    EXPECT_DOUBLE_EQ(doc->m_dValue[4][0], 75.3);
    EXPECT_EQ(result.label[4], "75.30 uA");
}

TEST_F(AcquisitionCycleTest, FullRecordKeepsItsPointsShowsEachIntervalAndSaysSoOncePerRun) {
    constexpr int kLast = CTestZorDoc::kMaxPoints - 1;
    Present({0});
    doc->m_nCount = CTestZorDoc::kMaxPoints;
    doc->m_dValue[0][kLast] = 9.0;
    doc->m_dTime[0][kLast] = 99.0;
    state.m_dElapsed = 100.0;
    modules.queued[0] = {1.0, 1.0, 3.0, 3.0, 5.0, 5.0};
    Start("0.2");

    const TickResult& first = Ticks(2);
    EXPECT_TRUE(first.recordFull);
    EXPECT_EQ(first.label[0], "1.000 uA");
    const TickResult& second = Ticks(2);
    EXPECT_FALSE(second.recordFull);
    EXPECT_EQ(second.label[0], "3.000 uA");  // not 4.000: the accumulator was reset
    EXPECT_TRUE(second.rearmTimer);

    EXPECT_EQ(doc->m_nCount, CTestZorDoc::kMaxPoints);
    EXPECT_EQ(doc->m_dValue[0][kLast], 9.0);
    EXPECT_EQ(doc->m_dTime[0][kLast], 99.0);
    EXPECT_EQ(state.m_dElapsed, 100.0);

    cycle.Stop();
    Start("0.2");
    EXPECT_TRUE(Ticks(2).recordFull);
}

TEST_F(AcquisitionCycleTest, IntervalsOutsideTheNamedRangeAreRefusedAndNothingStarts) {
    Present({4});
    doc->m_dInterval = 3.0;
    for (const char* text : {"", "0", "0.09", "0.099999", "-1", "-0.5", "abc", "nan", "inf", "1e300", "1e8", "1e3",
                             "1000", "999.01"}) {
        EXPECT_EQ(cycle.Start(text), StartResult::IntervalRefused) << '"' << text << '"';
    }
    EXPECT_EQ(state.m_bRunning, 0);
    EXPECT_EQ(doc->m_dInterval, 3.0);
    EXPECT_TRUE(boards.log.empty());

    const struct {
        const char* text;
        int ticks;
    } accepted[] = {{"0.1", 1}, {"0.15", 1}, {" 2.0 s", 20}, {"999", 9990}};
    for (const auto& c : accepted) {
        EXPECT_EQ(cycle.Start(c.text), StartResult::Started) << c.text;
        EXPECT_EQ(state.m_nTickCountdown, c.ticks) << c.text;
        EXPECT_EQ(state.m_bRunning, 1);
        cycle.Stop();
    }
}

TEST_F(AcquisitionCycleTest, StartArmsEachBoardPortUntilItsFirstFailure) {
    boards.Fail("ClearQueue", 1);
    boards.Fail("ClearTimeStamp", 3);
    Start("1");
    const CallLog expected = {
        Call("ClearTimeStamp", 0), Call("ClearQueue", 0), Call("SetLed", 0, 1, 1),
        Call("ClearTimeStamp", 1), Call("ClearQueue", 1),
        Call("ClearTimeStamp", 2), Call("ClearQueue", 2), Call("SetLed", 2, 1, 1),
        Call("ClearTimeStamp", 3),
    };
    EXPECT_EQ(boards.log, expected);
}

TEST_F(AcquisitionCycleTest, AfterStopTheArmedTickReadsOnceStoresNothingAndTheNextRunContinues) {
    Present({0});
    modules.reading[0] = 2.0;
    Start("0.5");
    Ticks(10);
    ASSERT_EQ(doc->m_nCount, 2);
    Ticks(3);
    boards.log.clear();

    cycle.Stop();
    EXPECT_EQ(boards.log, (CallLog{Call("SetLed", 0, 1, 0), Call("SetLed", 1, 1, 0), Call("SetLed", 2, 1, 0),
                                   Call("SetLed", 3, 1, 0)}));
    EXPECT_EQ(state.m_dAccum[0], 0.0);
    modules.queued[0] = {4.0};
    const TickResult& last = cycle.Tick("uA");
    EXPECT_FALSE(last.rearmTimer);
    EXPECT_FALSE(last.hasLabel[0]);
    EXPECT_TRUE(modules.queued[0].empty());
    EXPECT_EQ(state.m_dAccum[0], 4.0);
    EXPECT_EQ(doc->m_nCount, 2);

    Start("0.5");
    EXPECT_EQ(state.m_dAccum[0], 0.0);
    Ticks(5);
    EXPECT_EQ(doc->m_nCount, 3);
    EXPECT_EQ(doc->m_dTime[0][2], 1.0);
    EXPECT_EQ(doc->m_dValue[0][2], 2.0);
}

struct QueueCase {
    const char* what;
    unsigned count;
    const char* failing;  // an operation that fails, or nullptr
    unsigned recordsRead;
    double reading;
    double factorAfter;
};

TEST_F(AcquisitionCycleTest, BoardQueueReadsTheLowNineBitsAndTreatsFailuresAsEmpty) {
    const QueueCase cases[] = {
        {"three records", 3, nullptr, 3, 2.0, 1000.0},
        {"count 600", 600, nullptr, 88, 2.0, 1000.0},
        {"count 511", 511, nullptr, 511, 2.0, 1000.0},
        {"count 512", 512, nullptr, 0, 0.0, 7.0},
        {"empty", 0, nullptr, 0, 0.0, 7.0},
        {"count fails", 3, "GetQueueCount", 0, 0.0, 7.0},
        {"read fails", 3, "ReadQueue2", 3, 0.0, 7.0},
    };
    for (const QueueCase& c : cases) {
        test::FakeBoards fresh;
        fresh.Fill(2, c.count, 2000.0, 0x60);
        if (c.failing) fresh.Fail(c.failing, 2);
        ChannelReader board(modules, fresh, display.Refs());
        display.factor[2] = 7.0;
        display.flagA[2] = display.flagB[2] = true;

        EXPECT_EQ(board.ReadChannel(6), c.reading) << c.what;
        EXPECT_EQ(fresh.lastReadCount[2], c.recordsRead) << c.what;
        EXPECT_EQ(display.factor[2], c.factorAfter) << c.what;
        EXPECT_EQ(display.flagA[2], c.reading != 0.0) << c.what;
        EXPECT_EQ(display.flagB[2], c.reading != 0.0) << c.what;
    }
}

TEST_F(AcquisitionCycleTest, BoardReadingIsTheMeanAndFlagsComeFromTheRecordsOfThatRead) {
    Kel_QueueData2 records[3] = {};
    records[0].Value = 1000.0;
    records[1].Value = 2000.0;
    records[1].Flags = 0x20;
    records[2].Value = 6000.0;
    boards.queueCount[1] = 3;
    boards.queue[1].assign(records, records + 3);
    EXPECT_DOUBLE_EQ(reader.ReadBoardQueue(1), 3.0);
    EXPECT_TRUE(display.flagA[1]);
    EXPECT_FALSE(display.flagB[1]);

    boards.Fill(1, 2, 500.0, 0x40 | 0x01);
    EXPECT_DOUBLE_EQ(reader.ReadBoardQueue(1), 0.5);
    EXPECT_FALSE(display.flagA[1]);
    EXPECT_TRUE(display.flagB[1]);
}

// A tick held up 1 s reads every record queued meanwhile, and the ticks that follow it at once find the
// queue empty. Seen: a steady 2 uA board stored 0.4 uA for the interval of a 1 s stall.
TEST_F(AcquisitionCycleTest, AStalledTickAndTheTicksCatchingUpStoreTheMeanOfTheRecordsTheyRead) {
    using namespace std::chrono_literals;
    Present({0, 5});
    Queue(0, 1, 20);
    boards.Fill(1, 10, 2000.0);  // ten records of 2 uA each step
    Start("1.0");
    // The form's loop: the timer fires when the wait is over; work is the tick's cost.
    const auto tick = [&](std::chrono::milliseconds work) {
        clock.now += work;
        const TickResult& result = cycle.Tick("uA");
        clock.now += result.wait;
        return result.fellBehind;
    };
    clock.now += 100ms;
    tick(0ms);
    boards.Fill(1, 110, 2000.0);  // what a step and the 1 s stall queued
    EXPECT_TRUE(tick(1s));
    boards.queueCount[1] = 0;  // steps 3 to 12 are due at once
    for (int k = 3; k <= 10; ++k) tick(0ms);
    ASSERT_EQ(doc->m_nCount, 1);
    EXPECT_DOUBLE_EQ(doc->m_dValue[5][0], 2.0);
    EXPECT_DOUBLE_EQ(doc->m_dValue[0][0], 5.5);  // modules are read afresh at every tick

    tick(0ms);
    tick(0ms);  // the last step that was due at once; the next waits its whole step
    for (int k = 13; k <= 20; ++k) {
        boards.Fill(1, k == 15 ? 0 : 10, 3000.0);  // an empty queue on time adds no record either
        tick(0ms);
    }
    ASSERT_EQ(doc->m_nCount, 2);
    EXPECT_DOUBLE_EQ(doc->m_dValue[5][1], 3.0);
}

// What one tick finds at a board port: records of one value, or a failing exchange.
struct PortTick {
    unsigned records;
    double nanoamps;
    const char* failing = nullptr;
};

struct BoardIntervalCase {
    const char* what;
    std::vector<PortTick> first, second;  // five ticks each
    double firstValue, secondValue;       // microamperes
};

// A board's clock drifts against the PC's, so a tick finds no record or two; the interval stores the mean
// of what the port delivered. Seen: points of 0.0 and 43.2 uA for a 54 uA board.
TEST_F(AcquisitionCycleTest, BoardIntervalIsTheMeanOfItsRecordsHeldWhenEmptyAndZeroWhenItFailed) {
    const std::vector<PortTick> steady(5, PortTick{1, 2500.0});
    const BoardIntervalCase cases[] = {
        {"a slow clock: one tick finds none",
         {{1, 1000.0}, {0, 0.0}, {1, 3000.0}, {1, 2000.0}, {1, 2000.0}},
         {{1, 2000.0}, {1, 2000.0}, {1, 2000.0}, {1, 2000.0}, {0, 0.0}}, 2.0, 2.0},
        {"a fast clock: one tick finds two",
         {{1, 1000.0}, {2, 4000.0}, {1, 1000.0}, {1, 1000.0}, {1, 1000.0}},
         {{2, 500.0}, {1, 500.0}, {1, 500.0}, {1, 500.0}, {1, 500.0}}, 2.0, 0.5},
        {"no record for a whole interval holds the last mean", steady, std::vector<PortTick>(5, {0, 0.0}), 2.5,
         2.5},
        {"every exchange failed stores 0.0", steady, std::vector<PortTick>(5, {1, 2000.0, "GetQueueCount"}), 2.5,
         0.0},
        {"one failed tick of five lowers the mean by its share", steady,
         {{1, 2000.0, "ReadQueue2"}, {1, 2000.0}, {1, 2000.0}, {1, 2000.0}, {1, 2000.0}}, 2.5, 1.6},
        {"failures and no record lower the held mean by their share", steady,
         {{0, 0.0, "GetQueueCount"}, {0, 0.0, "GetQueueCount"}, {0, 0.0}, {0, 0.0}, {0, 0.0}}, 2.5, 1.5},
    };
    for (const BoardIntervalCase& c : cases) {
        SCOPED_TRACE(c.what);
        test::FakeRig rig;
        test::FakeClock fakeClock;
        AcquisitionCycle run{rig.state, *rig.doc, rig.reader, fakeClock.Reader()};
        rig.state.m_bPresent[5] = 1;
        ASSERT_EQ(run.Start("0.5"), StartResult::Started);
        for (const std::vector<PortTick>* interval : {&c.first, &c.second}) {
            for (const PortTick& tick : *interval) {
                rig.boards.failing.clear();
                rig.boards.Fill(1, tick.records, tick.nanoamps);
                if (tick.failing != nullptr) rig.boards.Fail(tick.failing, 1);
                run.Tick("uA");
            }
        }
        ASSERT_EQ(rig.doc->m_nCount, 2);
        EXPECT_DOUBLE_EQ(rig.doc->m_dValue[5][0], c.firstValue);
        EXPECT_DOUBLE_EQ(rig.doc->m_dValue[5][1], c.secondValue);
    }
}

// With exactly one record per tick the mean of the records is the mean of the ticks' readings, and must
// give the same bits: sum of (value / 1) / 1000 in tick order, divided by the ticks.
TEST_F(AcquisitionCycleTest, OneRecordPerTickStoresTheMeanOfTheTicksReadingsBitForBit) {
    Present({4});
    Start("1.0");
    bool differsFromTheMeanInNanoamps = false;
    for (int point = 0; point < 4; ++point) {
        double accumulated = 0.0;
        double nanoamps = 0.0;
        for (int tick = 0; tick < 10; ++tick) {
            const double value = 12345.6789 / (3 + point * 10 + tick) + 0.1 * tick;
            boards.Fill(0, 1, value);
            cycle.Tick("uA");
            accumulated += (value / 1) / 1000;
            nanoamps += value;
        }
        ASSERT_EQ(doc->m_nCount, point + 1);
        EXPECT_EQ(doc->m_dValue[4][point], accumulated / 10) << point;
        differsFromTheMeanInNanoamps = differsFromTheMeanInNanoamps || nanoamps / 10 / 1000 != accumulated / 10;
    }
    EXPECT_TRUE(differsFromTheMeanInNanoamps) << "the values do not tell the two orders of summation apart";
}

// A board whose clock runs slow may leave a single-tick first interval without a record; nothing earlier
// in the run can be held, so the first point waits for the port's first record, one interval at most.
struct FirstPointCase {
    const char* what;
    const char* interval;
    std::vector<PortTick> ticks;
    std::vector<int> countAfterTick;
    double firstValue, secondValue;
};

TEST_F(AcquisitionCycleTest, TheRunsFirstPointWaitsAnIntervalAtMostForABoardsFirstRecord) {
    const FirstPointCase cases[] = {
        {"the first record comes at the second tick", "0.1", {{0, 0.0}, {1, 2000.0}}, {0, 2}, 2.0, 2.0},
        {"the port never delivers a record", "0.1", {{0, 0.0}, {0, 0.0}}, {0, 2}, 0.0, 0.0},
        {"the first interval failed: nothing to wait for", "0.1", {{1, 2000.0, "GetQueueCount"}, {1, 2000.0}},
         {1, 2}, 0.0, 2.0},
        {"the records so far, when they come within the next interval", "0.3",
         {{0, 0.0}, {0, 0.0}, {0, 0.0}, {0, 0.0}, {1, 2000.0}, {1, 4000.0}}, {0, 0, 0, 0, 1, 2}, 2.0, 3.0},
    };
    for (const FirstPointCase& c : cases) {
        SCOPED_TRACE(c.what);
        test::FakeRig rig;
        test::FakeClock fakeClock;
        RecordingRunLog log;
        AcquisitionCycle run{rig.state, *rig.doc, rig.reader, fakeClock.Reader()};
        run.SetRunLog(&log);
        rig.state.m_bPresent[0] = rig.state.m_bPresent[5] = 1;
        for (double reading = 1.0; reading <= 6.0; ++reading) rig.modules.queued[0].push_back(reading);
        ASSERT_EQ(run.Start(c.interval), StartResult::Started);
        for (std::size_t k = 0; k < c.ticks.size(); ++k) {
            rig.boards.failing.clear();
            rig.boards.Fill(1, c.ticks[k].records, c.ticks[k].nanoamps);
            if (c.ticks[k].failing != nullptr) rig.boards.Fail(c.ticks[k].failing, 1);
            const int before = rig.doc->m_nCount;
            const TickResult& result = run.Tick("uA");
            EXPECT_EQ(rig.doc->m_nCount, c.countAfterTick[k]) << "tick " << k + 1;
            EXPECT_EQ(result.hasLabel[5], rig.doc->m_nCount != before) << "tick " << k + 1;
        }
        EXPECT_DOUBLE_EQ(rig.doc->m_dValue[5][0], c.firstValue);
        EXPECT_DOUBLE_EQ(rig.doc->m_dValue[5][1], c.secondValue);
        // Each point keeps its own interval's module readings and time stamp, and reaches the journal in order.
        const double ticks = static_cast<double>(c.ticks.size()) / 2;
        EXPECT_DOUBLE_EQ(rig.doc->m_dValue[0][0], (ticks + 1) / 2);
        EXPECT_DOUBLE_EQ(rig.doc->m_dValue[0][1], (3 * ticks + 1) / 2);
        EXPECT_EQ(rig.doc->m_dTime[5][0], 0.0);
        EXPECT_EQ(rig.doc->m_dTime[5][1], rig.doc->m_dInterval);
        ASSERT_EQ(log.points.size(), 2u);
        EXPECT_EQ(log.points[0].first, 0);
        EXPECT_EQ(log.points[1].first, 1);
    }
}

TEST_F(AcquisitionCycleTest, StopDropsAFirstPointThatStillWaits) {
    Present({5});
    Start("0.1");
    cycle.Tick("uA");
    cycle.Stop();
    boards.Fill(1, 1, 2000.0);
    cycle.Tick("uA");  // the armed tick
    EXPECT_EQ(doc->m_nCount, 0);

    Start("0.1");
    cycle.Tick("uA");
    ASSERT_EQ(doc->m_nCount, 1);
    EXPECT_EQ(doc->m_dTime[5][0], 0.0);
    EXPECT_DOUBLE_EQ(doc->m_dValue[5][0], 2.0);
}

// zor-cli --points 1 over a slow board stored 2 points: the waiting first point and the interval that ended
// with the board's first record come in one tick.
TEST_F(AcquisitionCycleTest, APointLimitHoldsWhenOneTickStoresTwoPoints) {
    RecordingRunLog log;
    cycle.SetRunLog(&log);
    cycle.SetPointLimit(1);
    Present({5});
    Start("0.1");
    cycle.Tick("uA");
    boards.Fill(1, 1, 2000.0);
    cycle.Tick("uA");
    EXPECT_EQ(doc->m_nCount, 1);
    EXPECT_DOUBLE_EQ(doc->m_dValue[5][0], 2.0);
    EXPECT_EQ(log.points.size(), 1u) << "the journal keeps what the record keeps";
}

TEST_F(AcquisitionCycleTest, ANewRunNeverRepeatsTheLastRunsBoardReading) {
    using namespace std::chrono_literals;
    Present({5});
    boards.Fill(1, 110, 2000.0);
    Start("0.1");
    clock.now += 100ms + 1s;  // held up: the next step is already due when Stop comes
    EXPECT_TRUE(cycle.Tick("uA").fellBehind);
    cycle.Stop();
    boards.queueCount[1] = 0;
    EXPECT_FALSE(cycle.Tick("uA").rearmTimer);  // the armed tick

    Start("0.1");
    clock.now += 100ms;
    cycle.Tick("uA");
    cycle.Tick("uA");  // the first point waits a tick for a record that never comes
    ASSERT_EQ(doc->m_nCount, 3);
    EXPECT_EQ(doc->m_dValue[5][1], 0.0);
    EXPECT_EQ(doc->m_dValue[5][2], 0.0);
}

TEST_F(AcquisitionCycleTest, JournalGetsEachRunWithItsDevicesEveryStoredPointAndTheStop) {
    RecordingRunLog log;
    cycle.SetRunLog(&log);
    Present({1, 6});
    modules.serial[1] = "M-SERIAL-1";
    boards.serial[2] = "KB-SERIAL-2";
    modules.reading[1] = 75.0;  // stored limited to 50.0
    boards.Fill(2, 1, 2500.0);
    doc->m_dValue[0][0] = 7.0;  // an absent channel's slot goes to the journal as the record holds it
    doc->m_dControlVolt[1] = 0.8;
    modules.volt[1] = 0.72;  // what the module itself has: the journal says what it measured with
    doc->m_dUpper = 60.0;
    state.m_dElapsed = 3.0;
    doc->m_nCount = 0;
    Start("0.2");

    ASSERT_EQ(log.begun.size(), 1u);
    const RunSettings& run = log.begun[0];
    EXPECT_EQ(run.interval, 0.2);
    EXPECT_EQ(run.upper, 60.0);
    EXPECT_EQ(run.controlVolt[1], 0.72);
    EXPECT_EQ(run.recordVolt[1], 0.8);
    EXPECT_EQ(doc->m_dControlVolt[1], 0.8);  // the form's record keeps its own
    EXPECT_EQ(std::count(modules.log.begin(), modules.log.end(), Call("GetZorVolt", 1)), 1);
    EXPECT_EQ(std::count(modules.log.begin(), modules.log.end(), Call("GetZorVolt", 0)), 0);
    EXPECT_EQ(run.firstIndex, 0);
    EXPECT_EQ(run.startElapsed, 3.0);
    const bool present[kJournalChannels] = {false, true, false, false, false, false, true, false};
    EXPECT_TRUE(std::equal(std::begin(present), std::end(present), std::begin(run.present)));
    EXPECT_EQ(run.serial[1], "M-SERIAL-1");
    EXPECT_EQ(run.serial[6], "KB-SERIAL-2");
    EXPECT_EQ(run.serial[0], "");

    log.notices.push_back(JournalNotice::Behind);
    EXPECT_EQ(Ticks(1).journalNotice, JournalNotice::Behind);
    Ticks(3);
    ASSERT_EQ(log.points.size(), 2u);
    EXPECT_EQ(log.points[0], std::make_pair(0, 3.0));
    EXPECT_EQ(log.points[1], std::make_pair(1, 3.2));
    EXPECT_EQ(log.values[1], (std::vector<double>{0.0, 50.0, 0.0, 0.0, 0.0, 0.0, 2.5, 0.0}));
    EXPECT_EQ(log.values[0][0], 7.0);
    EXPECT_TRUE(log.ended.empty());

    cycle.Stop();
    Ticks(1);  // the tick still armed stores nothing, so journals nothing
    EXPECT_EQ(log.ended, std::vector<RunEnd>{RunEnd::Stopped});
    EXPECT_EQ(log.points.size(), 2u);

    Start("0.2");  // the next run starts where the record stands
    ASSERT_EQ(log.begun.size(), 2u);
    EXPECT_EQ(log.begun[1].firstIndex, 2);
    EXPECT_DOUBLE_EQ(log.begun[1].startElapsed, 3.4);
}

// zor-cli's record says what the modules measured with: the voltages Start reads become the record's,
// journal or not; a module that does not answer (-1.0) leaves the record's voltage as it was.
TEST_F(AcquisitionCycleTest, VoltagesReadAtStartBecomeTheRecordsWhenAsked) {
    cycle.SetRecordReadVoltages(true);
    Present({0, 1, 5});
    modules.volt[0] = 0.65;
    modules.volt[1] = -1.0;
    for (double& volt : doc->m_dControlVolt) volt = 0.5;
    Start("1.0");
    const double expected[kChannelCount] = {0.65, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5};
    EXPECT_TRUE(std::equal(std::begin(expected), std::end(expected), std::begin(doc->m_dControlVolt)));

    RecordingRunLog log;
    cycle.Stop();
    cycle.SetRunLog(&log);
    modules.volt[0] = 0.9;
    Start("1.0");
    ASSERT_EQ(log.begun.size(), 1u);
    EXPECT_EQ(log.begun[0].controlVolt[0], 0.9);
    EXPECT_EQ(log.begun[0].recordVolt[0], 0.9);
    EXPECT_EQ(log.begun[0].controlVolt[1], -1.0);  // the journal says the module did not answer
    EXPECT_EQ(log.begun[0].recordVolt[1], 0.5);
}

// New, Open or a dropped file empty the record while the run goes on: the journal's run ends there and
// a new one starts from the emptied record with the devices Start read, so that restoring it never brings
// back points from before the reset.
TEST_F(AcquisitionCycleTest, RecordEmptiedDuringARunStartsANewJournalRunWithTheSameDevices) {
    RecordingRunLog log;
    cycle.SetRunLog(&log);
    Present({0, 4});
    modules.serial[0] = "M-0";
    boards.serial[0] = "B-0";
    modules.volt[0] = 0.7;
    modules.reading[0] = 1.0;
    boards.Fill(0, 1, 1000.0);
    Start("0.1");
    Ticks(5);
    ASSERT_EQ(log.points.size(), 5u);

    // What the form's re-initialisation does: the opened file's settings, then the count reset.
    doc->m_dInterval = 0.5;
    doc->m_dUpper = 9.0;
    doc->m_dControlVolt[0] = 0.55;
    doc->m_nCount = 0;
    state.m_dElapsed = 0.0;
    const std::size_t readsBefore = modules.log.size() + boards.log.size();
    cycle.RecordEmptied();
    EXPECT_EQ(modules.log.size() + boards.log.size(), readsBefore);  // nothing is asked of the devices
    EXPECT_EQ(log.ended, std::vector<RunEnd>{RunEnd::Cleared});
    ASSERT_EQ(log.begun.size(), 2u);
    const RunSettings& next = log.begun[1];
    EXPECT_EQ(next.firstIndex, 0);
    EXPECT_EQ(next.startElapsed, 0.0);
    EXPECT_EQ(next.interval, 0.5);
    EXPECT_EQ(next.upper, 9.0);
    EXPECT_EQ(next.recordVolt[0], 0.55);
    EXPECT_EQ(next.controlVolt[0], 0.7);
    EXPECT_TRUE(std::equal(std::begin(log.begun[0].present), std::end(log.begun[0].present), std::begin(next.present)));
    EXPECT_EQ(next.serial[0], "M-0");
    EXPECT_EQ(next.serial[4], "B-0");

    Ticks(5);
    ASSERT_GE(log.points.size(), 6u);
    EXPECT_EQ(log.points[5].first, 0);  // the new run's first point is the record's first

    // Idle, a reset is no run's business.
    cycle.Stop();
    cycle.RecordEmptied();
    EXPECT_EQ(log.begun.size(), 2u);
}

TEST(TicksPerInterval, TruncatesTowardZeroAndRefusesWhatCannotBeCounted) {
    EXPECT_EQ(TicksPerInterval(2.0), 20);
    EXPECT_EQ(TicksPerInterval(0.15), 1);
    EXPECT_EQ(TicksPerInterval(0.1), 1);
    EXPECT_EQ(TicksPerInterval(0.0999), 0);
    EXPECT_EQ(TicksPerInterval(-3.0), 0);
    EXPECT_EQ(TicksPerInterval(1e10), 0);
}

}  // namespace
}  // namespace zor
