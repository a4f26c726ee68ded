// The device thread: its jobs run in order on a thread of their own, and the form's split of each step
// into a device half on that thread and a state half on its own gives the devices the very sequence of
// calls, and the record the very points, that one thread doing both gives.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AcquisitionCycle.h"
#include "Detection.h"
#include "DeviceLanes.h"
#include "FakeDevices.h"
#include "OutputControls.h"

namespace zor {
namespace {

using test::Call;
using test::CallLog;

// Holds the first job at a gate so that the queue can be examined while one job runs and three
// wait, then opens the gate and checks the order. The vector needs no lock because the test reads
// it after Drain.
TEST(DeviceLanes, RunsJobsInOrderOnItsOwnThreadAndSaysWhatItTalksTo) {
    DeviceLanes thread;
    std::vector<int> order;
    std::thread::id ranOn;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // Set from inside the job; without waiting for it the test could ask for the current exchange
    // before the job has begun.
    std::atomic<bool> holding{false};
    thread.Post(5, [&] {
        ranOn = std::this_thread::get_id();
        holding = true;
        released.wait();
        order.push_back(1);
    });
    // The job number is captured by value because the loop variable changes before the queued jobs
    // run.
    for (int job = 2; job <= 4; ++job) thread.Post(-1, [&order, job] { order.push_back(job); });
    while (!holding) std::this_thread::yield();
    const DeviceLanes::Exchange busy = thread.Current();
    EXPECT_EQ(busy.channel, 5);
    // The job in flight counts as pending: one running and three queued make 4.
    EXPECT_EQ(thread.Pending(), 4u);
    // Has to come before Drain, which would otherwise wait on a job that is itself waiting for
    // this.
    release.set_value();
    thread.Drain();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_NE(ranOn, std::this_thread::get_id());
    EXPECT_EQ(thread.Current().channel, -1);
    EXPECT_EQ(thread.Pending(), 0u);

    // Talking moves the mark within a job; outside a device thread it does nothing.
    DeviceLanes::Talking(3);
    // Posted with -1, so reading 6 inside the job shows that Talking moved the mark and not Post.
    thread.Post(-1, [&] {
        DeviceLanes::Talking(6);
        EXPECT_EQ(thread.Current().channel, 6);
    });
    thread.Drain();
}

// The end drops what has not begun, lets the job in flight finish and runs the last job after it.
TEST(DeviceLanes, FinishDropsQueuedJobsAndRunsTheLastAfterTheOneInFlight) {
    std::vector<std::string> ran;
    std::promise<void> release;
    std::atomic<bool> holding{false};
    // Held by pointer so that the test can destroy the thread object and still look at what ran.
    auto thread = std::make_unique<DeviceLanes>();
    thread->Post(4, [&] {
        holding = true;
        release.get_future().wait();
        ran.push_back("in flight");
    });
    thread->Post(-1, [&] { ran.push_back("queued"); });
    while (!holding) std::this_thread::yield();
    // Finish blocks the test thread until the held job is done, so the release must come from
    // another thread. The pause gives Finish time to drop the queued job first; released too
    // early, that job could run and break the expected order.
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        release.set_value();
    });
    thread->Finish([&] { ran.push_back("last"); });
    releaser.join();
    EXPECT_EQ(ran, (std::vector<std::string>{"in flight", "last"}));
    // A job posted after Finish must not run, not even while the object is destroyed, so the count
    // stays at 2.
    thread->Post(-1, [&] { ran.push_back("after the end"); });
    thread.reset();
    EXPECT_EQ(ran.size(), 2u);
}

// Every call either fake receives, readings included, in one log.
class SequenceModules final : public ModuleAccess {
public:
    // Keeps references only, so the wrapped devices and the log must outlive this object.
    SequenceModules(ModuleAccess& inner, CallLog& log) : m_inner(inner), m_log(log) {}
    long DetectZorDevice(int i) override { return Note(Call("DetectZorDevice", i), m_inner.DetectZorDevice(i)); }
    long CloseZorDevice(int i) override { return Note(Call("CloseZorDevice", i), m_inner.CloseZorDevice(i)); }
    long GetZorName(int i, char* t, int c) override { return Note(Call("GetZorName", i), m_inner.GetZorName(i, t, c)); }
    long GetZorVer(int i, char* t, int c) override { return Note(Call("GetZorVer", i), m_inner.GetZorVer(i, t, c)); }
    long GetZorSensor(int i, char* t, int c) override {
        return Note(Call("GetZorSensor", i), m_inner.GetZorSensor(i, t, c));
    }
    long GetZorSerial(int i, char* t, int c) override {
        return Note(Call("GetZorSerial", i), m_inner.GetZorSerial(i, t, c));
    }
    long GetZorLED(int i) override { return Note(Call("GetZorLED", i), m_inner.GetZorLED(i)); }
    long SetZorLED(int i, long on) override { return Note(Call("SetZorLED", i, on), m_inner.SetZorLED(i, on)); }
    double GetZorData(int i) override { return Note(Call("GetZorData", i), m_inner.GetZorData(i)); }
    double GetZorVolt(int i) override { return Note(Call("GetZorVolt", i), m_inner.GetZorVolt(i)); }
    double SetZorVolt(int i, double v) override { return Note(Call("SetZorVolt", i, v), m_inner.SetZorVolt(i, v)); }

private:
    // The inner call is evaluated as an argument, so the device has already answered when its
    // entry is added. The value passes through unchanged.
    template <class T>
    T Note(std::string call, T result) {
        m_log.push_back(std::move(call));
        return result;
    }
    ModuleAccess& m_inner;
    CallLog& m_log;
};

// The board counterpart, writing to the same log as the modules so that the order between the two
// kinds of device can be compared. It also records GetQueueCount and ReadQueue2, which the fake
// itself leaves out of its log.
class SequenceBoards final : public BoardAccess {
public:
    SequenceBoards(BoardAccess& inner, CallLog& log) : m_inner(inner), m_log(log) {}
    Kel_Status OpenUsb(int i) override { return Note(Call("OpenUsb", i), m_inner.OpenUsb(i)); }
    Kel_Status CloseUsb(int i) override { return Note(Call("CloseUsb", i), m_inner.CloseUsb(i)); }
    Kel_Status GetFirmwareVersion(int i, unsigned* v) override {
        return Note(Call("GetFirmwareVersion", i), m_inner.GetFirmwareVersion(i, v));
    }
    Kel_Status SetRange(int i, PdaRangePorts p, int r) override {
        return Note(Call("SetRange", i, static_cast<int>(p), r), m_inner.SetRange(i, p, r));
    }
    Kel_Status GetRange(int i, PdaRangePorts p, int* r) override {
        return Note(Call("GetRange", i, static_cast<int>(p)), m_inner.GetRange(i, p, r));
    }
    Kel_Status GetQueueCount(int i, unsigned* c) override {
        return Note(Call("GetQueueCount", i), m_inner.GetQueueCount(i, c));
    }
    Kel_Status ReadQueue2(int i, Kel_QueueData2* r, unsigned n) override {
        // The requested record count is part of the entry, so two runs that ask for different
        // amounts do not compare equal.
        return Note(Call("ReadQueue2", i, n), m_inner.ReadQueue2(i, r, n));
    }
    Kel_Status ClearQueue(int i) override { return Note(Call("ClearQueue", i), m_inner.ClearQueue(i)); }
    Kel_Status GetSerial(int i, char* s) override { return Note(Call("GetSerial", i), m_inner.GetSerial(i, s)); }
    Kel_Status ClearTimeStamp(int i) override { return Note(Call("ClearTimeStamp", i), m_inner.ClearTimeStamp(i)); }
    Kel_Status SetLed(int i, PdaLedType t, KelLedStatus s) override {
        return Note(Call("SetLed", i, static_cast<int>(t), static_cast<int>(s)), m_inner.SetLed(i, t, s));
    }
    Kel_Status GetLed(int i, PdaLedType t, KelLedStatus* s) override {
        return Note(Call("GetLed", i, static_cast<int>(t)), m_inner.GetLed(i, t, s));
    }

private:
    Kel_Status Note(std::string call, Kel_Status result) {
        m_log.push_back(std::move(call));
        return result;
    }
    BoardAccess& m_inner;
    CallLog& m_log;
};

// Counts the calls a run makes to its log and keeps nothing else, so a test can check that a run
// begins once, ends once and adds one entry per point.
struct NullRunLog : RunLog {
    int begun = 0;
    int points = 0;
    int ended = 0;
    void BeginRun(const RunSettings&) override { ++begun; }
    void AddPoint(int, double, const double (&)[kJournalChannels]) override { ++points; }
    void EndRun(RunEnd) override { ++ended; }
    JournalNotice TakeNotice() override { return JournalNotice::None; }
};

// One bench of fakes that logs every call, with the state, record, reader and cycle a form keeps.
struct LoggedBench : test::FakeRig {
    // Members are built in the order they are declared: the log before the wrappers that refer to
    // it, the wrappers before the reader, and the reader and clock before the cycle. The fakes,
    // state and record belong to the base and exist earlier still. Reordering these would bind or
    // use objects that are not yet built.
    CallLog sequence;
    SequenceModules loggedModules{modules, sequence};
    SequenceBoards loggedBoards{boards, sequence};
    ChannelReader loggedReader{loggedModules, loggedBoards, display.Refs()};
    test::FakeClock clock;
    AcquisitionCycle cycle{state, *doc, loggedReader, clock.Reader()};
    NullRunLog journal;

    LoggedBench() {
        modules.found[0] = 1;
        modules.found[2] = 1;
        modules.volt[0] = 0.75;
        modules.reading[0] = 12.5;
        modules.reading[2] = 0.5;
        modules.serial[0] = "M0";
        boards.range[1] = 3;
        // Two records of 2500 on port 1, which is channel 5; the display factor of 1000 makes them
        // the 2.5 checked at the end. The flags byte is what raises flagA[1].
        boards.Fill(1, 2, 2500.0, 0x20);
        // With ports 0, 2 and 3 failing, the channels present are 0, 2 and 5.
        boards.Fail("OpenUsb", 0);
        boards.Fail("OpenUsb", 2);
        boards.Fail("OpenUsb", 3);
        cycle.SetRunLog(&journal);
        // A non-fatal check, since GoogleTest's ASSERT macros return from the function and cannot
        // be used in a constructor.
        EXPECT_TRUE(doc->IsAllocated());
    }
    // Time moves by exactly one tick, and only here, so both runs see the same times whatever the
    // real speed of their threads.
    void Pass() { clock.now += std::chrono::milliseconds(kTickMilliseconds); }
};

constexpr int kTicks = 5;  // two points at 0.2 s, then one tick of a third

// Detection, a run of a few ticks with a Set between them, Stop with the tick still armed, and Release.
void RunOnOneThread(LoggedBench& bench) {
    DetectChannels(bench.state, bench.loggedModules, bench.loggedBoards);
    ASSERT_EQ(bench.cycle.Start("0.2"), StartResult::Started);
    for (int tick = 0; tick < kTicks; ++tick) {
        bench.Pass();
        bench.cycle.Tick("uA");
        // The Set falls after the third tick, between two reads, and the other run must place it
        // at the same spot for the logs to match.
        if (tick == 2) {
            ASSERT_TRUE(ApplyControlVoltage(0, "0.8", *bench.doc, bench.loggedModules));
        }
    }
    bench.cycle.Stop();
    // One more tick after Stop, as when a timer message was already under way; whatever it does
    // must be the same in both runs.
    bench.Pass();
    bench.cycle.Tick("uA");
    ReleaseChannels(bench.state, bench.loggedModules, bench.loggedBoards);
}

// The same, as the form runs it: every device half on the device thread, every state half here.
void RunAsTheForm(LoggedBench& bench) {
    DeviceLanes devices;
    // Waits for each job before returning. That keeps the two halves in strict order and lets the
    // jobs write to local variables by reference without a lock.
    auto onDevices = [&devices](auto job) {
        devices.Post(-1, job);
        devices.Drain();
    };
    // Detection runs on the device thread and writes to this copy; the bench's own state is
    // changed on this thread alone, once the job is over.
    MonitorState flags = bench.state;
    onDevices([&] { DetectChannels(flags, bench.loggedModules, bench.loggedBoards); });
    std::copy(std::begin(flags.m_bPresent), std::end(flags.m_bPresent), std::begin(bench.state.m_bPresent));
    bench.state.m_bDetected = flags.m_bDetected;

    AcquisitionCycle& cycle = bench.cycle;
    // BeginStart, the two device calls and CompleteStart together stand for the single Start of
    // the other run. The ports are armed before the devices are read, and the log comparison holds
    // that order.
    ASSERT_EQ(cycle.BeginStart("0.2"), StartResult::Started);
    // Taken after the detected flags were copied back; the device jobs get this snapshot instead
    // of reading the live state.
    const Presence presence = PresenceOf(bench.state);
    RunDevices runDevices;
    onDevices([&] {
        cycle.ArmBoardPorts();
        runDevices = cycle.ReadRunDevices(presence);
    });
    cycle.CompleteStart(runDevices);
    auto tick = [&] {
        bench.Pass();
        TickReadings readings;
        // When the tick needs no reading, no job is posted and FinishTick gets default readings,
        // yet it is still called so that the state half sees each tick.
        if (cycle.TickReads()) onDevices([&] { readings = cycle.ReadTick(presence); });
        cycle.FinishTick(readings, "uA");
    };
    for (int count = 0; count < kTicks; ++count) {
        tick();
        if (count != 2) continue;
        double volts = 0.0;
        // Checks and stores the typed voltage here and hands back the number to send, so the
        // device job touches neither the text nor the record.
        ASSERT_TRUE(KeepControlVoltage(0, "0.8", *bench.doc, &volts));
        onDevices([&] { SendControlVoltage(0, volts, bench.loggedModules); });
    }
    // The state half of Stop comes first, then the LEDs go off on the device thread.
    cycle.EndRun();
    onDevices([&] { cycle.SwitchLedsOff(); });
    tick();
    // Release clears the copy, which is then written back, just as after detection.
    onDevices([&] { ReleaseChannels(flags, bench.loggedModules, bench.loggedBoards); });
    bench.state.m_bDetected = flags.m_bDetected;
    std::copy(std::begin(flags.m_bPresent), std::end(flags.m_bPresent), std::begin(bench.state.m_bPresent));
}

TEST(DeviceLanes, TheFormsSplitGivesTheDevicesTheSameCallsAndTheRecordTheSamePoints) {
    LoggedBench oneThread;
    RunOnOneThread(oneThread);
    LoggedBench asTheForm;
    RunAsTheForm(asTheForm);

    // Guards against two nearly empty logs passing as equal.
    ASSERT_GT(oneThread.sequence.size(), 30u);
    EXPECT_EQ(asTheForm.sequence, oneThread.sequence);
    EXPECT_EQ(asTheForm.sequence.front(), Call("CloseZorDevice", 0));
    EXPECT_EQ(asTheForm.sequence.back(), Call("CloseUsb", 1));
    // Fatal, because the loops below read points 0 and 1 of each channel.
    ASSERT_EQ(oneThread.doc->m_nCount, 2);
    ASSERT_EQ(asTheForm.doc->m_nCount, 2);
    for (int ch = 0; ch < kChannelCount; ++ch) {
        for (int point = 0; point < 2; ++point) {
            // Compared without tolerance: both runs get the same readings and the same clock
            // steps, so any difference comes from the split.
            EXPECT_EQ(asTheForm.doc->m_dValue[ch][point], oneThread.doc->m_dValue[ch][point]) << ch << ' ' << point;
            EXPECT_EQ(asTheForm.doc->m_dTime[ch][point], oneThread.doc->m_dTime[ch][point]) << ch << ' ' << point;
        }
    }
    EXPECT_EQ(asTheForm.doc->m_dValue[5][1], 2.5);
    EXPECT_EQ(asTheForm.doc->m_dControlVolt[0], 0.8);  // the millivolt typed
    EXPECT_TRUE(asTheForm.display.flagA[1]) << "the board's flags reach the display";
    EXPECT_EQ(asTheForm.journal.begun, 1);
    EXPECT_EQ(asTheForm.journal.points, 2);
    EXPECT_EQ(asTheForm.journal.ended, 1);
}

}  // namespace
}  // namespace zor
