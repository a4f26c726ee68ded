#include "GraphRowSpan.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define ZOR_GRAPH_SSE2 1
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define ZOR_GRAPH_AVX 1
#include <immintrin.h>
#endif

namespace zor {
namespace {

constexpr double kIntLimit = 2147483648.0;  // 2^31, the first double whose truncation does not fit an int

// The terms of RowOf's mapping, hoisted out of the per-point loop; each is computed by the same
// operations, so every row comes out bit for bit as RowOf would compute it.
struct RowTerms {
    double reference;
    double low;
    double span;
    double height;
    double top;
    double bottom;
};

RowTerms TermsOf(const RowScale& scale) {
    return {scale.reference, scale.low, scale.high - scale.low, static_cast<double>(scale.bottom - scale.top),
            static_cast<double>(scale.top), static_cast<double>(scale.bottom)};
}

// RowOf before its final truncation, with the clamp applied first. Truncation is monotone and leaves the
// integer bounds unchanged, so clamping before or after it gives the same row; doing it before lets a
// column's row range be kept in doubles and truncated once.
template <bool kDivide>
double ClampedRow(double value, const RowTerms& terms) {
    const double t = kDivide ? value / terms.reference : value;
    const double row = terms.bottom - (t - terms.low) / terms.span * terms.height;
    double clamped = row < kIntLimit ? row : terms.top;  // not a number or too large: the top edge
    clamped = clamped < terms.top ? terms.top : clamped;
    return clamped > terms.bottom ? terms.bottom : clamped;
}

struct RowRange {
    double min;
    double max;
};

template <bool kDivide>
void WidenRange(const double* values, std::int64_t begin, std::int64_t end, const RowTerms& terms,
                RowRange& range) {
    for (std::int64_t k = begin; k < end; ++k) {
        const double row = ClampedRow<kDivide>(values[k], terms);
        range.min = row < range.min ? row : range.min;
        range.max = row > range.max ? row : range.max;
    }
}

#ifdef ZOR_GRAPH_SSE2
// Two points per step: the division dominates a column's cost, and the packed division halves it.
template <bool kDivide>
std::int64_t WidenRangePacked(const double* values, std::int64_t begin, std::int64_t end,
                              const RowTerms& terms, RowRange& range) {
    const __m128d reference = _mm_set1_pd(terms.reference);
    const __m128d low = _mm_set1_pd(terms.low);
    const __m128d span = _mm_set1_pd(terms.span);
    const __m128d height = _mm_set1_pd(terms.height);
    const __m128d top = _mm_set1_pd(terms.top);
    const __m128d bottom = _mm_set1_pd(terms.bottom);
    const __m128d limit = _mm_set1_pd(kIntLimit);
    __m128d lowest = _mm_set1_pd(range.min);
    __m128d highest = _mm_set1_pd(range.max);
    std::int64_t k = begin;
    for (; k + 2 <= end; k += 2) {
        __m128d t = _mm_loadu_pd(values + k);
        if constexpr (kDivide) t = _mm_div_pd(t, reference);
        const __m128d row = _mm_sub_pd(bottom, _mm_mul_pd(_mm_div_pd(_mm_sub_pd(t, low), span), height));
        const __m128d fits = _mm_cmplt_pd(row, limit);  // false for not-a-number
        __m128d clamped = _mm_or_pd(_mm_and_pd(fits, row), _mm_andnot_pd(fits, top));
        clamped = _mm_min_pd(_mm_max_pd(clamped, top), bottom);
        lowest = _mm_min_pd(lowest, clamped);
        highest = _mm_max_pd(highest, clamped);
    }
    double lanes[2];
    _mm_storeu_pd(lanes, lowest);
    range.min = std::min(lanes[0], lanes[1]);
    _mm_storeu_pd(lanes, highest);
    range.max = std::max(lanes[0], lanes[1]);
    return k;
}
#endif

#ifdef ZOR_GRAPH_AVX
// Four points per step where the processor has AVX. Beyond the wider step, the AVX encoding matters in
// itself: Qt's raster code can return with the upper halves of the vector registers in use, and every
// instruction in the older SSE encoding then waits on them (measured: the reduction ran five times
// slower). This function clears them when it returns, for the code after it.
template <bool kDivide>
__attribute__((target("avx"))) std::int64_t WidenRangeWide(const double* values, std::int64_t begin,
                                                            std::int64_t end, const RowTerms& terms,
                                                            RowRange& range) {
    const __m256d reference = _mm256_set1_pd(terms.reference);
    const __m256d low = _mm256_set1_pd(terms.low);
    const __m256d span = _mm256_set1_pd(terms.span);
    const __m256d height = _mm256_set1_pd(terms.height);
    const __m256d top = _mm256_set1_pd(terms.top);
    const __m256d bottom = _mm256_set1_pd(terms.bottom);
    const __m256d limit = _mm256_set1_pd(kIntLimit);
    __m256d lowest = _mm256_set1_pd(range.min);
    __m256d highest = _mm256_set1_pd(range.max);
    std::int64_t k = begin;
    for (; k + 4 <= end; k += 4) {
        __m256d t = _mm256_loadu_pd(values + k);
        if constexpr (kDivide) t = _mm256_div_pd(t, reference);
        const __m256d row =
            _mm256_sub_pd(bottom, _mm256_mul_pd(_mm256_div_pd(_mm256_sub_pd(t, low), span), height));
        const __m256d fits = _mm256_cmp_pd(row, limit, _CMP_LT_OQ);  // false for not-a-number
        __m256d clamped = _mm256_blendv_pd(top, row, fits);
        clamped = _mm256_min_pd(_mm256_max_pd(clamped, top), bottom);
        lowest = _mm256_min_pd(lowest, clamped);
        highest = _mm256_max_pd(highest, clamped);
    }
    double lanes[4];
    _mm256_storeu_pd(lanes, lowest);
    range.min = std::min(std::min(lanes[0], lanes[1]), std::min(lanes[2], lanes[3]));
    _mm256_storeu_pd(lanes, highest);
    range.max = std::max(std::max(lanes[0], lanes[1]), std::max(lanes[2], lanes[3]));
    return k;
}

bool HasAvx() {
    static const bool hasAvx = __builtin_cpu_supports("avx");
    return hasAvx;
}
#endif

// The values' side, one point at a time (without AVX, and for the points a vector step leaves): smallest
// and largest finite value and which non-finite values occur. No division.
void WidenValues(const double* values, std::int64_t begin, std::int64_t end, ValueRange& range) {
    for (std::int64_t k = begin; k < end; ++k) {
        const double v = values[k];
        if (std::isfinite(v)) {
            range.low = v < range.low ? v : range.low;
            range.high = v > range.high ? v : range.high;
        } else if (std::isnan(v)) {
            range.special |= ValueRange::kNotANumber;
        } else {
            range.special |= v > 0 ? ValueRange::kPlusInfinity : ValueRange::kMinusInfinity;
        }
    }
}

#ifdef ZOR_GRAPH_AVX
struct WideRange {
    __m256d low;
    __m256d high;
    __m256d notANumber;
    __m256d plusInfinity;
    __m256d minusInfinity;
};

__attribute__((target("avx"), always_inline)) inline void WidenWide(__m256d v, WideRange& wide) {
    const __m256d infinity = _mm256_set1_pd(std::numeric_limits<double>::infinity());
    const __m256d minusInfinity = _mm256_set1_pd(-std::numeric_limits<double>::infinity());
    const __m256d magnitude = _mm256_andnot_pd(_mm256_set1_pd(-0.0), v);
    const __m256d finite = _mm256_cmp_pd(magnitude, infinity, _CMP_LT_OQ);  // false for not-a-number
    wide.low = _mm256_min_pd(_mm256_blendv_pd(infinity, v, finite), wide.low);
    wide.high = _mm256_max_pd(_mm256_blendv_pd(minusInfinity, v, finite), wide.high);
    wide.notANumber = _mm256_or_pd(wide.notANumber, _mm256_cmp_pd(v, v, _CMP_UNORD_Q));
    wide.plusInfinity = _mm256_or_pd(wide.plusInfinity, _mm256_cmp_pd(v, infinity, _CMP_EQ_OQ));
    wide.minusInfinity = _mm256_or_pd(wide.minusInfinity, _mm256_cmp_pd(v, minusInfinity, _CMP_EQ_OQ));
}

// Eight points per step in two independent sets of accumulators, so the minimum and maximum chains do not
// wait on each other. Like WidenRangeWide it leaves the upper register halves clean when it returns.
__attribute__((target("avx"))) std::int64_t WidenValuesWide(const double* values, std::int64_t begin,
                                                             std::int64_t end, ValueRange& range) {
    const __m256d none = _mm256_setzero_pd();
    WideRange a{_mm256_set1_pd(range.low), _mm256_set1_pd(range.high), none, none, none};
    WideRange b = a;
    std::int64_t k = begin;
    for (; k + 8 <= end; k += 8) {
        WidenWide(_mm256_loadu_pd(values + k), a);
        WidenWide(_mm256_loadu_pd(values + k + 4), b);
    }
    for (; k + 4 <= end; k += 4) WidenWide(_mm256_loadu_pd(values + k), a);
    double lanes[8];
    _mm256_storeu_pd(lanes, _mm256_min_pd(a.low, b.low));
    for (int i = 0; i < 4; ++i) range.low = lanes[i] < range.low ? lanes[i] : range.low;
    _mm256_storeu_pd(lanes, _mm256_max_pd(a.high, b.high));
    for (int i = 0; i < 4; ++i) range.high = lanes[i] > range.high ? lanes[i] : range.high;
    if (_mm256_movemask_pd(_mm256_or_pd(a.notANumber, b.notANumber)) != 0) range.special |= ValueRange::kNotANumber;
    if (_mm256_movemask_pd(_mm256_or_pd(a.plusInfinity, b.plusInfinity)) != 0) {
        range.special |= ValueRange::kPlusInfinity;
    }
    if (_mm256_movemask_pd(_mm256_or_pd(a.minusInfinity, b.minusInfinity)) != 0) {
        range.special |= ValueRange::kMinusInfinity;
    }
    return k;
}

// The common case first: with no infinity among them, the smallest and largest values that are numbers
// are the finite ones, and the pass needs only a minimum, a maximum and a not-a-number test per point,
// which keeps it at the speed of memory. A minimum or maximum that comes out infinite sends the caller
// to WidenValuesWide. The not-a-number values drop out because the comparison returns its second operand
// for them.
__attribute__((target("avx"))) bool WidenOrdinaryWide(const double* values, std::int64_t begin, std::int64_t end,
                                                        ValueRange& range) {
    const __m256d none = _mm256_setzero_pd();
    __m256d lowA = _mm256_set1_pd(range.low), lowB = lowA;
    __m256d highA = _mm256_set1_pd(range.high), highB = highA;
    __m256d notANumberA = none, notANumberB = none;
    std::int64_t k = begin;
    for (; k + 8 <= end; k += 8) {
        const __m256d a = _mm256_loadu_pd(values + k);
        const __m256d b = _mm256_loadu_pd(values + k + 4);
        lowA = _mm256_min_pd(a, lowA);
        lowB = _mm256_min_pd(b, lowB);
        highA = _mm256_max_pd(a, highA);
        highB = _mm256_max_pd(b, highB);
        notANumberA = _mm256_or_pd(notANumberA, _mm256_cmp_pd(a, a, _CMP_UNORD_Q));
        notANumberB = _mm256_or_pd(notANumberB, _mm256_cmp_pd(b, b, _CMP_UNORD_Q));
    }
    double lanes[4];
    ValueRange found = range;
    _mm256_storeu_pd(lanes, _mm256_min_pd(lowA, lowB));
    for (double lane : lanes) found.low = lane < found.low ? lane : found.low;
    _mm256_storeu_pd(lanes, _mm256_max_pd(highA, highB));
    for (double lane : lanes) found.high = lane > found.high ? lane : found.high;
    if (_mm256_movemask_pd(_mm256_or_pd(notANumberA, notANumberB)) != 0) found.special |= ValueRange::kNotANumber;
    WidenValues(values, k, end, found);
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    if (found.low == -kInfinity || found.high == kInfinity) return false;
    range = found;
    return true;
}

// The smallest and largest of one block's points, lane by lane, and whether a lane met a not-a-number.
// The minimum and maximum are taken in a tree, not along a running value, so that the points' loads and
// comparisons do not wait on each other (the block's size is a constant, so the tree is laid out whole);
// a tree passes a not-a-number on as it comes (the instruction returns its second operand when either is
// one), so a block that holds one is taken again point by point and its lanes here mean nothing.
template <int kPoints>
__attribute__((target("avx"), always_inline)) inline void BlockLanes(const double* block, __m256d& low,
                                                                     __m256d& high, __m256d& notANumber) {
    static_assert(kPoints % 8 == 0);
    if constexpr (kPoints == 8) {
        const __m256d x = _mm256_loadu_pd(block);
        const __m256d y = _mm256_loadu_pd(block + 4);
        low = _mm256_min_pd(x, y);
        high = _mm256_max_pd(x, y);
        notANumber = _mm256_cmp_pd(x, y, _CMP_UNORD_Q);
    } else {
        __m256d lowA, highA, oddA, lowB, highB, oddB;
        BlockLanes<kPoints / 2>(block, lowA, highA, oddA);
        BlockLanes<kPoints / 2>(block + kPoints / 2, lowB, highB, oddB);
        low = _mm256_min_pd(lowA, lowB);
        high = _mm256_max_pd(highA, highB);
        notANumber = _mm256_or_pd(oddA, oddB);
    }
}

// Four blocks' lanes folded into one vector whose lane i is block i's: a transpose by halves, so that
// the four summaries are stored with one instruction each instead of being folded one block at a time
// through scalar registers.
__attribute__((target("avx"), always_inline)) inline __m256d LowestOfFour(__m256d a, __m256d b, __m256d c,
                                                                          __m256d d) {
    const __m256d ab = _mm256_min_pd(_mm256_unpacklo_pd(a, b), _mm256_unpackhi_pd(a, b));
    const __m256d cd = _mm256_min_pd(_mm256_unpacklo_pd(c, d), _mm256_unpackhi_pd(c, d));
    return _mm256_min_pd(_mm256_permute2f128_pd(ab, cd, 0x20), _mm256_permute2f128_pd(ab, cd, 0x31));
}

__attribute__((target("avx"), always_inline)) inline __m256d HighestOfFour(__m256d a, __m256d b, __m256d c,
                                                                           __m256d d) {
    const __m256d ab = _mm256_max_pd(_mm256_unpacklo_pd(a, b), _mm256_unpackhi_pd(a, b));
    const __m256d cd = _mm256_max_pd(_mm256_unpacklo_pd(c, d), _mm256_unpackhi_pd(c, d));
    return _mm256_max_pd(_mm256_permute2f128_pd(ab, cd, 0x20), _mm256_permute2f128_pd(ab, cd, 0x31));
}

void SummariseBlock(const double* block, int blockPoints, double& low, double& high, unsigned char& special) {
    const ValueRange range = RangeOfValues(block, 0, blockPoints);
    low = range.low;
    high = range.high;
    special = static_cast<unsigned char>(range.special);
}

// Whole blocks of kPoints four at a time. A summary pass is worth its memory only if it keeps up with
// it: per block it costs the points' loads and a tree of minima and maxima, nothing folded through scalar
// registers. The rare blocks with a not-a-number or an infinity (a minimum or maximum that comes out
// infinite) are taken again by RangeOfValues, which tells the three kinds apart.
template <int kPoints>
__attribute__((target("avx"))) void RangesOfBlocksWide(const double* values, std::int64_t blocks, double* low,
                                                         double* high, unsigned char* special) {
    const __m256d plusInfinity = _mm256_set1_pd(std::numeric_limits<double>::infinity());
    const __m256d minusInfinity = _mm256_set1_pd(-std::numeric_limits<double>::infinity());
    std::int64_t b = 0;
    for (; b + 4 <= blocks; b += 4) {
        const double* block = values + b * kPoints;
        __m256d low0, low1, low2, low3, high0, high1, high2, high3, odd0, odd1, odd2, odd3;
        BlockLanes<kPoints>(block, low0, high0, odd0);
        BlockLanes<kPoints>(block + kPoints, low1, high1, odd1);
        BlockLanes<kPoints>(block + 2 * kPoints, low2, high2, odd2);
        BlockLanes<kPoints>(block + 3 * kPoints, low3, high3, odd3);
        const __m256d lows = LowestOfFour(low0, low1, low2, low3);
        const __m256d highs = HighestOfFour(high0, high1, high2, high3);
        _mm256_storeu_pd(low + b, lows);
        _mm256_storeu_pd(high + b, highs);
        const __m256d notANumber = _mm256_or_pd(_mm256_or_pd(odd0, odd1), _mm256_or_pd(odd2, odd3));
        const __m256d infinite = _mm256_or_pd(_mm256_cmp_pd(lows, minusInfinity, _CMP_EQ_OQ),
                                              _mm256_cmp_pd(highs, plusInfinity, _CMP_EQ_OQ));
        const std::uint32_t ordinary = 0;
        std::memcpy(special + b, &ordinary, sizeof ordinary);
        if (_mm256_movemask_pd(_mm256_or_pd(notANumber, infinite)) != 0) {
            for (int i = 0; i < 4; ++i) SummariseBlock(block + i * kPoints, kPoints, low[b + i], high[b + i], special[b + i]);
        }
    }
    for (; b < blocks; ++b) SummariseBlock(values + b * kPoints, kPoints, low[b], high[b], special[b]);
}

// The block sizes the fast way is laid out for; false for others.
bool RangesOfBlocksWide(const double* values, std::int64_t blocks, int blockPoints, double* low, double* high,
                        unsigned char* special) {
    switch (blockPoints) {
        case 8: RangesOfBlocksWide<8>(values, blocks, low, high, special); return true;
        case 16: RangesOfBlocksWide<16>(values, blocks, low, high, special); return true;
        case 32: RangesOfBlocksWide<32>(values, blocks, low, high, special); return true;
        case 64: RangesOfBlocksWide<64>(values, blocks, low, high, special); return true;
        default: return false;
    }
}

// A column's middle covers some sixty blocks, and its first block moves on every few dozen ticks of a run.
__attribute__((target("avx"))) std::int64_t WidenSummariesWide(const double* low, const double* high,
                                                                std::int64_t blocks, ValueRange& range) {
    __m256d lowA = _mm256_set1_pd(range.low), lowB = lowA;
    __m256d highA = _mm256_set1_pd(range.high), highB = highA;
    std::int64_t b = 0;
    for (; b + 8 <= blocks; b += 8) {
        lowA = _mm256_min_pd(lowA, _mm256_loadu_pd(low + b));
        lowB = _mm256_min_pd(lowB, _mm256_loadu_pd(low + b + 4));
        highA = _mm256_max_pd(highA, _mm256_loadu_pd(high + b));
        highB = _mm256_max_pd(highB, _mm256_loadu_pd(high + b + 4));
    }
    double lanes[4];
    _mm256_storeu_pd(lanes, _mm256_min_pd(lowA, lowB));
    for (double lane : lanes) range.low = lane < range.low ? lane : range.low;
    _mm256_storeu_pd(lanes, _mm256_max_pd(highA, highB));
    for (double lane : lanes) range.high = lane > range.high ? lane : range.high;
    return b;
}
#endif

template <bool kDivide>
RowRange RangeOfRows(const double* values, std::int64_t begin, std::int64_t end, const RowTerms& terms) {
    const double first = ClampedRow<kDivide>(values[begin], terms);
    RowRange range{first, first};
    std::int64_t k = begin + 1;
#ifdef ZOR_GRAPH_AVX
    if (HasAvx()) k = WidenRangeWide<kDivide>(values, k, end, terms, range);
#endif
#ifdef ZOR_GRAPH_SSE2
    k = WidenRangePacked<kDivide>(values, k, end, terms, range);
#endif
    WidenRange<kDivide>(values, k, end, terms, range);
    return range;
}

}  // namespace

ValueRange RangeOfValues(const double* values, std::int64_t begin, std::int64_t end) {
    ValueRange range;
    std::int64_t k = begin;
#ifdef ZOR_GRAPH_AVX
    if (end - begin >= 8 && HasAvx()) {
        if (WidenOrdinaryWide(values, begin, end, range)) return range;
        k = WidenValuesWide(values, k, end, range);
    }
#endif
    WidenValues(values, k, end, range);
    return range;
}

void RangesOfBlocks(const double* values, std::int64_t blocks, int blockPoints, double* low, double* high,
                    unsigned char* special) {
#ifdef ZOR_GRAPH_AVX
    if (HasAvx() && RangesOfBlocksWide(values, blocks, blockPoints, low, high, special)) return;
#endif
    for (std::int64_t b = 0; b < blocks; ++b) {
        const ValueRange range = RangeOfValues(values, b * blockPoints, (b + 1) * blockPoints);
        low[b] = range.low;
        high[b] = range.high;
        special[b] = static_cast<unsigned char>(range.special);
    }
}

ValueRange RangeOfSummaries(const double* low, const double* high, const unsigned char* special,
                            std::int64_t blocks) {
    ValueRange range;
    std::int64_t b = 0;
#ifdef ZOR_GRAPH_AVX
    if (blocks >= 8 && HasAvx()) b = WidenSummariesWide(low, high, blocks, range);
#endif
    for (; b < blocks; ++b) {
        range.low = low[b] < range.low ? low[b] : range.low;
        range.high = high[b] > range.high ? high[b] : range.high;
    }
    // Eight flags at a time: most blocks have none.
    std::uint64_t flags = 0;
    std::int64_t f = 0;
    for (; f + 8 <= blocks; f += 8) {
        std::uint64_t eight;
        std::memcpy(&eight, special + f, sizeof eight);
        flags |= eight;
    }
    for (; f < blocks; ++f) flags |= special[f];
    for (; flags != 0; flags >>= 8) range.special |= static_cast<unsigned>(flags & 0xFFu);
    return range;
}

// A finite run whose ends both stay below the overflow keeps every row between theirs, since the mapping
// keeps the order of the values there (each operation of it is correctly rounded, hence monotonic); a
// not-a-number or an infinity has one row of its own.
bool RowSpanOfRange(const ValueRange& range, const RowScale& scale, RowSpan& span) {
    if (IsConstantScale(scale)) {
        const int row = RowOf(0.0, scale);
        span = {row, row};
        return true;
    }
    int lowest = INT_MAX;
    int highest = INT_MIN;
    const auto take = [&](double value) {
        const int row = RowOf(value, scale);
        lowest = std::min(lowest, row);
        highest = std::max(highest, row);
    };
    if (range.HasFinite()) {
        const double low = MappedRow(range.low, scale);
        const double high = MappedRow(range.high, scale);
        if (!RowBelowOverflow(low) || !RowBelowOverflow(high)) return false;
        const int lowRow = RowOfMapped(low, scale);
        const int highRow = RowOfMapped(high, scale);
        lowest = std::min(lowRow, highRow);
        highest = std::max(lowRow, highRow);
    }
    if (range.special & ValueRange::kNotANumber) take(std::numeric_limits<double>::quiet_NaN());
    if (range.special & ValueRange::kPlusInfinity) take(std::numeric_limits<double>::infinity());
    if (range.special & ValueRange::kMinusInfinity) take(-std::numeric_limits<double>::infinity());
    span = {lowest, highest};
    return true;
}

RowSpan RowSpanOf(const double* values, std::int64_t begin, std::int64_t end, const RowScale& scale) {
    const RowTerms terms = TermsOf(scale);
    const RowRange range = scale.divideByReference ? RangeOfRows<true>(values, begin, end, terms)
                                                   : RangeOfRows<false>(values, begin, end, terms);
    return {static_cast<int>(range.min), static_cast<int>(range.max)};
}

}  // namespace zor
