// How much the journal keeps, as the operator set it in the profile: the program and zor-cli read the
// same entries, so both prune a shared journal alike.
#ifndef ZOR_RECORD_JOURNAL_JOURNALPROFILE_H
#define ZOR_RECORD_JOURNAL_JOURNALPROFILE_H

#include "RunJournal.h"

namespace zor {

// Section "Delivery", entry "Database": the central database's connection string (no password; libpq finds
// it in ~/.pgpass or PGPASSWORD). Read here too, since a journal that delivers keeps what is not yet delivered.
inline constexpr char kDeliveryGroup[] = "Delivery";
inline constexpr char kDeliveryDatabaseKey[] = "Database";

// Section "Journal", entries "MaxRuns" and "MaxMegabytes"; the built-in limits where they are missing
// or not positive. With a database set for delivery, runs it does not hold whole are kept.
JournalLimits JournalLimitsFromProfile();

}  // namespace zor

#endif  // ZOR_RECORD_JOURNAL_JOURNALPROFILE_H
