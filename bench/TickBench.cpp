// One acquisition tick with eight present channels: four modules and four board ports with a few queued
// records each. With fixed in-process devices it measures the cycle's own work (reading, averaging,
// storing, label texts); the second pair runs the same over the library on the simulated bench, device
// exchange included. KEL_SIM_BENCH may name another bench of at least four modules and four boards.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "AcquisitionCycle.h"
#include "AcquisitionLibraryDevices.h"

namespace {

// Answers at once with fixed readings; every board port has kRecords queued records.
class InstantModules final : public zor::ModuleAccess {
public:
    long DetectZorDevice(int) override { return 1; }
    long CloseZorDevice(int) override { return 1; }
    long GetZorName(int, char*, int) override { return 1; }
    long GetZorVer(int, char*, int) override { return 1; }
    long GetZorSensor(int, char*, int) override { return 1; }
    long GetZorSerial(int, char*, int) override { return 1; }
    long GetZorLED(int) override { return 0; }
    long SetZorLED(int, long) override { return 1; }
    double GetZorData(int index) override { return 0.25 + index; }
    double GetZorVolt(int) override { return 0.8; }
    double SetZorVolt(int, double volts) override { return volts; }
};

class InstantBoards final : public zor::BoardAccess {
public:
    static constexpr unsigned kRecords = 10;
    Kel_Status OpenUsb(int) override { return Status_Success; }
    Kel_Status CloseUsb(int) override { return Status_Success; }
    Kel_Status GetFirmwareVersion(int, unsigned*) override { return Status_Success; }
    Kel_Status SetRange(int, PdaRangePorts, int) override { return Status_Success; }
    Kel_Status GetRange(int, PdaRangePorts, int*) override { return Status_Success; }
    Kel_Status GetQueueCount(int, unsigned* count) override {
        *count = kRecords;
        return Status_Success;
    }
    Kel_Status ReadQueue2(int index, Kel_QueueData2* records, unsigned count) override {
        for (unsigned k = 0; k < count; ++k) {
            records[k] = Kel_QueueData2{};
            records[k].Value = 1500.0 * (index + 1) + k;
        }
        return Status_Success;
    }
    Kel_Status ClearQueue(int) override { return Status_Success; }
    Kel_Status GetSerial(int, char*) override { return Status_Success; }
    Kel_Status ClearTimeStamp(int) override { return Status_Success; }
    Kel_Status SetLed(int, PdaLedType, KelLedStatus) override { return Status_Success; }
    Kel_Status GetLed(int, PdaLedType, KelLedStatus*) override { return Status_Success; }
};

struct DisplayState {
    bool flagA[zor::kBoardDisplayPorts] = {};
    bool flagB[zor::kBoardDisplayPorts] = {};
    double factor[zor::kBoardDisplayPorts] = {1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000};
};

// Never destroyed: the record's destructor would write the operator's profile.
CTestZorDoc& Record() {
    static CTestZorDoc* const doc = new CTestZorDoc;
    return *doc;
}

// interval "0.1" completes an interval (stores a point, builds eight labels) at every tick; "1.0" only
// reads at nine ticks of ten.
void RunTicks(benchmark::State& state, zor::ModuleAccess& modules, zor::BoardAccess& boards, const char* interval) {
    DisplayState display;
    zor::ChannelReader reader(modules, boards, zor::BoardDisplay{display.flagA, display.flagB, display.factor});
    zor::MonitorState form;
    for (int& present : form.m_bPresent) present = 1;
    CTestZorDoc& doc = Record();
    doc.m_nCount = 0;
    zor::AcquisitionCycle cycle(form, doc, reader);
    if (cycle.Start(interval) != zor::StartResult::Started) {
        state.SkipWithError("interval refused");
        return;
    }
    for (auto _ : state) {
        const zor::TickResult& result = cycle.Tick("uA");
        benchmark::DoNotOptimize(&result);
        if (doc.m_nCount == CTestZorDoc::kMaxPoints) doc.m_nCount = 0;
    }
    cycle.Stop();
}

void BM_TickStoringAPoint(benchmark::State& state) {
    InstantModules modules;
    InstantBoards boards;
    RunTicks(state, modules, boards, "0.1");
}

void BM_TickReadingOnly(benchmark::State& state) {
    InstantModules modules;
    InstantBoards boards;
    RunTicks(state, modules, boards, "1.0");
}

// The library on its built-in simulated bench (four modules, four boards), detected first; every module
// reading is one exchange with the library's 1 ms pause, every port a queue count and a queue read.
void RunOnSimulatedBench(benchmark::State& state, const char* interval) {
    KelDeviceCtrl::CZorCtrl zor;
    KelDeviceCtrl::CPdaCtrl pda;
    zor::LibraryModules modules(zor);
    zor::LibraryBoards boards(pda);
    for (int index = 0; index < zor::kBoardPorts; ++index) {
        if (zor.DetectZorDevice(index) == 0 || pda.OpenUsb(index) != Status_Success) {
            state.SkipWithError("the simulated bench has fewer than four modules and four boards");
            return;
        }
    }
    RunTicks(state, modules, boards, interval);
    for (int index = 0; index < zor::kBoardPorts; ++index) {
        zor.CloseZorDevice(index);
        pda.CloseUsb(index);
    }
}

void BM_SimulatedBenchTickStoringAPoint(benchmark::State& state) { RunOnSimulatedBench(state, "0.1"); }
void BM_SimulatedBenchTickReadingOnly(benchmark::State& state) { RunOnSimulatedBench(state, "1.0"); }

BENCHMARK(BM_TickStoringAPoint);
BENCHMARK(BM_TickReadingOnly);
BENCHMARK(BM_SimulatedBenchTickStoringAPoint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SimulatedBenchTickReadingOnly)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The library takes its backend from the environment at its first device call.
#if defined(_WIN32)
    _putenv_s("KEL_DEVICE_BACKEND", "sim");
#else
    setenv("KEL_DEVICE_BACKEND", "sim", 1);
#endif
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
