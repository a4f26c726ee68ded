// What the review window shows: a span of time, a span of values on a linear or a logarithmic axis, taken
// from the points shown (autoscale) or fixed by the operator, and the moves between spans (zoom at a
// point, pan, fit all). Plain numbers, so the window and zor-cli plot show the same span the same way.
#ifndef ZOR_MONITOR_REVIEW_VIEWSPAN_H
#define ZOR_MONITOR_REVIEW_VIEWSPAN_H

#include <string_view>

#include "ReviewSeries.h"

namespace zor::review {

enum class ValueAxis { Linear, Logarithmic };

struct ViewSpan {
    double timeFrom = 0.0;  // seconds, at the plot's left edge
    double timeTo = 1.0;    // at its right edge; always above timeFrom
    double valueLow = 0.0;  // µA at the plot's bottom edge (positive on a logarithmic axis)
    double valueHigh = 1.0;
    ValueAxis axis = ValueAxis::Linear;
    bool autoscale = true;  // the values follow the points shown at every move

    double Duration() const { return timeTo - timeFrom; }
};

// The narrowest span of time a zoom goes to: a few points across the plot, however short the interval.
inline constexpr double kFewestPointsShown = 4.0;

// Zooms by factor (below 1 in, above 1 out) keeping the time at keep where it is on the plot; never
// narrower than kFewestPointsShown intervals nor wider than ten times the records' whole length.
ViewSpan ZoomedAt(const ViewSpan& span, double keep, double factor, double interval, double wholeDuration);
// The span of time [from, to], ordered, at least kFewestPointsShown intervals wide.
ViewSpan WithTimes(const ViewSpan& span, double from, double to, double interval);
// Moves the span by fraction of its width (negative: to earlier times).
ViewSpan Panned(const ViewSpan& span, double fraction);

// The value span that shows every finite value in range with a margin of 5 % of the range on each side;
// on a logarithmic axis its positive values, with 5 % of the decades. A range without values (or without
// positive values on a logarithmic axis) keeps the span's values as they were.
void FitValues(ViewSpan& span, const ValueRange& range);

// The visible outputs' range over the span's points in both series (overlay may be null).
ValueRange RangeShown(SummarisedSeries& main, SummarisedSeries* overlay, const bool (&visible)[kChannelCount],
                      double from, double to);

// The times of span that show every point of both series (overlay may be null); its values as they were.
ViewSpan FitAllTimes(const ViewSpan& span, const Series& main, const Series* overlay);

// Every point of both records in view, values autoscaled (or kept when fixed).
ViewSpan FitAll(const ViewSpan& span, SummarisedSeries& main, SummarisedSeries* overlay,
                const bool (&visible)[kChannelCount]);

// A time as the operator writes one: seconds ("90", "2.5"), "m:ss" or "h:mm:ss", each with decimals
// ("1:02:03.5") and a leading "-" for times before a record's first point. False for anything else.
bool TimeFromText(std::string_view text, double* seconds);

// The span [from, to] (as WithTimes), its values autoscaled to what it shows unless they are fixed: what the
// window shows after any move, and zor-cli plot for its --from and --to.
ViewSpan Showing(const ViewSpan& span, double from, double to, SummarisedSeries& main, SummarisedSeries* overlay,
                 const bool (&visible)[kChannelCount]);

// Where a value lies on the plot: 0 at the bottom edge, 1 at the top; on a logarithmic axis a value that
// is not positive lies at minus infinity (below the plot). Not a number for a value that is not one.
double AxisFraction(const ViewSpan& span, double value);

}  // namespace zor::review

#endif  // ZOR_MONITOR_REVIEW_VIEWSPAN_H
