// How late the window's event loop answers while the form measures: a 10 ms single-shot timer is armed
// again and again, and each time the lateness of its firing is noted (what an operator's click or a
// repaint would wait on top of its own work). Measured on the simulated bench of four modules and four
// board ports at 0.1 s, first while every device answers, then while one board hangs (each of its replies
// waiting out the 10 s bound). Goal: p99 below 20 ms in both; the program exits non-zero otherwise.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "DeviceObjects.h"
#include "PdaCtrlEx.h"
#include "TestZorDoc.h"
#include "TestZorView.h"

namespace {

constexpr double kHangSeconds = 6.0;  // the last board hangs this long after the bench starts
constexpr int kProbeMs = 10;
constexpr int kMeasureMs = 3000;
constexpr double kGoalMs = 20.0;

// The built-in bench's eight channels, written out, with the last board hanging.
std::string WriteBench(const QTemporaryDir& folder) {
    const std::string path = folder.filePath(QStringLiteral("bench.txt")).toStdString();
    std::ofstream bench(path);
    for (int module = 0; module < 4; ++module) bench << "[module]\ncurrent_ua = " << 1 + module << "\nnoise_ua = 0.05\n";
    for (int board = 0; board < 4; ++board) {
        bench << "[board]\ncurrent_na = " << 500 * (board + 1) << "\nrecords_per_tick = 2\n";
        if (board == 3) bench << "hang_s = " << kHangSeconds << '\n';
    }
    return path;
}

struct Form {
    KelDeviceCtrl::CZorCtrl modules;
    CPdaCtrlEx boards;
    zor::DeviceObjects devices{&modules, &boards};
    CTestZorDoc* doc = new CTestZorDoc;
    CTestZorView* view = new CTestZorView(*doc, devices);
    QElapsedTimer sinceFirstDeviceCall;

    Form() {
        view->resize(900, 600);
        view->show();
        view->OnInitialUpdate();
        sinceFirstDeviceCall.start();
        view->OnBnClickedDetect();
        view->findChild<QLineEdit*>(QStringLiteral("edInterval"))->setText(QStringLiteral("0.1"));
        view->OnBnClickedStart();
    }
};

Form& TheForm() {
    static Form* const form = new Form;  // never destroyed: its record would write the profile
    return *form;
}

// Lateness of each firing of a 10 ms timer armed again at once, for kMeasureMs of the event loop.
std::vector<double> ProbeLateness() {
    std::vector<double> lateness;
    QEventLoop loop;
    QTimer probe;
    probe.setSingleShot(true);
    probe.setTimerType(Qt::PreciseTimer);
    QElapsedTimer armed;
    QElapsedTimer total;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        lateness.push_back(std::max(0.0, armed.nsecsElapsed() / 1e6 - kProbeMs));
        if (total.elapsed() >= kMeasureMs) {
            loop.quit();
            return;
        }
        armed.start();
        probe.start(kProbeMs);
    });
    total.start();
    armed.start();
    probe.start(kProbeMs);
    loop.exec();
    return lateness;
}

double Percentile(std::vector<double> values, double share) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(share * static_cast<double>(values.size() - 1));
    return values[at];
}

std::vector<std::string> g_missed;

void Report(benchmark::State& state, const char* what, const std::vector<double>& lateness) {
    const double p99 = Percentile(lateness, 0.99);
    state.counters["p50_ms"] = Percentile(lateness, 0.50);
    state.counters["p99_ms"] = p99;
    state.counters["max_ms"] = Percentile(lateness, 1.0);
    state.counters["probes"] = static_cast<double>(lateness.size());
    if (!(p99 < kGoalMs)) g_missed.push_back(what);
}

void BM_LatencyDuringRun(benchmark::State& state) {
    Form& form = TheForm();
    for (auto _ : state) {
        if (form.sinceFirstDeviceCall.elapsed() + kMeasureMs > kHangSeconds * 1000) {
            state.SkipWithError("the board hangs too soon for this measure");
            return;
        }
        Report(state, "during a run", ProbeLateness());
    }
}
BENCHMARK(BM_LatencyDuringRun)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_LatencyWhileABoardHangs(benchmark::State& state) {
    Form& form = TheForm();
    for (auto _ : state) {
        // Into the hang, so that a board exchange holds the device thread throughout.
        while (form.sinceFirstDeviceCall.elapsed() < kHangSeconds * 1000 + 500) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        Report(state, "while a board hangs", ProbeLateness());
    }
}
BENCHMARK(BM_LatencyWhileABoardHangs)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir folder;
    if (!folder.isValid()) return 1;
    // Before the first device call and before Qt reads the profile's place.
    setenv("KEL_DEVICE_BACKEND", "sim", 1);
    const std::string bench = WriteBench(folder);
    setenv("KEL_SIM_BENCH", bench.c_str(), 1);
    qputenv("XDG_CONFIG_HOME", folder.path().toLocal8Bit());
    qputenv("XDG_STATE_HOME", folder.path().toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const std::string& what : g_missed) std::fprintf(stderr, "goal missed: p99 lateness %s\n", what.c_str());
    // The form is left as it is: its device thread may still wait for the hanging board.
    std::fflush(nullptr);
    std::_Exit(g_missed.empty() ? 0 : 1);
}
