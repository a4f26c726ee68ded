#include "CursorStats.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace zor::review {
namespace {

constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

// Four lanes of sums side by side: two pairs in the compiler's vector type of two doubles (one SSE2 or
// NEON register), so that one pass runs at the speed of the loads rather than of one chain of
// additions. No branch: a missing point adds nothing, and the comparisons, false for a not-a-number, keep
// the extremes as they were. The squares are of the distance from a shift (the first value present), so
// that a small spread on a large current keeps its digits.
using Two = double __attribute__((vector_size(16)));
using TwoCounts = std::int64_t __attribute__((vector_size(16)));

struct Pair {
    Two sum = {};
    Two squares = {};
    Two low;
    Two high;
    TwoCounts present = {};  // minus the count: a true comparison is -1 in each lane

    Pair() {
        constexpr double kInfinity = std::numeric_limits<double>::infinity();
        low = Two{kInfinity, kInfinity};
        high = -low;
    }
    void Add(Two v, Two shift) {
        const TwoCounts here = v == v;
        const Two d = here ? v - shift : Two{};
        sum += d;
        squares += d * d;
        low = v < low ? v : low;
        high = v > high ? v : high;
        present += here;
    }
};

struct Lanes {
    Pair pairs[2];
    Two shift;

    explicit Lanes(double shiftBy) : shift{shiftBy, shiftBy} {}
    void Add(const double* four) {
        Two a;
        Two b;
        std::memcpy(&a, four, sizeof a);
        std::memcpy(&b, four + 2, sizeof b);
        pairs[0].Add(a, shift);
        pairs[1].Add(b, shift);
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
    Lanes lanes(shift);
    std::int64_t k = first;
    for (; k + 4 <= last + 1; k += 4) lanes.Add(values + k);
    constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
    double tail[4] = {kNan, kNan, kNan, kNan};
    for (int lane = 0; k <= last; ++k, ++lane) tail[lane] = values[k];
    lanes.Add(tail);
    double sum = 0.0;
    double squares = 0.0;
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
    for (const Pair& pair : lanes.pairs) {
        for (int lane = 0; lane < 2; ++lane) {
            sum += pair.sum[lane];
            squares += pair.squares[lane];
            low = pair.low[lane] < low ? pair.low[lane] : low;
            high = pair.high[lane] > high ? pair.high[lane] : high;
            stats.points -= pair.present[lane];
        }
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
