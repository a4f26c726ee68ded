// How much the journal keeps, as the operator set it in the profile: the program and zor-cli read the
// same entries, so both prune a shared journal alike.
#ifndef ZOR_RECORD_JOURNAL_JOURNALPROFILE_H
#define ZOR_RECORD_JOURNAL_JOURNALPROFILE_H

#include "RunJournal.h"

namespace zor {

// Section "Journal", entries "MaxRuns" and "MaxMegabytes"; the built-in limits where they are missing
// or not positive.
JournalLimits JournalLimitsFromProfile();

}  // namespace zor

#endif  // ZOR_RECORD_JOURNAL_JOURNALPROFILE_H
