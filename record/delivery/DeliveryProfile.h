// Delivery as the operator set it in the profile, for Zor and zor-cli alike: section "Delivery", entries
// "Database" (libpq's connection string, never with a password: the profile is a plain file, so libpq finds
// the password in ~/.pgpass or PGPASSWORD) and "Label" (the bench's name in the database).
#ifndef ZOR_RECORD_DELIVERY_DELIVERYPROFILE_H
#define ZOR_RECORD_DELIVERY_DELIVERYPROFILE_H

#include <filesystem>
#include <string>

#include "RunDelivery.h"

namespace zor::delivery {

struct DeliverySetting {
    std::string conninfo;  // empty: no delivery
    std::string label;
    std::string refusal;   // why the profile's connection string is not used (it holds a password, or libpq
                           // does not understand it); conninfo is then empty
};

DeliverySetting DeliverySettingFromProfile();

// Why conninfo cannot be kept in the profile (a password in it, or not understood); empty when it can.
std::string ProfileRefusal(const std::string& conninfo);
// Keeps conninfo as the profile's database; false with the reason (ProfileRefusal, or the profile's).
bool StoreDeliveryDatabase(const std::string& conninfo, std::string* refusal);

// The target for conninfo: the bench's identity from the journal's folder. False with the reason.
bool MakeDeliveryTarget(const std::string& conninfo, const std::string& label, const std::filesystem::path& journal,
                        DeliveryTarget* target, std::string* error);

}  // namespace zor::delivery

#endif  // ZOR_RECORD_DELIVERY_DELIVERYPROFILE_H
