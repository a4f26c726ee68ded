#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>
#include <limits>
#include <chrono>
#include <numeric>
#include <random>
#include <thread>
#include <vector>

#include "GraphBlocks.h"
#include "GraphGeometry.h"
#include "GraphRowSpan.h"
#include "TwoCores.h"

namespace zor {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The plot of a 580 x 440 graph area: rows 20 (top) to 420 (bottom), 400 rows between them.
RowScale CurrentScale(double lower, double upper) {
    RowScale scale;
    scale.low = lower;
    scale.high = upper;
    scale.top = 20;
    scale.bottom = 420;
    return scale;
}

// Rows 48 to 448: the value -5368708 maps to row 2^31 exactly, the first that does not fit an int.
RowScale ShiftedScale() {
    RowScale scale = CurrentScale(0.0, 1.0);
    scale.top = 48;
    scale.bottom = 448;
    return scale;
}

RowScale RelativeScale(double reference, double magnification) {
    RowScale scale = CurrentScale(1.0, magnification);
    scale.divideByReference = true;
    scale.reference = reference;
    return scale;
}

TEST(GraphGeometry, PlotRectangleKeepsFixedMargins) {
    const PlotRect plot = PlotRectOf(580, 440);
    EXPECT_EQ(plot.left, 50);
    EXPECT_EQ(plot.top, 20);
    EXPECT_EQ(plot.right, 570);
    EXPECT_EQ(plot.bottom, 420);
    EXPECT_EQ(plot.Width(), 520);
    const PlotRect narrow = PlotRectOf(30, 30);  // not normalised: the mapping rules still apply as written
    EXPECT_EQ(narrow.Width(), -30);
    EXPECT_EQ(narrow.bottom, 10);
}

struct RowCase {
    const char* what;
    RowScale scale;
    double value;
    int row;
};

TEST(GraphGeometry, RowOfTruncatesThenClampsToThePlot) {
    const RowCase cases[] = {
        {"halfway", CurrentScale(0.0, 1.0), 0.5, 220},
        {"lower limit on the bottom edge", CurrentScale(0.0, 1.0), 0.0, 420},
        {"upper limit on the top edge", CurrentScale(0.0, 1.0), 1.0, 20},
        {"above the upper limit", CurrentScale(0.0, 1.0), 1.5, 20},
        {"below the lower limit", CurrentScale(0.0, 1.0), -0.2, 420},
        {"truncated toward zero, not rounded", CurrentScale(0.0, 1.0), 0.2501, 319},  // 319.96
        {"just below the top edge truncates onto it", CurrentScale(0.0, 1.0), 0.99875, 20},  // 20.5
        {"just above the top edge truncates above it", CurrentScale(0.0, 1.0), 1.00125, 20},  // 19.5
        {"not a number", CurrentScale(0.0, 1.0), kNaN, 20},
        {"plus infinity", CurrentScale(0.0, 1.0), kInf, 20},
        {"minus infinity overflows onto the top edge", CurrentScale(0.0, 1.0), -kInf, 20},
        {"row 2147483620 still fits an int", CurrentScale(0.0, 1.0), -5368708.0, 420},
        {"row 2147484020 overflows onto the top edge", CurrentScale(0.0, 1.0), -5368709.0, 20},
        {"row 2^31 overflows onto the top edge", ShiftedScale(), -5368708.0, 48},
        {"row 2^31 - 400 fits", ShiftedScale(), -5368707.0, 448},
        {"equal limits, value above", CurrentScale(0.5, 0.5), 0.7, 20},
        {"equal limits, value below", CurrentScale(0.5, 0.5), 0.3, 20},
        {"equal limits, value on them", CurrentScale(0.5, 0.5), 0.5, 20},
        {"limits upside down", CurrentScale(1.0, 0.0), 0.25, 120},
        {"relative: the reference on the bottom edge", RelativeScale(2.0, 2.0), 2.0, 420},
        {"relative: twice the reference on the top edge", RelativeScale(2.0, 2.0), 4.0, 20},
        {"relative: halfway", RelativeScale(2.0, 2.0), 3.0, 220},
        {"relative: no reference yet", RelativeScale(0.0, 2.0), 3.0, 20},
        {"relative: no reference and a zero value", RelativeScale(0.0, 2.0), 0.0, 20},
        {"relative: negative value, no reference", RelativeScale(0.0, 2.0), -3.0, 20},
        {"relative: magnification 1", RelativeScale(2.0, 1.0), 3.0, 20},
    };
    for (const RowCase& c : cases) EXPECT_EQ(RowOf(c.value, c.scale), c.row) << c.what;
}

TEST(GraphGeometry, PlotLowerThanItsMarginsPutsEveryPointOnTheBottomLine) {
    RowScale scale = CurrentScale(0.0, 1.0);
    scale.bottom = 10;  // a 30-pixel-high area: bottom above top
    for (double value : {0.5, -1.0, 2.0, kNaN}) EXPECT_EQ(RowOf(value, scale), 10) << value;
}

struct MappingCase {
    int count;
    int columns;        // device columns of the plot
    int logicalWidth;   // W
};

// The reduction walks columns by their first points; each point must land in the column the mapping
// names, whatever the ratio of points to columns, and at ratios above 1 a column without points must lie
// between two that have some.
TEST(GraphGeometry, ColumnsPartitionThePointsByTheirMapping) {
    const MappingCase cases[] = {
        {1, 520, 520},       {2, 520, 520},      {519, 520, 520},        {520, 520, 520},   {521, 520, 520},
        {1039, 520, 520},    {1041, 520, 520},   {7, 3, 3},              {3, 1, 1},         {1, 1, 1},
        {26007, 520, 520},   {1000000, 520, 520}, {999999, 521, 521},    {1000000, 1000001, 1000001},
        {2, 1040, 520},      {519, 1040, 520},   {520, 1040, 520},       {521, 1040, 520},  {1039, 1040, 520},
        {1041, 1040, 520},   {1000000, 1040, 520}, {300, 780, 520},      {777, 780, 520},   {5, 15, 10},
        {100, 7, 520},       {30, 45, -5}};
    for (const MappingCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " points, " << c.columns << " columns, W " << c.logicalWidth);
        const ColumnMap map = ColumnMapOf(c.count, c.columns, c.logicalWidth);
        const int lastColumn = ColumnOf(c.count - 1, map);
        ASSERT_LT(lastColumn, c.columns);
        EXPECT_EQ(FirstPointOfColumn(0, map), 0);
        EXPECT_GE(FirstPointOfColumn(lastColumn + 1, map), c.count);
        int occupied = 0;
        for (int column = 0; column <= lastColumn; ++column) {
            const std::int64_t first = FirstPointOfColumn(column, map);
            const std::int64_t next = std::min<std::int64_t>(FirstPointOfColumn(column + 1, map), c.count);
            if (first >= next) {
                ASSERT_GT(ColumnOf(first, map), column) << "column " << column;
                continue;
            }
            ++occupied;
            ASSERT_EQ(ColumnOf(first, map), column);
            ASSERT_EQ(ColumnOf(next - 1, map), column);
        }
        if (c.columns == c.logicalWidth) {
            EXPECT_EQ(occupied, std::min(c.count, c.columns)) << "no column skipped";
        }
    }
}

TEST(GraphGeometry, ColumnOffsetsOnePerPointUntilThePlotIsFull) {
    EXPECT_EQ(ColumnOffset(518, 519, 520), 518);  // N = W - 1: own columns, ends two left of the edge
    EXPECT_EQ(ColumnOffset(519, 520, 520), 519);  // N = W: compressed, ends one left of the edge
    EXPECT_EQ(ColumnOffset(520, 521, 520), 519);
    EXPECT_EQ(ColumnOffset(1, 521, 520), 0);      // two points share the first column
    // W * k needs 64 bits long before the point count nears its limit.
    EXPECT_EQ(ColumnOffset(INT_MAX - 1, INT_MAX, 520), 519);
    EXPECT_EQ(FirstPointOfColumn(519, ColumnMapOf(INT_MAX, 520, 520)),
              (519 * static_cast<std::int64_t>(INT_MAX) + 519) / 520);
}

// At twice the density the points keep their logical columns (two device columns apart) until they fill
// the plot, then share the device columns.
TEST(GraphGeometry, AtRatioTwoPointsSpreadOverTheSameShareOfThePlot) {
    const ColumnMap few = ColumnMapOf(300, 1040, 520);
    EXPECT_EQ(ColumnOf(1, few), 2);
    EXPECT_EQ(ColumnOf(299, few), 598);
    const ColumnMap full = ColumnMapOf(520, 1040, 520);
    EXPECT_EQ(ColumnOf(519, full), 1038);
    const ColumnMap many = ColumnMapOf(2080, 1040, 520);
    EXPECT_EQ(ColumnOf(1, many), 0);
    EXPECT_EQ(ColumnOf(2079, many), 1039);
}

TEST(GraphGeometry, NoColumnsWithoutPointsOrPlotWidth) {
    std::vector<ColumnRows> columns(3);
    ReduceToColumns(nullptr, 0, ColumnMapOf(0, 520, 520), CurrentScale(0.0, 1.0), nullptr, columns);
    EXPECT_TRUE(columns.empty());
    const double values[] = {0.5, 0.5};
    columns.resize(3);
    ReduceToColumns(values, 2, ColumnMapOf(2, 0, 0), CurrentScale(0.0, 1.0), nullptr, columns);
    EXPECT_TRUE(columns.empty());
}

// Values that sit on the edges of every rule: rows that are exact integers or halves, rows at and
// beyond the int range, non-finite values, signed zeros and subnormals; one in specialOdds of them, the
// rest ordinary, so that a lone special value decides its column's range.
std::vector<double> AdversarialValues(std::size_t count, std::uint32_t seed, int specialOdds = 3) {
    const double specials[] = {kNaN,    kInf,     -kInf,     0.0,       -0.0,      1.0,        0.5,
                               0.99875, 1.00125,  -5368708.0, -5368709.0, 1e300,   -1e300,     4.9e-324,
                               0.0025,  0.9975,   2.0,       4.0,       3.0,       -1.0,       1e-12};
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> near(0.1, 0.9);
    std::uniform_int_distribution<int> pick(0, specialOdds - 1);
    std::uniform_int_distribution<std::size_t> special(0, std::size(specials) - 1);
    std::vector<double> values(count);
    for (double& v : values) v = pick(random) == 0 ? specials[special(random)] : near(random);
    return values;
}

// The range of values[begin, end) as its definition states it, point by point.
ValueRange RangeByDefinition(const std::vector<double>& values, std::size_t begin, std::size_t end) {
    ValueRange range;
    for (std::size_t k = begin; k < end; ++k) {
        const double v = values[k];
        if (std::isnan(v)) {
            range.special |= ValueRange::kNotANumber;
        } else if (v == kInf) {
            range.special |= ValueRange::kPlusInfinity;
        } else if (v == -kInf) {
            range.special |= ValueRange::kMinusInfinity;
        } else {
            range.low = std::min(range.low, v);
            range.high = std::max(range.high, v);
        }
    }
    return range;
}

::testing::AssertionResult SameSummaries(const std::vector<double>& values, std::int64_t blocks, int blockPoints) {
    std::vector<double> low(static_cast<std::size_t>(blocks)), high(low.size());
    std::vector<unsigned char> special(low.size());
    RangesOfBlocks(values.data(), blocks, blockPoints, low.data(), high.data(), special.data());
    for (std::size_t b = 0; b < low.size(); ++b) {
        const auto points = static_cast<std::size_t>(blockPoints);
        const ValueRange want = RangeByDefinition(values, b * points, (b + 1) * points);
        // A signed zero may stand for either zero: both give every row alike.
        if (low[b] != want.low || high[b] != want.high || special[b] != want.special) {
            return ::testing::AssertionFailure() << "block " << b << ": got " << low[b] << " to " << high[b] << " special "
                                                 << int{special[b]} << ", want " << want.low << " to " << want.high
                                                 << " special " << want.special;
        }
    }
    return ::testing::AssertionSuccess();
}

// The blocks are summarised several at a time; a value that the fast way cannot take (a not-a-number,
// an infinity) or that decides a range (an extreme, a signed zero, a subnormal) must count in its own
// block and no other, wherever it lies in it and whichever block of a group it is in, and a remainder
// of blocks after the last whole group must be summarised too.
TEST(GraphGeometry, BlockSummariesAgreeWithTheirPoints) {
    const double lone[] = {kNaN, kInf, -kInf, -0.0, 0.0, 1e300, -1e300, 4.9e-324, -4.9e-324};
    for (int blockPoints : {8, 12, 32}) {
        for (std::int64_t blocks : {1, 3, 4, 5, 8, 9}) {
            const std::size_t count = static_cast<std::size_t>(blocks * blockPoints);
            for (double value : lone) {
                for (std::size_t at = 0; at < count; ++at) {
                    std::vector<double> values(count, 0.5);
                    values[at] = value;
                    ASSERT_TRUE(SameSummaries(values, blocks, blockPoints))
                        << value << " at " << at << " of " << blocks << " blocks of " << blockPoints;
                }
            }
            // Several kinds in one group of blocks, and blocks of nothing but special values.
            for (std::uint32_t seed = 1; seed <= 20; ++seed) {
                ASSERT_TRUE(SameSummaries(AdversarialValues(count, seed, 1 + static_cast<int>(seed % 4) * 20), blocks,
                                          blockPoints))
                    << "seed " << seed << ", " << blocks << " blocks of " << blockPoints;
            }
            for (double value : {kNaN, kInf, -kInf}) {
                ASSERT_TRUE(SameSummaries(std::vector<double>(count, value), blocks, blockPoints)) << value;
            }
        }
    }
}

// How a reduction gets its values' summaries: none (it reads every point), summaries built at once, or
// summaries extended as the points arrive in uneven steps, as during a run.
enum class Summaries { None, Built, Extended };

const Summaries kSummaries[] = {Summaries::None, Summaries::Built, Summaries::Extended};

PointBlocks BlocksOf(const std::vector<double>& values, Summaries summaries, std::uint32_t seed) {
    PointBlocks blocks;
    const int count = static_cast<int>(values.size());
    if (summaries == Summaries::Built) {
        blocks.Rebuild(values.data(), count);
    } else {
        std::mt19937 random(seed);
        std::uniform_int_distribution<int> step(0, 150);
        for (int n = 0; n < count; n = std::min(count, n + step(random))) blocks.Extend(values.data(), n);
        blocks.Extend(values.data(), count);
    }
    return blocks;
}

// The columns as mapping every point one by one gives them.
std::vector<ColumnRows> ColumnsOfEveryPoint(const std::vector<double>& values, int count, const ColumnMap& map,
                                            const RowScale& scale) {
    std::vector<ColumnRows> expected;
    std::vector<int> points;
    for (int k = 0; k < count; ++k) {
        const int row = RowOf(values[static_cast<std::size_t>(k)], scale);
        const int column = ColumnOf(k, map);
        if (expected.empty() || expected.back().offset != column) {
            expected.push_back({column, row, row, row, row, false});
            points.push_back(0);
        }
        ColumnRows& e = expected.back();
        e.minRow = std::min(e.minRow, row);
        e.maxRow = std::max(e.maxRow, row);
        e.last = row;
        e.several = ++points.back() >= 2;
    }
    return expected;
}

::testing::AssertionResult SameColumns(const std::vector<ColumnRows>& columns, const std::vector<ColumnRows>& expected) {
    if (columns.size() != expected.size()) {
        return ::testing::AssertionFailure() << columns.size() << " columns, want " << expected.size();
    }
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const ColumnRows& got = columns[c];
        const ColumnRows& want = expected[c];
        if (got.offset != want.offset || got.first != want.first || got.minRow != want.minRow ||
            got.maxRow != want.maxRow || got.last != want.last || got.several != want.several) {
            return ::testing::AssertionFailure()
                   << "column " << c << ": got " << got.offset << ":" << got.first << "/" << got.minRow << "/"
                   << got.maxRow << "/" << got.last << " want " << want.offset << ":" << want.first << "/"
                   << want.minRow << "/" << want.maxRow << "/" << want.last;
        }
    }
    return ::testing::AssertionSuccess();
}

void ExpectReductionMatchesEveryPoint(const std::vector<double>& values, const ColumnMap& map,
                                      const RowScale& scale) {
    const int count = static_cast<int>(values.size());
    const std::vector<ColumnRows> expected = ColumnsOfEveryPoint(values, count, map, scale);
    for (Summaries summaries : kSummaries) {
        PointBlocks blocks = BlocksOf(values, summaries, static_cast<std::uint32_t>(count));
        std::vector<ColumnRows> columns;
        ReduceToColumns(values.data(), count, map, scale, summaries == Summaries::None ? nullptr : &blocks, columns);
        ASSERT_TRUE(SameColumns(columns, expected)) << count << " points, summaries " << static_cast<int>(summaries);
    }
}

void ExpectReductionMatchesEveryPoint(const std::vector<double>& values, int width, const RowScale& scale) {
    ExpectReductionMatchesEveryPoint(values, ColumnMapOf(static_cast<int>(values.size()), width, width), scale);
}

RowScale WithLimits(double lower, double upper) { return CurrentScale(lower, upper); }

// Rows come from the values' ranges in bulk; they must agree with RowOf point by point in both modes,
// for column sizes of one, two, odd numbers and several blocks of points, on scales that are degenerate,
// not numbers, infinite or huge, whether the ranges come from the points or from kept summaries.
TEST(GraphGeometry, ReductionAgreesWithTheRowOfEveryPoint) {
    const RowScale scales[] = {CurrentScale(0.0, 1.0),  CurrentScale(0.5, 0.5),   CurrentScale(1.0, 0.0),
                               ShiftedScale(),          WithLimits(kNaN, 1.0),    WithLimits(0.0, kNaN),
                               WithLimits(0.0, kInf),   WithLimits(-kInf, 1.0),   WithLimits(-1e308, 1e308),
                               WithLimits(1e-300, 2e-300),
                               RelativeScale(0.5, 2.0), RelativeScale(0.0, 2.0),  RelativeScale(-1.0, 5.0),
                               RelativeScale(0.5, 1.0), RelativeScale(kInf, 2.0), RelativeScale(kNaN, 2.0),
                               RelativeScale(-0.0, 2.0), RelativeScale(1e-300, 2.0), RelativeScale(0.5, kInf)};
    const std::size_t counts[] = {1, 2, 519, 520, 521, 1040, 1563, 26011, 100003};
    std::uint32_t seed = 1;
    for (const RowScale& scale : scales) {
        for (std::size_t count : counts) {
            SCOPED_TRACE(testing::Message() << count << " points, relative " << scale.divideByReference
                                            << ", reference " << scale.reference << ", " << scale.low << " to "
                                            << scale.high);
            for (int specialOdds : {3, 300, 30000}) {
                ExpectReductionMatchesEveryPoint(AdversarialValues(count, seed++, specialOdds), 520, scale);
            }
        }
    }
}

// At a ratio above 1 columns may hold no point; the reduction leaves them out and keeps every other
// column's offset.
TEST(GraphGeometry, ReductionAtHigherRatiosKeepsTheDeviceColumns) {
    RowScale scale = CurrentScale(0.0, 1.0);
    scale.top = 40;
    scale.bottom = 840;
    std::uint32_t seed = 7;
    for (int count : {2, 300, 519, 521, 777, 1041, 3001, 200003}) {
        for (int columns : {1040, 780}) {
            SCOPED_TRACE(testing::Message() << count << " points, " << columns << " columns");
            ExpectReductionMatchesEveryPoint(AdversarialValues(static_cast<std::size_t>(count), seed++, 300),
                                             ColumnMapOf(count, columns, 520), scale);
        }
    }
}

// During a run the blocks keep the ranges of the columns' ends from one reduction to the next, while the
// record grows a point at a time (the columns' ends move by a point or none), by several points, and
// while the scale changes in between (the ranges are of values, not rows).
TEST(GraphGeometry, ColumnEndsKeptBetweenReductionsFollowTheGrowingRecord) {
    const RowScale scales[] = {CurrentScale(0.0, 1.0), ShiftedScale(), RelativeScale(0.5, 2.0)};
    for (int specialOdds : {3, 300, 30000}) {
        for (int columns : {520, 1040}) {
            SCOPED_TRACE(testing::Message() << "one in " << specialOdds << " special, " << columns << " columns");
            const std::vector<double> values = AdversarialValues(40000, static_cast<std::uint32_t>(specialOdds), specialOdds);
            PointBlocks blocks;
            blocks.Rebuild(values.data(), 20000);
            std::vector<ColumnRows> reduced;
            std::size_t step = 0;
            for (int count = 20000; count < 40000; count += count < 20300 ? 1 : 997, ++step) {
                blocks.Extend(values.data(), count);
                const ColumnMap map = ColumnMapOf(count, columns, 520);
                const RowScale& scale = scales[step % std::size(scales)];
                ReduceToColumns(values.data(), count, map, scale, &blocks, reduced);
                ASSERT_TRUE(SameColumns(reduced, ColumnsOfEveryPoint(values, count, map, scale))) << count << " points";
            }
        }
    }
}

// As the record grows, a column's start leaves whole blocks behind. The range of the blocks left must drop
// a value that is not finite when the block that held it is gone, though the block's finite values lay
// well inside the range (each kind alone, so that no other kind's row covers it).
TEST(GraphGeometry, ColumnMiddlesDropTheBlocksTheirStartLeaves) {
    for (double kind : {kNaN, kInf, -kInf}) {
        SCOPED_TRACE(testing::Message() << kind);
        std::mt19937 random(11);
        std::uniform_real_distribution<double> near(0.1, 0.9);
        std::uniform_int_distribution<int> pick(0, 299);
        std::vector<double> values(52000);
        for (double& v : values) v = pick(random) == 0 ? kind : near(random);
        const RowScale scale = CurrentScale(0.0, 1.0);
        PointBlocks blocks;
        blocks.Rebuild(values.data(), 50000);
        std::vector<ColumnRows> reduced;
        for (int count = 50000; count < 50400; ++count) {
            blocks.Extend(values.data(), count);
            const ColumnMap map = ColumnMapOf(count, 520, 520);
            ReduceToColumns(values.data(), count, map, scale, &blocks, reduced);
            ASSERT_TRUE(SameColumns(reduced, ColumnsOfEveryPoint(values, count, map, scale))) << count << " points";
        }
    }
}

// A record whose columns lose an extreme at nearly every tick (a rising or falling ramp, a sawtooth whose
// teeth are as long as a few blocks) or never hold one alone (a constant): the kept ranges must give way
// to the summaries, made when first needed, and those to the points, as the record grows.
TEST(GraphGeometry, KeptRangesFollowRecordsThatLoseTheirExtremes) {
    struct Shape {
        const char* name;
        double (*value)(int k);
    };
    const Shape shapes[] = {
        {"rising", [](int k) { return k * 1e-5; }},
        {"falling", [](int k) { return 1.0 - k * 1e-5; }},
        {"constant", [](int) { return 0.5; }},
        {"sawtooth", [](int k) { return (k % 97) / 97.0; }},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        std::vector<double> values(62000);
        for (std::size_t k = 0; k < values.size(); ++k) values[k] = shape.value(static_cast<int>(k));
        const RowScale scale = CurrentScale(0.0, 1.0);
        PointBlocks blocks;
        blocks.Rebuild(values.data(), 60000);
        std::vector<ColumnRows> reduced;
        for (int count = 60000; count < 62000; count += count < 60300 ? 1 : 113) {
            blocks.Extend(values.data(), count);
            const ColumnMap map = ColumnMapOf(count, 520, 520);
            ReduceToColumns(values.data(), count, map, scale, &blocks, reduced);
            ASSERT_TRUE(SameColumns(reduced, ColumnsOfEveryPoint(values, count, map, scale))) << count << " points";
        }
    }
}

// Summaries made for one record must not serve another the blocks are rebuilt for, though it has as many
// points: each record grows for a while after its rebuild, so that its columns need their summaries.
TEST(GraphGeometry, SummariesOfARebuiltRecordAreMadeAnew) {
    std::vector<double> rising(31000), falling(31000);
    for (std::size_t k = 0; k < rising.size(); ++k) {
        rising[k] = static_cast<double>(k) / 31000.0;
        falling[k] = 1.0 - rising[k];
    }
    const RowScale scale = CurrentScale(0.0, 1.0);
    PointBlocks blocks;
    std::vector<ColumnRows> reduced;
    for (const std::vector<double>* values : {&rising, &falling, &rising}) {
        blocks.Rebuild(values->data(), 30000);
        for (int count = 30000; count < 30200; ++count) {
            blocks.Extend(values->data(), count);
            const ColumnMap map = ColumnMapOf(count, 520, 520);
            ReduceToColumns(values->data(), count, map, scale, &blocks, reduced);
            ASSERT_TRUE(SameColumns(reduced, ColumnsOfEveryPoint(*values, count, map, scale))) << count << " points";
        }
    }
}

// The blocks keep each column's rows from one reduction to the next where its points stay the same;
// they must not outlive a change of scale (limits, mode, reference, the plot's rows), nor a rebuild from
// other values of the same count.
TEST(GraphGeometry, ColumnRowsKeptBetweenReductionsFollowTheScaleAndTheValues) {
    const RowScale scales[] = {CurrentScale(0.0, 1.0),  CurrentScale(0.0, 1.0),  ShiftedScale(),
                               RelativeScale(0.5, 2.0), RelativeScale(0.25, 2.0), RelativeScale(0.5, 2.0),
                               WithLimits(kNaN, 1.0),   WithLimits(kNaN, 1.0),   CurrentScale(0.25, 1.0)};
    const std::vector<double> first = AdversarialValues(30011, 5, 30);
    const std::vector<double> second = AdversarialValues(30011, 6, 30);
    const int count = static_cast<int>(first.size());
    for (int columns : {520, 1040}) {
        const ColumnMap map = ColumnMapOf(count, columns, 520);
        PointBlocks blocks;
        std::vector<ColumnRows> reduced;
        for (const std::vector<double>* values : {&first, &second, &first}) {
            blocks.Rebuild(values->data(), count);
            for (std::size_t s = 0; s < std::size(scales); ++s) {
                ReduceToColumns(values->data(), count, map, scales[s], &blocks, reduced);
                ASSERT_TRUE(SameColumns(reduced, ColumnsOfEveryPoint(*values, count, map, scales[s])))
                    << "scale " << s << ", " << columns << " columns";
            }
        }
    }
}

TEST(GraphGeometry, ReductionOnAPlotLowerThanItsMargins) {
    RowScale scale = CurrentScale(0.0, 1.0);
    scale.bottom = 10;
    ExpectReductionMatchesEveryPoint(AdversarialValues(2087, 99), 7, scale);
}

// Every item is made once, on either thread, and used on this one in order, each after it was made, also
// when the items made early take longest (the helper is still making one that this thread waits for), and
// with one helper lent for one piece of work after another.
TEST(TwoCores, EveryItemIsMadeOnceAndUsedInOrderAfterItWasMade) {
    TwoCores cores;
    for (int count : {0, 1, 2, 9, 9}) {
        std::vector<int> made(static_cast<std::size_t>(count), 0);
        std::vector<int> used;
        cores.MakeAndUseInOrder(
            count,
            [&](int i) {
                if (i < 3) std::this_thread::sleep_for(std::chrono::milliseconds(3 - i));
                ++made[static_cast<std::size_t>(i)];
            },
            [&](int i) {
                EXPECT_EQ(made[static_cast<std::size_t>(i)], 1) << i;
                used.push_back(i);
            });
        std::vector<int> inOrder(static_cast<std::size_t>(count));
        std::iota(inOrder.begin(), inOrder.end(), 0);
        EXPECT_EQ(used, inOrder);
        EXPECT_EQ(made, std::vector<int>(static_cast<std::size_t>(count), 1));
    }
}

// A job run aside goes on while this thread does, and whatever the helper is given next waits for it.
TEST(TwoCores, AJobRunAsideEndsBeforeTheHelperTakesMoreWork) {
    TwoCores cores;
    std::atomic<bool> asideDone{false};
    ASSERT_TRUE(cores.RunAside([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        asideDone = true;
    }));
    std::atomic<int> madeBeforeIt{0};
    cores.MakeAndUseInOrder(
        4, [&](int) { madeBeforeIt += asideDone ? 0 : 1; }, [](int) {});
    EXPECT_TRUE(asideDone);
    EXPECT_EQ(madeBeforeIt, 0);
    ASSERT_TRUE(cores.RunAside([&] { asideDone = false; }));
    cores.WaitAside();
    EXPECT_FALSE(asideDone);
}

}  // namespace
}  // namespace zor
