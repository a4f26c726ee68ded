#include "CursorStats.h"

#include <cmath>
#include <algorithm>
#include <limits>

namespace zor::review {
namespace {

constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

// Four lanes of sums side by side, so that one pass runs at the speed of the loads rather than of one
// chain of additions. The squares are of the distance from a shift (the first value present), so that a
// small spread on a large current keeps its digits.
struct Lanes {
    double sum[4] = {};
    double squares[4] = {};
    double low[4];
    double high[4];
    std::int64_t present[4] = {};

    Lanes() {
        for (int i = 0; i < 4; ++i) {
            low[i] = std::numeric_limits<double>::infinity();
            high[i] = -std::numeric_limits<double>::infinity();
        }
    }
    void Add(int lane, double v, double shift) {
        if (v != v) return;
        const double d = v - shift;
        sum[lane] += d;
        squares[lane] += d * d;
        low[lane] = v < low[lane] ? v : low[lane];
        high[lane] = v > high[lane] ? v : high[lane];
        ++present[lane];
    }
};

// The trapezoids over the intervals whose two ends are both present; only needed when a point is missing.
double TrapezoidsWithGaps(const double* values, std::int64_t first, std::int64_t last) {
    double twice = 0.0;
    for (std::int64_t k = first; k < last; ++k) {
        const double a = values[k];
        const double b = values[k + 1];
        if (a == a && b == b) twice += a + b;
    }
    return twice / 2;
}

}  // namespace

OutputStats StatsBetween(const double* values, std::int64_t first, std::int64_t last, double interval) {
    OutputStats stats;
    stats.atA = values[first];
    stats.atB = values[last];
    stats.difference = stats.atB - stats.atA;
    double shift = 0.0;
    for (std::int64_t k = first; k <= last; ++k) {
        if (values[k] == values[k]) {
            shift = values[k];
            break;
        }
    }
    Lanes lanes;
    std::int64_t k = first;
    for (; k + 4 <= last + 1; k += 4) {
        for (int lane = 0; lane < 4; ++lane) lanes.Add(lane, values[k + lane], shift);
    }
    for (; k <= last; ++k) lanes.Add(0, values[k], shift);
    double sum = 0.0;
    double squares = 0.0;
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
    for (int lane = 0; lane < 4; ++lane) {
        sum += lanes.sum[lane];
        squares += lanes.squares[lane];
        low = lanes.low[lane] < low ? lanes.low[lane] : low;
        high = lanes.high[lane] > high ? lanes.high[lane] : high;
        stats.points += lanes.present[lane];
    }
    if (stats.points == 0) {
        stats.mean = stats.minimum = stats.maximum = stats.deviation = kNone;
        stats.charge = 0.0;
        return stats;
    }
    const auto n = static_cast<double>(stats.points);
    const double meanShifted = sum / n;
    stats.mean = shift + meanShifted;
    stats.minimum = low;
    stats.maximum = high;
    stats.deviation = std::sqrt(std::max(0.0, squares / n - meanShifted * meanShifted));
    // Without gaps every inner point is the end of two trapezoids and the outer ones of one each.
    const std::int64_t all = last - first + 1;
    const double trapezoids = stats.points == all
                                  ? (sum + shift * n) - (values[first] + values[last]) / 2
                                  : TrapezoidsWithGaps(values, first, last);
    stats.charge = trapezoids * interval;
    return stats;
}

}  // namespace zor::review
