// A tick's reads side by side: a module that holds its exchange costs only its own reading, the others are
// read exactly and at once, and the held channel is not asked again until its exchange has returned.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>

#include "DeviceLanes.h"
#include "FakeDevices.h"
#include "TickReader.h"

namespace zor {
namespace {

using Outcome = ChannelReader::Outcome;

// Module 1 holds every reading until the test lets it go.
class HangingModules final : public test::FakeModules {
public:
    static constexpr int kHanging = 1;
    std::atomic<bool> hanging{true};
    std::atomic<int> asked{0};
    std::shared_future<void> letGo;

    double GetZorData(int i) override {
        if (i != kHanging) return FakeModules::GetZorData(i);
        ++asked;
        if (hanging) letGo.wait();
        return reading[i];
    }
};

struct HangingBench {
    HangingModules modules;
    test::FakeBoards boards;
    test::FakeBoardDisplay display;
    ChannelReader reader{modules, boards, display.Refs()};
    Presence presence;
    std::promise<void> letGo;

    HangingBench() {
        modules.letGo = letGo.get_future().share();
        modules.reading[0] = 2.5;
        modules.reading[1] = 1.25;
        modules.reading[2] = 3.75;
        boards.Fill(0, 3, 2500.0);
        for (const int ch : {0, 1, 2, 4}) presence.present[ch] = 1;
    }
};

std::chrono::steady_clock::time_point Soon() { return std::chrono::steady_clock::now() + std::chrono::milliseconds(50); }

void ExpectHealthyChannels(const TickReadings& readings) {
    EXPECT_TRUE(readings.taken);
    const struct {
        int ch;
        double value;
    } healthy[] = {{0, 2.5}, {2, 3.75}, {4, 2.5}};
    for (const auto& channel : healthy) {
        EXPECT_TRUE(readings.read[channel.ch]) << channel.ch;
        EXPECT_EQ(readings.channel[channel.ch].value, channel.value) << channel.ch;
        EXPECT_EQ(readings.channel[channel.ch].outcome, Outcome::Answered) << channel.ch;
    }
    EXPECT_EQ(readings.channel[4].records, 3u);
    EXPECT_FALSE(readings.read[3]) << "not present";
    EXPECT_FALSE(readings.read[5]) << "not present";
}

TEST(TickReader, AHeldExchangeCostsOnlyItsOwnChannelUntilItReturns) {
    HangingBench bench;
    DeviceLanes lanes;
    TickReader ticks(lanes, bench.reader);
    const auto never = [] { return false; };

    for (int tick = 1; tick <= 3; ++tick) {
        const std::optional<TickReadings> readings = ticks.Read(bench.presence, Soon(), never);
        ASSERT_TRUE(readings);
        ExpectHealthyChannels(*readings);
        const ChannelReader::Reading& held = readings->channel[HangingModules::kHanging];
        EXPECT_TRUE(readings->read[HangingModules::kHanging]);
        EXPECT_TRUE(held.failed);
        EXPECT_EQ(held.value, 0.0);
        EXPECT_EQ(held.outcome, Outcome::Failed);
        EXPECT_EQ(ticks.Outstanding(), 1u << HangingModules::kHanging);
        EXPECT_EQ(bench.modules.asked, 1) << "asked again while its exchange was held, tick " << tick;
    }

    // Its exchange returns; the late answer belongs to a tick that is over, and the next tick asks again.
    bench.modules.hanging = false;
    bench.letGo.set_value();
    lanes.Drain();
    EXPECT_EQ(ticks.Outstanding(), 0u);
    const std::optional<TickReadings> readings = ticks.Read(bench.presence, Soon(), never);
    ASSERT_TRUE(readings);
    ExpectHealthyChannels(*readings);
    EXPECT_EQ(bench.modules.asked, 2);
    EXPECT_EQ(readings->channel[HangingModules::kHanging].value, 1.25);
    EXPECT_EQ(readings->channel[HangingModules::kHanging].outcome, Outcome::Answered);
    lanes.Drain();
}

// The form's way: Begin says when every read has answered, on a lane; a stop while reads are awaited
// gives nothing, as Ctrl+C does in zor-cli.
TEST(TickReader, SaysWhenAllHaveAnsweredAndGivesUpWhenAskedToStop) {
    HangingBench bench;
    DeviceLanes lanes;
    TickReader ticks(lanes, bench.reader);
    Presence healthy = bench.presence;
    healthy.present[HangingModules::kHanging] = 0;
    std::promise<std::uint64_t> answered;
    const std::uint64_t tick = ticks.Begin(healthy, [&answered](std::uint64_t done) { answered.set_value(done); });
    EXPECT_EQ(answered.get_future().get(), tick);
    ExpectHealthyChannels(ticks.Take());

    std::atomic<int> looks{0};
    const auto stopAtSecondLook = [&looks] { return ++looks >= 2; };
    EXPECT_FALSE(ticks.Read(bench.presence, std::chrono::steady_clock::now() + std::chrono::seconds(60), stopAtSecondLook));
    bench.modules.hanging = false;
    bench.letGo.set_value();
    lanes.Drain();
}

// Jobs for one channel keep their order; jobs for different channels go side by side; a job for the whole
// bench waits for everything posted before it and holds everything posted after it.
TEST(DeviceLanes, EachChannelKeepsItsOrderAndAHeldChannelHoldsNoOther) {
    DeviceLanes lanes;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::mutex mutex;
    std::vector<std::string> ran;
    const auto note = [&](const char* what) {
        const std::lock_guard lock(mutex);
        ran.emplace_back(what);
    };
    std::promise<void> otherRan;
    lanes.Post(0, [&] {
        released.wait();
        note("0: held");
    });
    lanes.Post(1, [&] {
        note("1: first");
        otherRan.set_value();
    });
    lanes.Post(0, [&] { note("0: after the held one"); });
    lanes.Post(-1, [&] { note("bench"); });
    lanes.Post(1, [&] { note("1: after the bench"); });
    otherRan.get_future().wait();
    EXPECT_EQ(lanes.Current().channel, 0) << "the exchange held longest";
    release.set_value();
    lanes.Drain();
    EXPECT_EQ(ran, (std::vector<std::string>{"1: first", "0: held", "0: after the held one", "bench", "1: after the bench"}));
}

}  // namespace
}  // namespace zor
