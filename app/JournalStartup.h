// The run journal at start-up and exit: where it lives and how much it keeps (the profile may change
// that), offering an unfinished run for restoring, and the writer the measuring cycle feeds.
#ifndef ZOR_APP_JOURNALSTARTUP_H
#define ZOR_APP_JOURNALSTARTUP_H

#include <QString>

#include <cstdint>
#include <filesystem>

#include "RunJournal.h"

class CTestZorDoc;
class CTestZorView;
class QWidget;

namespace zor {

// Section "Journal", entries "MaxRuns" and "MaxMegabytes"; the built-in limits where they are missing
// or not positive.
JournalLimits JournalLimitsFromProfile();

// The question asked when the last run did not end; started is the run's ISO 8601 start.
QString RestoreQuestionText(const QString& started, std::int64_t points);
QString RestoreButtonText();
QString DeclineButtonText();
QString RestoreFailedText(const QString& reason);

// When the journal's newest run did not end, or a signal ended it, asks whether to restore it (restoring is the default) and
// does so into doc and view. Either way the run is marked interrupted, so it is asked only once; its points
// stay in the journal. Returns the restored run's id, or 0.
std::int64_t OfferUnfinishedRun(const std::filesystem::path& journalPath, CTestZorDoc& doc, CTestZorView& view,
                                QWidget* parent);

}  // namespace zor

#endif  // ZOR_APP_JOURNALSTARTUP_H
