/*
 * Works out new spans of time and values for a zoom, a pan or a fit, reads typed times and places
 * values on the axis. The moves return a changed copy of the span they get; FitValues alone edits
 * one in place. Showing ties the steps together: WithTimes settles the times first, RangeShown
 * gathers the values between them, and FitValues derives the value edges from that range when
 * autoscale is on. ZoomedAt, Panned and FitAllTimes change the times alone and leave the values as
 * they were.
 */
#include "ViewSpan.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace zor::review {
namespace {

constexpr double kMargin = 0.05;

// An interval that is zero, negative or not a number counts as one second, so the width stays
// above zero: 0.5 gives 2 s, 0 gives 4 s.
double Narrowest(double interval) { return kFewestPointsShown * (interval > 0.0 ? interval : 1.0); }

// The first and the last point's times of both series.
std::pair<double, double> WholeTimes(const Series& main, const Series* overlay) {
    double first = main.FirstTime();
    double last = main.LastTime();
    if (overlay != nullptr && overlay->count > 0) {
        first = std::min(first, overlay->FirstTime());
        last = std::max(last, overlay->LastTime());
    }
    return {first, last};
}

}  // namespace

ViewSpan ZoomedAt(const ViewSpan& span, double keep, double factor, double interval, double wholeDuration) {
    // At least Narrowest, since std::clamp needs its upper bound not to lie below its lower one; a
    // very short record would break that.
    const double widest = std::max(10.0 * wholeDuration, Narrowest(interval));
    const double duration = std::clamp(span.Duration() * factor, Narrowest(interval), widest);
    // Where keep lies across the old span, from 0 to 1. With 0 to 100 s, keep 25 and factor 0.5,
    // the share is 0.25 and the new span runs from 12.5 to 62.5. A keep outside the span becomes
    // the nearer edge of the new one.
    const double share = std::clamp((keep - span.timeFrom) / span.Duration(), 0.0, 1.0);
    ViewSpan zoomed = span;
    zoomed.timeFrom = keep - share * duration;
    zoomed.timeTo = zoomed.timeFrom + duration;
    return zoomed;
}

ViewSpan WithTimes(const ViewSpan& span, double from, double to, double interval) {
    if (to < from) std::swap(from, to);
    ViewSpan result = span;
    const double narrowest = Narrowest(interval);
    // Negated so that a width that is not a number is caught too. Two equal times of 10 s at an
    // interval of 1 s become 8 to 12 s.
    if (!(to - from >= narrowest)) {
        const double middle = std::isfinite(from + to) ? (from + to) / 2 : span.timeFrom;
        from = middle - narrowest / 2;
        to = middle + narrowest / 2;
    }
    result.timeFrom = from;
    result.timeTo = to;
    return result;
}

ViewSpan Panned(const ViewSpan& span, double fraction) {
    ViewSpan moved = span;
    const double by = fraction * span.Duration();
    moved.timeFrom += by;
    moved.timeTo += by;
    return moved;
}

void FitValues(ViewSpan& span, const ValueRange& range) {
    if (!range.HasFinite()) return;
    // The margin is taken in decades: a range of 0 to 100 starts at 0.1, spans three decades and
    // gets 0.15 more on each side, about 0.071 to 141.
    if (span.axis == ValueAxis::Logarithmic) {
        // The smallest positive value is not in the range (a zero or a negative value may be its low end).
        const double low = range.low > 0.0 ? range.low : (range.high > 0.0 ? range.high / 1000.0 : 0.0);
        if (!(low > 0.0)) return;
        double decadesLow = std::log10(low);
        double decadesHigh = std::log10(range.high);
        // A constant has no decades to take a margin from, and equal edges would make AxisFraction
        // divide by zero.
        if (decadesHigh - decadesLow < 0.1) {
            decadesLow -= 0.05;
            decadesHigh += 0.05;
        }
        const double margin = (decadesHigh - decadesLow) * kMargin;
        span.valueLow = std::pow(10.0, decadesLow - margin);
        span.valueHigh = std::pow(10.0, decadesHigh + margin);
        return;
    }
    double low = range.low;
    double high = range.high;
    if (high - low < 1e-9 * std::max(1.0, std::fabs(high))) {
        // A constant: a span of 1 µA around it, or of its tenth for large values.
        const double half = std::max(0.5, std::fabs(high) * 0.05);
        low -= half;
        high += half;
    }
    const double margin = (high - low) * kMargin;
    span.valueLow = low - margin;
    span.valueHigh = high + margin;
}

ValueRange RangeShown(SummarisedSeries& main, SummarisedSeries* overlay, const bool (&visible)[kChannelCount],
                      double from, double to) {
    ValueRange range;
    for (SummarisedSeries* record : {&main, overlay}) {
        if (record == nullptr) continue;
        const Series& series = record->series;
        const std::int64_t begin = series.FirstAtOrAfter(from);
        // FirstAtOrAfter gives an exclusive end, so the search starts at the next double above to;
        // a point exactly at to is then counted.
        const std::int64_t end = series.FirstAtOrAfter(std::nextafter(to, std::numeric_limits<double>::infinity()));
        for (int ch = 0; ch < kChannelCount; ++ch) {
            if (visible[ch]) range.Add(record->RangeOf(ch, begin, end));
        }
    }
    return range;
}

ViewSpan Showing(const ViewSpan& span, double from, double to, SummarisedSeries& main, SummarisedSeries* overlay,
                 const bool (&visible)[kChannelCount]) {
    ViewSpan shown = WithTimes(span, from, to, main.series.interval);
    // Uses the times after WithTimes, which may be wider than those asked for, so the values fit
    // what is really in view.
    if (shown.autoscale) FitValues(shown, RangeShown(main, overlay, visible, shown.timeFrom, shown.timeTo));
    return shown;
}

ViewSpan FitAllTimes(const ViewSpan& span, const Series& main, const Series* overlay) {
    const auto [first, last] = WholeTimes(main, overlay);
    return WithTimes(span, first, last, main.interval);
}

ViewSpan FitAll(const ViewSpan& span, SummarisedSeries& main, SummarisedSeries* overlay,
                const bool (&visible)[kChannelCount]) {
    const auto [first, last] = WholeTimes(main.series, overlay != nullptr ? &overlay->series : nullptr);
    return Showing(span, first, last, main, overlay, visible);
}

bool TimeFromText(std::string_view text, double* seconds) {
    // The sign comes off first and applies to the whole sum: "-1:30" is -90, not -30.
    const bool negative = !text.empty() && text.front() == '-';
    if (negative) text.remove_prefix(1);
    double total = 0.0;
    int fields = 0;
    while (true) {
        const std::size_t colon = text.find(':');
        const std::string_view field = text.substr(0, colon);
        const bool last = colon == std::string_view::npos;
        // Whole numbers before a colon; the last field may carry decimals. Minutes and seconds after a
        // colon are two digits below 60.
        double value = 0.0;
        std::size_t digits = 0;
        bool point = false;
        double scale = 0.1;
        for (const char c : field) {
            if (c >= '0' && c <= '9') {
                if (point) {
                    value += (c - '0') * scale;
                    scale /= 10;
                } else {
                    value = value * 10 + (c - '0');
                    ++digits;
                }
            } else if (c == '.' && last && !point) {
                point = true;
            } else {
                return false;
            }
        }
        // Counts only digits before the point, so "5." passes while ".5", "1:" and "1:5" fail. The
        // first field has no upper limit: "90:00" is 5400.
        if (digits == 0 || (fields > 0 && (digits != 2 || value >= 60.0))) return false;
        // Each further field moves the earlier ones up by sixty: "1:02:03.5" goes 1, 62, 3723.5.
        total = total * 60 + value;
        if (++fields > 3) return false;
        if (last) break;
        text.remove_prefix(colon + 1);
    }
    *seconds = negative ? -total : total;
    return true;
}

double AxisFraction(const ViewSpan& span, double value) {
    if (span.axis == ValueAxis::Logarithmic) {
        // Must come before the next test, which would take a value that is not a number for one
        // that is not positive.
        if (std::isnan(value)) return value;
        if (!(value > 0.0)) return -std::numeric_limits<double>::infinity();
        const double low = std::log10(span.valueLow);
        // The share of the decades, not clamped: on an axis from 1 to 100, 10 lies at 0.5 and 1000
        // at 1.5.
        return (std::log10(value) - low) / (std::log10(span.valueHigh) - low);
    }
    return (value - span.valueLow) / (span.valueHigh - span.valueLow);
}

}  // namespace zor::review
