// What the two cursors measure on one output: its values at A and at B and their difference, and over the
// points from A to B (both included) their mean, minimum, maximum, standard deviation, the charge the
// current carried and the number of points. Points the record lacks (not a number: a gap the journal
// could not fill) take no part; the charge leaves out the intervals that touch one.
#ifndef ZOR_MONITOR_REVIEW_CURSORSTATS_H
#define ZOR_MONITOR_REVIEW_CURSORSTATS_H

#include <cstdint>

namespace zor::review {

struct OutputStats {
    double atA = 0.0;         // µA; not a number where the point is missing
    double atB = 0.0;
    double difference = 0.0;  // atB - atA
    double mean = 0.0;        // µA; not a number (as the four below) when no point counts
    double minimum = 0.0;
    double maximum = 0.0;
    double deviation = 0.0;   // the population's standard deviation, µA (0 for one point)
    double charge = 0.0;      // µC: the integral of the current over seconds by the trapezoid rule,
                              // each interval between two neighbouring points with both present
    std::int64_t points = 0;  // points that count
};

// Over values[first, last] (first <= last, both within the values) of a record whose points lie interval
// seconds apart.
OutputStats StatsBetween(const double* values, std::int64_t first, std::int64_t last, double interval);

}  // namespace zor::review

#endif  // ZOR_MONITOR_REVIEW_CURSORSTATS_H
