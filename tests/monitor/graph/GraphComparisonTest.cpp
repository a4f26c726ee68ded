// The per-column drawing must give exactly the picture of drawing every segment with QPainter::drawLine,
// on data that stresses it: spikes, steps, not-a-number runs, overflowing rows, point counts around the
// plot width, and hundreds of points per column.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <random>
#include <vector>

#include "GraphBlocks.h"
#include "GraphPainter.h"
#include "GraphTestSupport.h"

namespace zor {
namespace {

using test::OwnedScene;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

enum class Shape {
    Random, RandomWalk, Spikes, NaNRuns, Steps, Alternating, Constant, Ramp, Overflowing, Huge, RareInfinities
};

const Shape kShapes[] = {Shape::Random,   Shape::RandomWalk,  Shape::Spikes,   Shape::NaNRuns,
                         Shape::Steps,    Shape::Alternating, Shape::Constant, Shape::Ramp,
                         Shape::Overflowing, Shape::Huge,     Shape::RareInfinities};

const char* NameOf(Shape shape) {
    switch (shape) {
        case Shape::Random: return "random";
        case Shape::RandomWalk: return "random walk";
        case Shape::Spikes: return "spikes";
        case Shape::NaNRuns: return "not-a-number runs";
        case Shape::Steps: return "steps";
        case Shape::Alternating: return "alternating extremes";
        case Shape::Constant: return "constant";
        case Shape::Ramp: return "ramp";
        case Shape::Overflowing: return "infinities and overflowing rows";
        case Shape::Huge: return "huge values among ordinary ones";
        case Shape::RareInfinities: return "rare infinities and not-a-numbers";
    }
    return "?";
}

// Values around the default limits 0..1, so that some are clamped.
std::vector<double> Generate(Shape shape, int count, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<double> values(static_cast<std::size_t>(count));
    double walk = 0.5;
    for (int k = 0; k < count; ++k) {
        double& v = values[static_cast<std::size_t>(k)];
        switch (shape) {
            case Shape::Random: v = -0.3 + 1.6 * unit(random); break;
            case Shape::RandomWalk: v = walk += 0.02 * (unit(random) - 0.5); break;
            case Shape::Spikes: {
                const double roll = unit(random);
                v = roll < 0.01 ? 5.0 : roll < 0.02 ? -5.0 : roll < 0.025 ? kNaN : 0.5 + 0.01 * unit(random);
                break;
            }
            case Shape::NaNRuns: v = (k / 13) % 4 == 1 ? kNaN : 0.3 + 0.4 * unit(random); break;
            case Shape::Steps: v = (k / 37) % 2 ? 0.8 : 0.2; break;
            case Shape::Alternating: v = k % 2 ? 1.2 : -0.2; break;
            case Shape::Constant: v = 0.5; break;
            case Shape::Ramp: v = static_cast<double>(k) / count; break;
            case Shape::Overflowing: {
                const double pick[] = {kInf, -kInf, -1e10, 1e10, 0.25, 0.75, -5368709.0, -5368708.0};
                v = pick[random() % std::size(pick)];
                break;
            }
            case Shape::Huge: {
                const double roll = unit(random);
                v = roll < 0.02 ? 1e300 : roll < 0.04 ? -1e300 : roll < 0.05 ? -1e10 : 0.5 + 0.3 * unit(random);
                break;
            }
            case Shape::RareInfinities: {
                const double roll = unit(random);
                v = roll < 0.001 ? kInf : roll < 0.002 ? -kInf : roll < 0.003 ? kNaN : 0.2 + 0.6 * unit(random);
                break;
            }
        }
    }
    return values;
}

// All eight channels, each from its own seed, so that traces cross and cover one another.
OwnedScene SceneOf(Shape shape, int count, int width = 580, int height = 440) {
    OwnedScene owned(width, height);
    for (int ch = 0; ch < kChannelCount; ++ch) {
        owned.SetChannel(ch, Generate(shape, count, static_cast<unsigned>(count * 8 + ch)));
    }
    owned.scene.elapsed = count * 0.5;
    return owned;
}

// At ratio 1 and at the ratios of high-density screens, with the values read point by point and from
// summaries kept for them.
void ExpectSamePicture(const GraphScene& scene, std::initializer_list<double> ratios = {1.0, 2.0}) {
    for (double ratio : ratios) {
        GraphScene atRatio = scene;
        atRatio.pixelRatio = ratio;
        SceneBlocks blocks;
        blocks.Rebuild(atRatio);
        QImage perColumn;
        QImage fromBlocks;
        QImage everySegment;
        RenderGraph(perColumn, atRatio, TraceMethod::PerColumn);
        RenderGraph(fromBlocks, atRatio, TraceMethod::PerColumn, &blocks);
        RenderGraph(everySegment, atRatio, TraceMethod::EverySegment);
        const test::ImageDifference difference = test::Compare(perColumn, everySegment);
        EXPECT_EQ(difference.pixels, 0) << "ratio " << ratio << ", first difference at " << difference.firstX
                                        << "," << difference.firstY;
        EXPECT_EQ(test::Compare(fromBlocks, everySegment).pixels, 0) << "ratio " << ratio << ", from summaries";
    }
}

// Around the plot width of 520: one column per point, exactly full, one and two points per column, and
// many points per column with a remainder.
const int kCounts[] = {2, 3, 519, 520, 521, 1039, 1040, 1041, 26007};

TEST(GraphComparison, PerColumnEqualsEverySegmentInCurrentMode) {
    for (Shape shape : kShapes) {
        for (int count : kCounts) {
            SCOPED_TRACE(testing::Message() << NameOf(shape) << ", " << count << " points");
            ExpectSamePicture(SceneOf(shape, count).scene);
        }
    }
}

TEST(GraphComparison, PerColumnEqualsEverySegmentInRelativeMode) {
    const double references[kChannelCount] = {0.5, 0.0, -0.25, 1.0, 0.1, 2.0, 1e-300, 0.7};
    for (Shape shape : {Shape::Random, Shape::Spikes, Shape::Overflowing}) {
        for (int count : {519, 521, 26007}) {
            SCOPED_TRACE(testing::Message() << NameOf(shape) << ", " << count << " points");
            OwnedScene owned = SceneOf(shape, count);
            owned.scene.currentMode = false;
            owned.scene.magnification = 3.0;
            std::copy(std::begin(references), std::end(references), owned.scene.reference);
            ExpectSamePicture(owned.scene);
        }
    }
}

// Odd graph areas: a plot one column wide, plots one or no rows high, plots narrower than nothing, and a
// wide low plot where segments between columns are shallow.
TEST(GraphComparison, PerColumnEqualsEverySegmentOnOddSizes) {
    const QSize sizes[] = {{61, 45}, {100, 41}, {62, 60}, {59, 30}, {40, 100}, {1000, 120}};
    for (QSize size : sizes) {
        for (Shape shape : {Shape::Random, Shape::Steps, Shape::Alternating}) {
            for (int count : {2, 3, 7, 939, 1001}) {
                SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height() << ", " << NameOf(shape)
                                                << ", " << count << " points");
                ExpectSamePicture(SceneOf(shape, count, size.width(), size.height()).scene, {1.0, 2.0, 1.5, 0.75});
            }
        }
    }
}

// Enough points that a full redraw reduces the channels on two cores.
TEST(GraphComparison, PerColumnEqualsEverySegmentWithHundredsOfPointsPerColumn) {
    for (Shape shape : {Shape::Random, Shape::Spikes, Shape::RandomWalk}) {
        SCOPED_TRACE(NameOf(shape));
        ExpectSamePicture(SceneOf(shape, 150001).scene);
    }
}

// Degenerate and extreme limits: equal, upside down, not numbers, infinite, huge.
TEST(GraphComparison, PerColumnEqualsEverySegmentWithExtremeLimits) {
    const struct {
        double lower, upper;
    } limits[] = {{0.5, 0.5}, {1.0, 0.0}, {kNaN, 1.0}, {0.0, kInf}, {-kInf, kInf}, {-1e308, 1e308}, {1e-300, 2e-300}};
    for (const auto& l : limits) {
        for (Shape shape : {Shape::Random, Shape::Overflowing, Shape::Huge}) {
            SCOPED_TRACE(testing::Message() << l.lower << " to " << l.upper << ", " << NameOf(shape));
            OwnedScene owned = SceneOf(shape, 26007);
            owned.scene.lower = l.lower;
            owned.scene.upper = l.upper;
            ExpectSamePicture(owned.scene);
        }
    }
}

// During a run the widget extends its summaries by the points each tick stores; after every redraw the
// picture must be the one drawing every segment gives, also when the plot fills and the points start
// sharing columns, and when a channel comes or goes.
TEST(GraphComparison, SummariesExtendedPointByPointKeepThePicture) {
    for (double ratio : {1.0, 2.0}) {
        for (Shape shape : {Shape::Spikes, Shape::Overflowing, Shape::RareInfinities}) {
            SCOPED_TRACE(testing::Message() << "ratio " << ratio << ", " << NameOf(shape));
            OwnedScene owned = SceneOf(shape, 12000);
            GraphScene& scene = owned.scene;
            scene.pixelRatio = ratio;
            SceneBlocks blocks;
            const int counts[] = {2, 3, 100, 519, 520, 521, 1039, 1040, 1041, 1500, 4095, 4096, 4097, 9000, 12000};
            for (int count : counts) {
                scene.count = count;
                scene.present[3] = count < 4000 || count > 9000;  // leaves, then returns with more points
                blocks.Extend(scene);
                QImage fromBlocks;
                QImage everySegment;
                RenderGraph(fromBlocks, scene, TraceMethod::PerColumn, &blocks);
                RenderGraph(everySegment, scene, TraceMethod::EverySegment);
                ASSERT_EQ(test::Compare(fromBlocks, everySegment).pixels, 0) << count << " points";
            }
        }
    }
}

}  // namespace
}  // namespace zor
