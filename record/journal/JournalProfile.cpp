/*
 * Starts from the built-in limits and replaces a number only where its entry parses and is in
 * range.
 */
#include "JournalProfile.h"

#include <QSettings>

#include "Profile.h"

namespace zor {

JournalLimits JournalLimitsFromProfile() {
    JournalLimits limits;
    QSettings profile(kProfileOrganization, kProfileApplication);
    profile.beginGroup(QStringLiteral("Journal"));
    bool ok = false;
    const int runs = profile.value(QStringLiteral("MaxRuns")).toInt(&ok);
    if (ok && runs > 0) limits.maxRuns = runs;
    const qint64 megabytes = profile.value(QStringLiteral("MaxMegabytes")).toLongLong(&ok);
    // Below 2^40 megabytes the product stays under 2^60, so it cannot overflow; 500 gives
    // 524288000 bytes.
    if (ok && megabytes > 0 && megabytes < (qint64{1} << 40)) limits.maxBytes = megabytes * 1024 * 1024;
    profile.endGroup();
    profile.beginGroup(QLatin1String(kDeliveryGroup));
    // An entry of only spaces counts as no database.
    limits.keepUndelivered = !profile.value(QLatin1String(kDeliveryDatabaseKey)).toString().trimmed().isEmpty();
    return limits;
}

}  // namespace zor
