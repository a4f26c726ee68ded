/*
 * Reads and writes a window's rectangle as four edges in the program's settings, under the group
 * the caller names. StoredPlacement rebuilds the rectangle and checks it against the screens
 * before returning it; StorePlacement writes the same four keys, so the two must agree on what
 * each edge means.
 */
#include "WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>

#include <algorithm>

#include "Profile.h"

namespace zor {
namespace {

// An overlap of any size with a single screen is enough; the window need not lie wholly on it.
bool OnSomeScreen(const QRect& rect) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    return std::any_of(screens.begin(), screens.end(),
                       [&rect](const QScreen* screen) { return screen->geometry().intersects(rect); });
}

}  // namespace

QRect StoredPlacement(const QString& group, const QRect& fallback) {
    QSettings profile(kProfileOrganization, kProfileApplication);
    profile.beginGroup(group);
    const int left = profile.value("left", fallback.left()).toInt();
    const int top = profile.value("top", fallback.top()).toInt();
    // The edge is left plus width, not QRect::right(), which is one less. Left 100 and width 800
    // store 900, and 900 - 100 gives 800 again; with QRect::right() the window would shrink by a
    // pixel at each store.
    const int right = profile.value("right", fallback.left() + fallback.width()).toInt();
    const int bottom = profile.value("bottom", fallback.top() + fallback.height()).toInt();
    const QRect placement(QPoint(left, top), QSize(right - left, bottom - top));
    return OnSomeScreen(placement) ? placement : fallback;
}

// Only the values that changed are written (WriteProfileValue): most closes leave the window where it was.
void StorePlacement(const QString& group, const QRect& placement) {
    QSettings profile(kProfileOrganization, kProfileApplication);
    profile.beginGroup(group);
    WriteProfileValue(profile, QStringLiteral("left"), placement.left());
    WriteProfileValue(profile, QStringLiteral("top"), placement.top());
    WriteProfileValue(profile, QStringLiteral("right"), placement.left() + placement.width());
    WriteProfileValue(profile, QStringLiteral("bottom"), placement.top() + placement.height());
}

}  // namespace zor
