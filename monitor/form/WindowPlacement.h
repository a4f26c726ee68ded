// Where a window of the program stands between runs: its rectangle in the profile (left, top, right,
// bottom under a group of its own), as the main window has always kept it.
#ifndef ZOR_MONITOR_WINDOWPLACEMENT_H
#define ZOR_MONITOR_WINDOWPLACEMENT_H

#include <QRect>
#include <QString>

namespace zor {

// The stored rectangle, or fallback when none is stored or no part of it lies on a screen attached now (its
// monitor unplugged since, or no size): a window there could be neither seen nor reached.
QRect StoredPlacement(const QString& group, const QRect& fallback);

void StorePlacement(const QString& group, const QRect& placement);

}  // namespace zor

#endif  // ZOR_MONITOR_WINDOWPLACEMENT_H
