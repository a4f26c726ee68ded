// The run's schedule on a clock the test moves: waits that take each tick's work out of the step, an
// overran step followed at once, and falling behind said once per run. Then the cycle itself, with a tick
// that costs 15 ms, keeping to the clock over a long run (seen: 6-10 % slow, since each tick waited a
// whole step after its work).
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "AcquisitionCycle.h"
#include "FakeDevices.h"
#include "TickSchedule.h"

namespace zor {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

using test::FakeClock;

struct Case {
    const char* name;
    std::vector<Clock::duration> work;  // each tick's cost, in order
    std::vector<std::chrono::milliseconds> waits;
    std::vector<bool> behind;
};

TEST(TickScheduleTest, EachWaitIsWhatIsLeftOfTheRunsCurrentStep) {
    const Case cases[] = {
        {"work shorter than a step", {15ms, 15ms, 15ms}, {85ms, 85ms, 85ms}, {false, false, false}},
        {"rounded up to whole ms", {10400us, 0ms}, {90ms, 100ms}, {false, false}},
        {"an overrun is followed at once", {150ms, 15ms, 15ms}, {0ms, 35ms, 85ms}, {false, false, false}},
        {"exactly at the next step", {100ms, 0ms}, {0ms, 100ms}, {false, false}},
        {"a whole step behind", {200ms, 0ms, 0ms}, {0ms, 0ms, 100ms}, {true, false, false}},
        {"catching up one at a time", {250ms, 15ms, 15ms}, {0ms, 0ms, 20ms}, {true, false, false}},
        {"never keeping up is said once", {1s, 1s, 1s}, {0ms, 0ms, 0ms}, {true, false, false}},
    };
    for (const Case& c : cases) {
        FakeClock clock;
        TickSchedule schedule(100ms, clock.Reader());
        clock.now += schedule.Start();
        for (std::size_t k = 0; k < c.work.size(); ++k) {
            clock.now += c.work[k];
            const TickSchedule::Wait next = schedule.Next();
            EXPECT_EQ(next.wait, c.waits[k]) << c.name << ", tick " << k + 1;
            EXPECT_EQ(next.fellBehind, c.behind[k]) << c.name << ", tick " << k + 1;
            clock.now += next.wait;
        }
    }
}

TEST(TickScheduleTest, EachRunHasItsOwnScheduleAndItsOwnNotice) {
    FakeClock clock;
    TickSchedule schedule(100ms, clock.Reader());
    for (int run = 0; run < 2; ++run) {
        EXPECT_EQ(schedule.Start(), 100ms);
        clock.now += 100ms + 500ms;
        EXPECT_TRUE(schedule.Next().fellBehind) << "run " << run;
        EXPECT_FALSE(schedule.Next().fellBehind) << "run " << run;
        EXPECT_EQ(schedule.Ticks(), 2);
        clock.now += 3s;  // the operator waits before the next Start
    }
}

// The form's loop, on the fake clock: the timer fires when its wait is over, the tick's work takes 15 ms.
TEST(TickScheduleTest, ACycleWhoseTicksCost15MsStillStoresOnePointPerIntervalOfRealTime) {
    test::FakeRig rig;
    FakeClock clock;
    AcquisitionCycle cycle(rig.state, *rig.doc, rig.reader, clock.Reader());
    rig.state.m_bPresent[0] = 1;
    rig.state.m_bDetected = 1;
    const Clock::time_point start = clock.now;
    ASSERT_EQ(cycle.Start("0.1"), StartResult::Started);
    clock.now += std::chrono::milliseconds(kTickMilliseconds);
    bool behind = false;
    while (clock.now - start <= 600s) {
        clock.now += 15ms;
        const TickResult& result = cycle.Tick("uA");
        ASSERT_TRUE(result.rearmTimer);
        behind = behind || result.fellBehind;
        clock.now += result.wait;
    }
    EXPECT_EQ(rig.doc->m_nCount, 6000);
    EXPECT_EQ(clock.now - start, 600s + 100ms);  // the next tick is due at step 6001
    EXPECT_NEAR(rig.doc->m_dTime[0][5999], 599.9, 1e-6);  // time stamps stay interval × index
    EXPECT_FALSE(behind);
}

}  // namespace
}  // namespace zor
