// The review window over a full record (8 x 1,000,000 points), offscreen:
// - a zoom frame (zoom in at the middle by a fifth and back out to every point) and a pan frame (every
//   point shown, moved by a tenth of the span and back), each the window's own work for one move: the span
//   autoscaled to what it shows and the picture drawn at 1200 x 600 into the image the plot reuses, its
//   traces shaped on two cores as the window does, against one pass at memory speed over the points that
//   frame shows (goal at most 1.3x, on the wall clock); and, without a goal, the same pan close in on a
//   tenth of the record;
// - the cursor statistics of one output over all its points against one plain pass summing them (goal at
//   most 1.5x);
// - opening the record file in the window (load, summaries, first picture, legend and title) against
//   loading the same file into a new record as the review does (goal at most 1.3x), on the wall clock:
//   the window summarises the record on the second core while it loads, and then paints.
// First checks that the statistics agree with a direct computation and that the window shows the file.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "CursorStats.h"
#include "RecordFile.h"
#include "ReviewPainter.h"
#include "ReviewSources.h"
#include "ReviewWindow.h"
#include "RoundReport.h"
#include "TestZorDoc.h"
#include "TwoCores.h"
#include "ViewSpan.h"

namespace fs = std::filesystem;
using namespace zor::review;
using zor::kChannelCount;

namespace {

constexpr int kPoints = 1000000;
constexpr double kInterval = 0.1;
const QSize kPictureSize(1200, 600);

const fs::path& RecordPath() {
    static const fs::path path = [] {
        const fs::path folder = fs::temp_directory_path() / ("zor-review-bench-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        return folder / "full.kelzord";
    }();
    return path;
}

// Eight outputs of a bench's spread of currents, each with a slow wave, noise and one spike.
bool MakeRecord() {
    auto doc = std::make_unique<CTestZorDoc>(CTestZorDoc::IntervalProfile::Untouched);
    if (!doc->IsAllocated()) return false;
    doc->m_dInterval = kInterval;
    for (int ch = 0; ch < kChannelCount; ++ch) {
        double* values = doc->m_dValue[ch];
        const double level = 0.27 * std::pow(1.8, ch);
        for (int k = 0; k < kPoints; ++k) {
            values[k] = level * (1.0 + 0.1 * std::sin(k * 1e-4) + 0.01 * static_cast<double>((k * 7919LL + ch) % 101 - 50) / 50.0);
        }
        values[(ch + 1) * 100003] = level * 20.0;
    }
    doc->m_nCount = kPoints;
    return zor::SaveRecordFile(*doc, RecordPath()) == zor::RecordFileStatus::Ok;
}

ReviewRecord& Loaded() {
    static std::unique_ptr<ReviewRecord> record = [] {
        QString problem;
        return LoadReviewFile(RecordPath(), &problem);
    }();
    return *record;
}

// One frame as the window makes it after a move: the span autoscaled to its points, then the picture.
struct Frames {
    zor::TwoCores cores;  // as the window has them
    ReviewPicture picture;
    ViewSpan spans[2];
    QImage image;  // reused from frame to frame, as the window's plot does

    enum class Move { Zoom, Pan };

    // A span of fraction of the record about its middle, and the move from it and back.
    Frames(double fraction, Move move) {
        SummarisedSeries& data = Loaded().data;
        picture.main = &data;
        picture.cores = &cores;
        std::fill(std::begin(picture.visible), std::end(picture.visible), true);
        const ViewSpan whole = FitAll(ViewSpan{}, data, nullptr, picture.visible);
        const double middle = (whole.timeFrom + whole.timeTo) / 2;
        spans[0] = WithTimes(whole, middle - whole.Duration() * fraction / 2, middle + whole.Duration() * fraction / 2,
                             kInterval);
        spans[1] = move == Move::Pan ? Panned(spans[0], 0.1) : ZoomedAt(spans[0], middle, 0.8, kInterval, whole.Duration());
    }

    void Draw(int which) {
        const ViewSpan& to = spans[which];
        picture.span = Showing(picture.span, to.timeFrom, to.timeTo, *picture.main, nullptr, picture.visible);
        DrawReviewImage(image, kPictureSize, picture);
        benchmark::DoNotOptimize(image.constBits());
    }

    // The points a frame shows, every output, read once at memory speed: four independent sums per output.
    double PassOverShown(int which) const {
        const Series& series = picture.main->series;
        const std::int64_t first = series.FirstAtOrAfter(spans[which].timeFrom);
        const std::int64_t end = series.FirstAtOrAfter(spans[which].timeTo);
        double lanes[4] = {};
        for (int ch = 0; ch < kChannelCount; ++ch) {
            const double* values = series.values[ch];
            std::int64_t k = first;
            for (; k + 4 <= end; k += 4) {
                for (int i = 0; i < 4; ++i) lanes[i] += values[k + i];
            }
            for (; k < end; ++k) lanes[0] += values[k];
        }
        return lanes[0] + lanes[1] + lanes[2] + lanes[3];
    }
};

void FrameBench(benchmark::State& state, double fraction, Frames::Move move) {
    Frames frames(fraction, move);
    frames.Draw(0);
    int which = 0;
    for (auto _ : state) {
        which = 1 - which;
        frames.Draw(which);
    }
}

void PassBench(benchmark::State& state, double fraction, Frames::Move move) {
    const Frames frames(fraction, move);
    int which = 0;
    for (auto _ : state) {
        which = 1 - which;
        benchmark::DoNotOptimize(frames.PassOverShown(which));
    }
}

// Over the whole record: zoomed in by a fifth and out again, and panned by a tenth and back.
void BM_ZoomFrame(benchmark::State& state) { FrameBench(state, 1.0, Frames::Move::Zoom); }
void BM_PassOverZoomFramePoints(benchmark::State& state) { PassBench(state, 1.0, Frames::Move::Zoom); }
void BM_PanFrame(benchmark::State& state) { FrameBench(state, 1.0, Frames::Move::Pan); }
void BM_PassOverPanFramePoints(benchmark::State& state) { PassBench(state, 1.0, Frames::Move::Pan); }
// Close in, a tenth of the record, where the frame's fixed cost (clearing and labelling the picture) counts
// for much more than its few points: reported, without a goal.
void BM_CloseInPanFrame(benchmark::State& state) { FrameBench(state, 0.1, Frames::Move::Pan); }
void BM_PassOverCloseInPanFramePoints(benchmark::State& state) { PassBench(state, 0.1, Frames::Move::Pan); }

const double* BrightestOutput() { return Loaded().data.series.values[kChannelCount - 1]; }

void BM_CursorStatistics(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(StatsBetween(BrightestOutput(), 0, kPoints - 1, kInterval));
}

double PlainSum(const double* values) {
    double sum = 0.0;
    for (int k = 0; k < kPoints; ++k) sum += values[k];
    return sum;
}

void BM_PlainSum(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(PlainSum(BrightestOutput()));
}

ReviewWindow& Window() {
    static ReviewWindow* window = [] {
        auto* made = new ReviewWindow;
        made->resize(1400, 800);
        made->show();
        QApplication::processEvents();
        return made;
    }();
    return *window;
}

void BM_OpenInReviewWindow(benchmark::State& state) {
    for (auto _ : state) {
        if (!Window().OpenFile(RecordPath())) {
            state.SkipWithError("the window did not open the record");
            break;
        }
        QApplication::processEvents();  // the window paints its new picture
    }
}

void BM_LoadIntoANewRecord(benchmark::State& state) {
    for (auto _ : state) {
        auto doc = std::make_unique<CTestZorDoc>(CTestZorDoc::IntervalProfile::Untouched);
        if (zor::LoadRecordFile(*doc, RecordPath(), nullptr, {}, zor::LoadTarget::ScratchValues) !=
            zor::RecordFileStatus::Ok) {
            state.SkipWithError("the record did not load");
            break;
        }
        benchmark::DoNotOptimize(doc->m_dValue[0][0]);
    }
}

// The statistics equal a direct computation over the file's points, and the window shows its record.
bool Checked() {
    const double* values = BrightestOutput();
    double sum = 0.0;
    double low = values[0];
    double high = values[0];
    for (int k = 0; k < kPoints; ++k) {
        sum += values[k];
        low = std::min(low, values[k]);
        high = std::max(high, values[k]);
    }
    const OutputStats stats = StatsBetween(values, 0, kPoints - 1, kInterval);
    const bool statsAgree = stats.points == kPoints && std::abs(stats.mean - sum / kPoints) <= 1e-9 * std::abs(sum / kPoints) &&
                            stats.minimum == low && stats.maximum == high;
    if (!statsAgree) std::fprintf(stderr, "the cursor statistics differ from a direct computation\n");
    const bool opened = Window().OpenFile(RecordPath()) && Window().windowTitle().contains("full.kelzord");
    if (!opened) std::fprintf(stderr, "the review window did not show the record\n");
    return statsAgree && opened;
}

}  // namespace

BENCHMARK(BM_ZoomFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PassOverZoomFramePoints)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PanFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PassOverPanFramePoints)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CloseInPanFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PassOverCloseInPanFramePoints)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CursorStatistics)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSum)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenInReviewWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadIntoANewRecord)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!MakeRecord()) {
        std::fprintf(stderr, "the full record could not be written to %s\n", RecordPath().string().c_str());
        return 1;
    }
    // The window's frames and its opening use the second core, so they are judged on the wall clock.
    constexpr bool kAtMost = true;
    constexpr bool kWall = true;
    const std::vector<zor::bench::Ratio> ratios{
        {"zoom frame / pass over its points", "BM_ZoomFrame", "BM_PassOverZoomFramePoints", 1.3, kAtMost, kWall},
        {"pan frame / pass over its points", "BM_PanFrame", "BM_PassOverPanFramePoints", 1.3, kAtMost, kWall},
        {"close-in pan frame / pass over its points", "BM_CloseInPanFrame", "BM_PassOverCloseInPanFramePoints", 0.0,
         kAtMost, kWall},
        {"cursor statistics / plain sum", "BM_CursorStatistics", "BM_PlainSum", 1.5},
        {"open in review window / load into a new record", "BM_OpenInReviewWindow", "BM_LoadIntoANewRecord", 1.3,
         kAtMost, kWall},
    };
    const int status = Checked() ? zor::bench::RunRounds(argc, argv, ratios) : 1;
    fs::remove_all(RecordPath().parent_path());
    return status;
}
