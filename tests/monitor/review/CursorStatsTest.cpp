// The cursor statistics against a point-by-point computation, over spans of every length around the
// pass's groups of four and with missing points (not a number) at the edges, inside and everywhere.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "CursorStats.h"

namespace zor::review {
namespace {

// Marks a missing point. It compares unequal to everything, itself included, so the checks below
// use std::isnan.
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

// The reference takes both ends of the span as included and works in two passes, because the
// deviation needs the finished mean. Without any point the mean is 0/0, not a number, while low
// and high stay at their infinities.
OutputStats Direct(const std::vector<double>& values, std::int64_t first, std::int64_t last, double interval) {
    OutputStats stats;
    double sum = 0.0;
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    for (std::int64_t k = first; k <= last; ++k) {
        const double v = values[static_cast<std::size_t>(k)];
        if (std::isnan(v)) continue;
        sum += v;
        low = std::min(low, v);
        high = std::max(high, v);
        ++stats.points;
    }
    stats.mean = sum / static_cast<double>(stats.points);
    double squares = 0.0;
    for (std::int64_t k = first; k <= last; ++k) {
        const double v = values[static_cast<std::size_t>(k)];
        if (!std::isnan(v)) squares += (v - stats.mean) * (v - stats.mean);
    }
    stats.deviation = std::sqrt(squares / static_cast<double>(stats.points));
    stats.minimum = low;
    stats.maximum = high;
    // Each trapezoid needs a right neighbour, so the loop stops before last. A pair with a missing
    // end adds nothing and the gap is not bridged: 1000 and 1002 at interval 0.1 add 100.1.
    for (std::int64_t k = first; k < last; ++k) {
        const double a = values[static_cast<std::size_t>(k)];
        const double b = values[static_cast<std::size_t>(k + 1)];
        if (!std::isnan(a) && !std::isnan(b)) stats.charge += (a + b) / 2 * interval;
    }
    return stats;
}

struct Gaps {
    const char* name;
    bool (*missing)(std::int64_t k, std::int64_t first, std::int64_t last);
};

// A span of one point loses it under "first" and "last", which reaches the case without points.
// "every third" goes by the index in the array, not by the place in the span.
const Gaps kGaps[] = {
    {"none", [](std::int64_t, std::int64_t, std::int64_t) { return false; }},
    {"first", [](std::int64_t k, std::int64_t first, std::int64_t) { return k == first; }},
    {"last", [](std::int64_t k, std::int64_t, std::int64_t last) { return k == last; }},
    {"every third", [](std::int64_t k, std::int64_t, std::int64_t) { return k % 3 == 1; }},
};

TEST(CursorStats, EqualAPointByPointComputation) {
    for (const Gaps& gaps : kGaps) {
        // Lengths 1 to 13 leave every remainder of a group of four, after up to three whole
        // groups.
        for (std::int64_t length = 1; length <= 13; ++length) {
            for (std::int64_t first : {0, 1, 3}) {
                const std::int64_t last = first + length - 1;
                // Two ordinary values follow last, so a pass that reads beyond the span gets a
                // wrong result.
                std::vector<double> values(static_cast<std::size_t>(last + 3));
                for (std::size_t k = 0; k < values.size(); ++k) values[k] = 1000.0 + std::sin(k * 0.7) * (k % 5);
                for (std::int64_t k = first; k <= last; ++k) {
                    if (gaps.missing(k, first, last)) values[static_cast<std::size_t>(k)] = kNan;
                }
                SCOPED_TRACE(testing::Message() << gaps.name << ", points " << first << " to " << last);
                const OutputStats want = Direct(values, first, last, 0.1);
                const OutputStats got = StatsBetween(values.data(), first, last, 0.1);
                ASSERT_EQ(got.points, want.points);
                // Not a number never equals itself, and the reference's extremes are infinities
                // here, so only the mean is looked at.
                if (want.points == 0) {
                    EXPECT_TRUE(std::isnan(got.mean));
                    continue;
                }
                EXPECT_NEAR(got.mean, want.mean, 1e-9);
                // The extremes are values copied from the input and must match exactly; sums may
                // round differently with the order of adding.
                EXPECT_EQ(got.minimum, want.minimum);
                EXPECT_EQ(got.maximum, want.maximum);
                EXPECT_NEAR(got.deviation, want.deviation, 1e-7);
                EXPECT_NEAR(got.charge, want.charge, 1e-7);
            }
        }
    }
}

TEST(CursorStats, ASpanWithoutAnyPointHasNoStatistics) {
    // Nine points make two groups of four and one left over.
    const std::vector<double> values(9, kNan);
    const OutputStats stats = StatsBetween(values.data(), 0, 8, 1.0);
    EXPECT_EQ(stats.points, 0);
    EXPECT_TRUE(std::isnan(stats.mean) && std::isnan(stats.minimum) && std::isnan(stats.maximum));
    EXPECT_EQ(stats.charge, 0.0);
}

}  // namespace
}  // namespace zor::review
