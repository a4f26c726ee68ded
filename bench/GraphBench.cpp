// The graph at the record's capacity, 8 channels x 1,000,000 points in a 520 x 400 plot, against honest
// baselines, and the live redraw after one stored point at three record sizes.
//   full redraw (new limits, mode, size or record: every point read once, the channels shared between two
//     cores, then drawn) against drawing every segment with QPainter::drawLine (the picture's definition),
//     against one QPainter::drawPolyline per channel (what a plotting widget would do), and against one
//     pass over the same values at memory speed (several vector accumulators), on one core as the
//     figure's goal has it and, for comparison, on two;
//   the live redraw after one stored point at N = 1,000, 100,000 and 1,000,000.
// Before anything is measured the program checks that both ways of drawing give the same picture as every
// segment, at the device pixel ratios 1 and 2.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPoint>
#include <array>
#include <cstdio>
#include <random>
#include <vector>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define ZOR_BENCH_AVX 1
#endif

#include "GraphBlocks.h"
#include "GraphGeometry.h"
#include "GraphPainter.h"
#include "GraphScene.h"
#include "RoundReport.h"
#include "TwoCores.h"

namespace {

constexpr int kPoints = 1000000;
constexpr int kLiveIterations = 200;  // stored points per measured live redraw run
constexpr std::array<std::uint32_t, zor::kChannelCount> kColours = {0xFF0000, 0x0000FF, 0x00FF00, 0xFF0080,
                                                                     0x0080FF, 0x00FFFF, 0xFF80FF, 0x39398D};

// Eight slowly drifting currents with noise and rare spikes, as a long measurement records them; room for
// the points the live redraws store beyond the record's capacity.
struct Record {
    std::array<std::vector<double>, zor::kChannelCount> values;
    zor::GraphScene scene;

    Record() {
        std::mt19937_64 random(2026);
        std::normal_distribution<double> noise(0.0, 0.05);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        scene.width = 580;  // plot 520 x 400
        scene.height = 440;
        scene.lower = 0.0;
        scene.upper = 10.0;
        scene.count = kPoints;
        scene.elapsed = kPoints * 1.0;
        for (int ch = 0; ch < zor::kChannelCount; ++ch) {
            std::vector<double>& v = values[static_cast<std::size_t>(ch)];
            v.resize(kPoints + 100 * kLiveIterations);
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

zor::GraphScene SceneOf(int count, double ratio = 1.0) {
    zor::GraphScene scene = TheRecord().scene;
    scene.count = count;
    scene.pixelRatio = ratio;
    return scene;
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

// What the widget does when the record changed other than by appending: summarise every point, then draw.
void BM_FullRedraw(benchmark::State& state) {
    const zor::GraphScene scene = SceneOf(kPoints);
    zor::SceneBlocks blocks;
    QImage image;
    for (auto _ : state) {
        blocks.Rebuild(scene);
        zor::RenderGraph(image, scene, zor::TraceMethod::PerColumn, &blocks);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_FullRedraw)->Unit(benchmark::kMillisecond);

void BM_DrawLinePerSegment(benchmark::State& state) {
    const zor::GraphScene scene = SceneOf(kPoints);
    QImage image;
    for (auto _ : state) {
        zor::RenderGraph(image, scene, zor::TraceMethod::EverySegment);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_DrawLinePerSegment)->Unit(benchmark::kMillisecond);

// A plotting widget's way: every point mapped to its pixel, one polyline per channel, over the same frame
// and labels (drawn by the renderer without points). Not pixel-identical: Qt's polyline joins segments
// and leaves out some end pixels that separate segments draw.
void BM_PolylinePerChannel(benchmark::State& state) {
    const zor::GraphScene scene = SceneOf(kPoints);
    zor::GraphScene frameOnly = scene;
    frameOnly.count = 0;
    const zor::GraphLayout layout = zor::LayoutOf(scene.width, scene.height, 1.0);
    const zor::ColumnMap map = zor::ColumnMapOf(scene.count, layout.plot.Width(), layout.logicalPlotWidth);
    std::vector<QPoint> points(static_cast<std::size_t>(scene.count));
    QImage image;
    for (auto _ : state) {
        zor::RenderGraph(image, frameOnly);
        QPainter painter(&image);
        for (int ch = 0; ch < zor::kChannelCount; ++ch) {
            const zor::RowScale scale = zor::RowScaleOf(scene, ch, layout.plot);
            const double* values = scene.values[ch];
            for (int k = 0; k < scene.count; ++k) {
                points[static_cast<std::size_t>(k)] =
                    QPoint(layout.plot.left + zor::ColumnOf(k, map), zor::RowOf(values[k], scale));
            }
            painter.setPen(QPen(zor::ChannelColour(scene.colour[ch]), 1));
            painter.drawPolyline(points.data(), scene.count);
        }
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_PolylinePerChannel)->Unit(benchmark::kMillisecond);

#ifdef ZOR_BENCH_AVX
__attribute__((target("avx"))) double SumWide(const double* values, std::size_t count) {
    __m256d a = _mm256_setzero_pd(), b = a, c = a, d = a;
    const std::size_t whole = count - count % 16;
    std::size_t k = 0;
    for (; k < whole; k += 16) {
        a = _mm256_add_pd(a, _mm256_loadu_pd(values + k));
        b = _mm256_add_pd(b, _mm256_loadu_pd(values + k + 4));
        c = _mm256_add_pd(c, _mm256_loadu_pd(values + k + 8));
        d = _mm256_add_pd(d, _mm256_loadu_pd(values + k + 12));
    }
    double lanes[4];
    _mm256_storeu_pd(lanes, _mm256_add_pd(_mm256_add_pd(a, b), _mm256_add_pd(c, d)));
    double sum = lanes[0] + lanes[1] + lanes[2] + lanes[3];
    for (; k < count; ++k) sum += values[k];
    return sum;
}
#endif

// Eight independent sums where the processor has no AVX: enough to keep the loads, not the additions,
// the limit.
double SumScalar(const double* values, std::size_t count) {
    double s[8] = {};
    const std::size_t whole = count - count % 8;
    std::size_t k = 0;
    for (; k < whole; k += 8) {
        for (int i = 0; i < 8; ++i) s[i] += values[k + static_cast<std::size_t>(i)];
    }
    for (; k < count; ++k) s[0] += values[k];
    return ((s[0] + s[1]) + (s[2] + s[3])) + ((s[4] + s[5]) + (s[6] + s[7]));
}

double Sum(const double* values, std::size_t count) {
#ifdef ZOR_BENCH_AVX
    if (__builtin_cpu_supports("avx")) return SumWide(values, count);
#endif
    return SumScalar(values, count);
}

// One read of the 64 MB the full redraw reads, at the speed of the memory.
void BM_MemoryPass(benchmark::State& state) {
    const zor::GraphScene scene = SceneOf(kPoints);
    for (auto _ : state) {
        double sum = 0.0;
        for (int ch = 0; ch < zor::kChannelCount; ++ch) sum += Sum(scene.values[ch], kPoints);
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * zor::kChannelCount * kPoints * static_cast<std::int64_t>(sizeof(double)));
}
BENCHMARK(BM_MemoryPass)->Unit(benchmark::kMillisecond);

// The same pass with the channels shared between two cores as the full redraw shares them.
void BM_MemoryPassTwoCores(benchmark::State& state) {
    const zor::GraphScene scene = SceneOf(kPoints);
    zor::TwoCores cores;
    for (auto _ : state) {
        std::array<double, zor::kChannelCount> sums{};
        double sum = 0.0;
        cores.MakeAndUseInOrder(
            zor::kChannelCount, [&](int ch) { sums[static_cast<std::size_t>(ch)] = Sum(scene.values[ch], kPoints); },
            [&](int ch) { sum += sums[static_cast<std::size_t>(ch)]; });
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_MemoryPassTwoCores)->Unit(benchmark::kMillisecond);

// The tick's redraw: one more point stored, the summaries extended by it, the whole picture drawn.
void BM_LiveRedraw(benchmark::State& state) {
    zor::GraphScene scene = SceneOf(static_cast<int>(state.range(0)));
    zor::SceneBlocks blocks;
    blocks.Rebuild(scene);
    QImage image;
    zor::RenderGraph(image, scene, zor::TraceMethod::PerColumn, &blocks);
    for (auto _ : state) {
        ++scene.count;
        blocks.Extend(scene);
        zor::RenderGraph(image, scene, zor::TraceMethod::PerColumn, &blocks);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_LiveRedraw)->Arg(1000)->Arg(100000)->Arg(1000000)->Iterations(kLiveIterations)->Unit(benchmark::kMicrosecond);

// The pictures every measured way gives must be the one every segment gives: from the points, from
// summaries built at once and from summaries extended point by point, at ratios 1 and 2.
bool PicturesAgree() {
    bool agree = true;
    for (double ratio : {1.0, 2.0}) {
        for (int count : {1000, 100000, kPoints}) {
            zor::GraphScene scene = SceneOf(count - 3, ratio);
            zor::SceneBlocks blocks;
            blocks.Rebuild(scene);
            for (int k = 0; k < 3; ++k) {
                ++scene.count;
                blocks.Extend(scene);
            }
            QImage live;
            QImage everySegment;
            zor::RenderGraph(live, scene, zor::TraceMethod::PerColumn, &blocks);
            zor::RenderGraph(everySegment, scene, zor::TraceMethod::EverySegment);
            const int differing = DifferingPixels(live, everySegment);
            std::printf("differing pixels, live redraw against every segment, N = %d, ratio %g: %d\n", count, ratio,
                        differing);
            agree = agree && differing == 0;
        }
    }
    return agree;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);  // fonts for the labels
    if (!PicturesAgree()) return 1;
    using zor::bench::Ratio;
    const std::vector<Ratio> ratios = {
        // A full redraw reads the channels on two cores: its figures are judged on the wall clock.
        {"drawLine per segment / full redraw", "BM_DrawLinePerSegment", "BM_FullRedraw", 30.0, false, true},
        {"drawPolyline per channel / full redraw", "BM_PolylinePerChannel", "BM_FullRedraw", 0.0, true, true},
        {"full redraw / memory-speed pass over the 64 MB", "BM_FullRedraw", "BM_MemoryPass", 1.3, true, true},
        {"full redraw / the same pass on two cores", "BM_FullRedraw", "BM_MemoryPassTwoCores", 0.0, true, true},
        {"live redraw N=100,000 / N=1,000", "BM_LiveRedraw/100000", "BM_LiveRedraw/1000", 1.3},
        {"live redraw N=1,000,000 / N=1,000", "BM_LiveRedraw/1000000", "BM_LiveRedraw/1000", 1.3},
        {"live redraw N=1,000,000 / full redraw", "BM_LiveRedraw/1000000", "BM_FullRedraw", 0.0, true, true},
    };
    return zor::bench::RunRounds(argc, argv, ratios);
}
