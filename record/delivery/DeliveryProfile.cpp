/*
 * Reads and stores the delivery settings in QSettings and builds a delivery target from a
 * connection string. Reading and storing pass the string through the same check, so one that is
 * refused is neither written here nor handed on when it already stands in the profile. Building a
 * target is a separate step that does not repeat the check.
 */
#include "DeliveryProfile.h"

#include <QSettings>
#include <QString>

#include "ConnectionText.h"
#include "JournalProfile.h"
#include "Profile.h"

namespace zor::delivery {
namespace {

constexpr char kLabelKey[] = "Label";

}  // namespace

std::string ProfileRefusal(const std::string& conninfo) {
    const ConnectionText text = ReadConnectionText(conninfo);
    // Tested first, so a string that holds a password is refused for that reason even when it is
    // also not understood.
    if (text.hasPassword) {
        return "the connection string holds a password, which the profile would keep in a plain file: put the "
               "password in ~/.pgpass (mode 0600) or PGPASSWORD instead";
    }
    if (!text.understood) return "the connection string is not understood (" + text.problem + ")";
    return {};
}

DeliverySetting DeliverySettingFromProfile() {
    QSettings profile(kProfileOrganization, kProfileApplication);
    profile.beginGroup(QLatin1String(kDeliveryGroup));
    DeliverySetting setting;
    const std::string conninfo = profile.value(QLatin1String(kDeliveryDatabaseKey)).toString().trimmed().toStdString();
    // Read before the return for an empty string, so the label is given even when no database is
    // set.
    setting.label = profile.value(QLatin1String(kLabelKey)).toString().toStdString();
    if (conninfo.empty()) return setting;
    setting.refusal = ProfileRefusal(conninfo);
    if (setting.refusal.empty()) setting.conninfo = conninfo;
    return setting;
}

bool StoreDeliveryDatabase(const std::string& conninfo, std::string* refusal) {
    *refusal = ProfileRefusal(conninfo);
    if (!refusal->empty()) return false;
    QSettings profile(kProfileOrganization, kProfileApplication);
    profile.beginGroup(QLatin1String(kDeliveryGroup));
    profile.setValue(QLatin1String(kDeliveryDatabaseKey), QString::fromStdString(conninfo));
    // setValue alone may stay in QSettings' memory; sync writes it out, so the status read next
    // covers the write.
    profile.sync();
    if (profile.status() == QSettings::NoError) return true;
    *refusal = "the profile cannot be written";
    return false;
}

bool MakeDeliveryTarget(const std::string& conninfo, const std::string& label, const std::filesystem::path& journal,
                        DeliveryTarget* target, std::string* error) {
    target->conninfo = conninfo;
    return LoadBenchIdentity(journal.parent_path(), label, &target->bench, error);
}

}  // namespace zor::delivery
