// The graph's drawing at the record's capacity: 8 channels x 1,000,000 points into a 520 x 400 plot.
// Goals: at least 30 times faster than drawing every segment with QPainter::drawLine, with the same
// picture, and within 3 times of one plain pass summing the 64 MB of values.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "GraphPainter.h"
#include "GraphScene.h"

namespace {

constexpr int kPoints = 1000000;
constexpr std::array<std::uint32_t, zor::kChannelCount> kColours = {0xFF0000, 0x0000FF, 0x00FF00, 0xFF0080,
                                                                     0x0080FF, 0x00FFFF, 0xFF80FF, 0x39398D};

// Eight slowly drifting currents with noise and rare spikes, as a long measurement records them.
struct Record {
    std::array<std::vector<double>, zor::kChannelCount> values;
    zor::GraphScene scene;

    Record() {
        std::mt19937_64 random(2026);
        std::normal_distribution<double> noise(0.0, 0.05);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        scene.width = 580;   // plot 520 x 400
        scene.height = 440;
        scene.lower = 0.0;
        scene.upper = 10.0;
        scene.count = kPoints;
        scene.elapsed = kPoints * 1.0;
        for (int ch = 0; ch < zor::kChannelCount; ++ch) {
            std::vector<double>& v = values[static_cast<std::size_t>(ch)];
            v.resize(kPoints);
            double level = 1.0 + ch;
            for (double& x : v) {
                level += 0.002 * (unit(random) - 0.5);
                x = unit(random) < 1e-4 ? level * 3.0 : level + noise(random);
            }
            scene.values[ch] = v.data();
            scene.present[ch] = true;
            scene.colour[ch] = kColours[static_cast<std::size_t>(ch)];
        }
    }
};

const Record& TheRecord() {
    static const Record record;
    return record;
}

int DifferingPixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return -1;
    int differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* rowA = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* rowB = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) differing += rowA[x] != rowB[x];
    }
    return differing;
}

void BM_DrawGraph(benchmark::State& state) {
    const Record& record = TheRecord();
    QImage image;
    for (auto _ : state) {
        zor::RenderGraph(image, record.scene);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_DrawGraph)->Unit(benchmark::kMillisecond);

void BM_DrawEverySegment(benchmark::State& state) {
    const Record& record = TheRecord();
    QImage image;
    for (auto _ : state) {
        zor::RenderGraph(image, record.scene, zor::TraceMethod::EverySegment);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_DrawEverySegment)->Unit(benchmark::kMillisecond);

void BM_SumValues(benchmark::State& state) {
    const Record& record = TheRecord();
    for (auto _ : state) {
        double sum = 0.0;
        for (const std::vector<double>& channel : record.values) {
            for (double v : channel) sum += v;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_SumValues)->Unit(benchmark::kMillisecond);

// Prints the usual table, then the two ratios the goals are about.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            // With repetitions, the median stands for the benchmark; otherwise its one run does.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (median) m_fromMedian.insert(run.run_name.function_name);
            if (median || (run.run_type == Run::RT_Iteration && !m_fromMedian.count(run.run_name.function_name))) {
                m_milliseconds[run.run_name.function_name] = run.GetAdjustedRealTime();
            }
        }
    }

    // True when every goal whose benchmarks ran is met.
    bool ReportGoals() const {
        bool met = true;
        const double graph = Time("BM_DrawGraph");
        if (graph > 0 && Time("BM_DrawEverySegment") > 0) {
            const double speedUp = Time("BM_DrawEverySegment") / graph;
            std::printf("every segment / per column: %.1f times (goal: at least 30)\n", speedUp);
            met = met && speedUp >= 30.0;
        }
        if (graph > 0 && Time("BM_SumValues") > 0) {
            const double overPass = graph / Time("BM_SumValues");
            std::printf("per column / summing pass: %.2f times (goal: at most 3)\n", overPass);
            met = met && overPass <= 3.0;
        }
        return met;
    }

private:
    double Time(const std::string& name) const {
        const auto found = m_milliseconds.find(name);
        return found == m_milliseconds.end() ? 0.0 : found->second;
    }

    std::map<std::string, double> m_milliseconds;
    std::set<std::string> m_fromMedian;
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);  // fonts for the labels
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    QImage perColumn;
    QImage everySegment;
    zor::RenderGraph(perColumn, TheRecord().scene);
    zor::RenderGraph(everySegment, TheRecord().scene, zor::TraceMethod::EverySegment);
    const int differing = DifferingPixels(perColumn, everySegment);
    std::printf("differing pixels, per column against every segment: %d\n", differing);
    if (differing != 0) return 1;

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const bool met = reporter.ReportGoals();
    benchmark::Shutdown();
    return met ? 0 : 2;
}
