// The run journal at start-up and exit: offering an unfinished run for restoring, saying that a damaged
// journal was set aside, and the writer the measuring cycle feeds.
#ifndef ZOR_APP_JOURNALSTARTUP_H
#define ZOR_APP_JOURNALSTARTUP_H

#include <QString>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "JournalProfile.h"
#include "RunJournal.h"

class CTestZorDoc;
class CTestZorView;
class QWidget;

namespace zor {

// A journal time (UTC, ISO 8601) in the user's local time, "2026-12-15 14:03:07"; a text that is no such
// time is given back as it is.
QString LocalTimeText(const std::string& utc);

// The question asked when a run did not end; started is the run's start as LocalTimeText gives it. A run
// whose points the journal lacks in part (missing, of them damaged) says so in it.
QString RestoreQuestionText(const QString& started, std::int64_t points, std::int64_t missing = 0,
                            std::int64_t damaged = 0);
// Said after a restore that found points missing: ranges as MissingRangesText gives them.
QString RestoredWithGapsText(std::int64_t missing, std::int64_t count, const QString& ranges, std::int64_t damaged);
QString RestoreButtonText();
QString RestoringText();
QString DeclineButtonText();
QString RestoreFailedText(const QString& reason);
// Said once when the journal was found damaged at start-up.
QString JournalSetAsideText(const QString& keptAs);

// Whether the journal may hold a run to offer or damage to set aside, from a glance through a reader: most
// starts find neither, and OfferUnfinishedRun then has nothing to do. Safe on any thread, so start-up
// takes the glance beside making the window (a reader's open and query were a fortieth of a start).
bool JournalWantsALook(const std::filesystem::path& journalPath);

// When the journal holds a run that did not end (or a signal ended) and was never answered, asks whether
// to restore the newest such run (restoring is the default) and does so into doc and view. The run is
// marked answered once it is declined or its points are in the record, so it is asked only once; a restore
// cut short by a kill or a power cut asks again at the next start. Its points stay in the journal. Returns
// the restored run's id. wantsALook: what JournalWantsALook said; false returns at once.
std::optional<std::int64_t> OfferUnfinishedRun(const std::filesystem::path& journalPath, bool wantsALook,
                                               CTestZorDoc& doc, CTestZorView& view, QWidget* parent);

}  // namespace zor

#endif  // ZOR_APP_JOURNALSTARTUP_H
