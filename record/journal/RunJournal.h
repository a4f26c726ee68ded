// The run journal: every stored point of every run, kept in an SQLite database (WAL) beside the user's
// other state, so that a crash, a kill or a power cut loses at most the last second of a measurement.
//
// Two sides share the file through their own connections:
//   RunJournal     reads it (the runs, one run's points into a record) and settles unfinished runs;
//   JournalWriter  (JournalWriter.h) takes runs and points from the measuring thread and commits them
//                  on its own thread.
// Neither throws; failures come back as results with the system's reason in *error.
#ifndef ZOR_RECORD_JOURNAL_RUNJOURNAL_H
#define ZOR_RECORD_JOURNAL_RUNJOURNAL_H

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "LoadTarget.h"
#include "StepProgress.h"

class CTestZorDoc;
struct sqlite3;

namespace zor {

inline constexpr int kJournalChannels = 8;

// How a run ended. Open: still measuring, or the program died before it could say.
enum class RunEnd {
    Open,
    Stopped,      // the Stop button, or the end of a headless measurement
    Cleared,      // the Clear button
    Exited,       // the program ended normally
    Interrupted,  // found open or signalled at a later start-up; the operator restored or declined it
    Signalled,    // the program was told to end by a signal (a logout, a shutdown, kill) during the run
};

// The word stored for each ending ("open", "stop", "clear", "exit", "interrupted", "signal"), for
// listings too.
const char* RunEndName(RunEnd end);

// A run that did not end by the operator's hand and was not yet offered for restoring: an open one, or
// one cut short by a signal.
bool AwaitsAnswer(RunEnd end);

// What a run row holds, and the settings it starts with.
struct RunSettings {
    double interval = 1.0;                      // display interval, seconds
    double upper = 1.0;                         // graph limits
    double lower = 0.0;
    double controlVolt[kJournalChannels] = {};  // volts, as each present module gave it at Start (-1.0: it did
                                                // not answer); the record's for the other channels
    double recordVolt[kJournalChannels] = {};   // the record's control voltages at Start, volts
    bool present[kJournalChannels] = {};        // channels measured in this run
    std::string serial[kJournalChannels];       // each present channel's device serial, as the device gave it
    int firstIndex = 0;                         // the record's point count when the run started
    double startElapsed = 0.0;                  // the time stamp its first point gets, seconds
    bool simulated = false;                     // measured on the simulated bench, not on real devices
};


// Whether a query of runs counts each run's points.
enum class PointCount { Counted, NotCounted };

struct RunInfo {
    std::int64_t id = 0;
    std::string started;  // UTC, ISO 8601: 2026-12-15T08:00:50.123Z
    std::string ended;    // UTC, ISO 8601; empty while open
    RunEnd end = RunEnd::Open;
    std::int64_t points = 0;     // point rows journaled for this run; -1 when not counted
    // Counted runs only: points the run measured that the journal does not hold (a gap left by a queue
    // that was full, a process that died while the journal could not be written, or damage), and of them
    // the points the journal wrote but no longer holds (damage). 0 for none or when not counted.
    std::int64_t missing = 0;
    std::int64_t damaged = 0;
    std::int64_t written = -1;   // points the writer committed, as the run's row says; -1 unknown (older journals)
    std::int64_t measured = -1;  // points the run measured, as far as its row knows; -1 unknown (older journals)
    std::int64_t continues = 0;  // the run whose points the record already held at the start; 0 none
    bool answered = false;       // the operator restored or declined it after it did not end
    RunSettings settings;
    std::string uid;                    // its name in a central database, unique across benches; empty before schema 4
    std::int64_t deliveredPoints = -1;  // points the central database acknowledged; -1 never delivered
    std::int64_t deliveredThrough = 0;  // they are the run's points below this index
    bool deliveredWhole = false;        // the database holds the run whole, with its ending as it is now (not open)

    // Ended without the operator's hand (open, or cut short by a signal) and never restored or declined:
    // start-up offers it, and the journal keeps it whatever its limits say.
    bool AwaitsAnswer() const { return zor::AwaitsAnswer(end) && !answered; }
};

// What a load found missing: indexes of the record it could not fill from the journal (given the value NaN,
// and the time stamp NaN where stamps are filled, so that nothing looks measured that was not), and the
// runs whose rows say they wrote more points than the journal holds.
struct RunGaps {
    std::vector<std::pair<int, int>> missing;  // [first, last] index ranges, in order
    std::int64_t missingPoints = 0;
    std::int64_t damagedPoints = 0;            // written but not found; the journal is damaged
    bool Complete() const { return missingPoints == 0 && damagedPoints == 0; }
};

// "1-29, 40, 51-60" (at most `ranges` ranges, then ", ...").
std::string MissingRangesText(const RunGaps& gaps, std::size_t ranges = 8);

// How much the journal keeps: runs beyond either limit are removed, oldest first, when a run starts.
// The runs whose points the newest run's record holds, and the runs that await an answer, are never
// removed; they count against the limits all the same.
struct JournalLimits {
    int maxRuns = 50;
    std::int64_t maxBytes = std::int64_t{2} * 1024 * 1024 * 1024;
    // A central database is to receive every run: runs it does not hold whole are never removed either.
    bool keepUndelivered = false;
};

// How much of a run a central database has acknowledged.
struct DeliveryMark {
    std::int64_t through = 0;  // every point of the run below this index
    std::int64_t points = 0;   // how many points that is
    RunEnd ending = RunEnd::Open;  // the run's ending as the database has it
};

// Takes each point read: its index, time stamp and eight values (NaN where a NaN was stored); false stops.
using PointSink = std::function<bool(int index, double time, const double (&values)[kJournalChannels])>;

class RunJournal {
public:
    // $XDG_STATE_HOME/Zor/journal.sqlite3, or ~/.local/state/Zor/journal.sqlite3 when it is unset or
    // not absolute.
    static std::filesystem::path DefaultPath();

    // Opens the journal at path for writing as well, creating it and its folder when missing. A damaged
    // journal is set aside first (*setAside, which may be null, gets its new name) and a new one started.
    // Null with the reason in *error (which may be null) when it cannot be opened or is not a journal.
    static std::unique_ptr<RunJournal> Open(const std::filesystem::path& path, std::string* error,
                                            std::filesystem::path* setAside = nullptr);
    // Opens an existing journal only to read it, changing nothing, a journal on a read-only file system
    // too. It is not checked as a whole (that reads every page): damage met while reading fails that read
    // with SQLite's reason; *damaged (may be null) says that its very header is damaged.
    // Null with the reason when it is missing (*missing, may be null) or cannot be read.
    static std::unique_ptr<RunJournal> OpenForReading(const std::filesystem::path& path, std::string* error,
                                                      bool* missing = nullptr, bool* damaged = nullptr);

    ~RunJournal();
    RunJournal(const RunJournal&) = delete;
    RunJournal& operator=(const RunJournal&) = delete;

    const std::filesystem::path& Path() const { return m_path; }

    // Every run, oldest first. Empty with *error set when the journal cannot be read.
    std::vector<RunInfo> ListRuns(std::string* error = nullptr);
    // NotCounted leaves RunInfo::points at -1: counting reads every point of the run.
    std::optional<RunInfo> FindRun(std::int64_t id, std::string* error = nullptr,
                                   PointCount count = PointCount::Counted);
    // True while a JournalWriter, in this process or another (a second program, zor-cli), has the journal:
    // its open run is then being measured, not abandoned.
    bool WriterActive() const;

    // The newest run that awaits an answer (RunInfo::AwaitsAnswer), whatever runs came after it: what
    // start-up offers to restore.
    std::optional<RunInfo> UnfinishedRun(std::string* error = nullptr);

    // Fills doc as it was when the run's last point was journaled: interval, limits and control
    // voltages from the run row; the points, values and time stamps of the run and of the runs it
    // continues at their own indexes; m_nCount. *nextElapsed (may be null) gets the time stamp the next
    // point would have had. The record is left as it was when this fails.
    // progress is told the points read of about all of them, now and then; when it returns false the load
    // stops and fails as any other failure does. *gaps (may be null) says which points the journal lacked;
    // the load succeeds with them missing, and the caller says so.
    bool LoadRun(std::int64_t id, CTestZorDoc& doc, double* nextElapsed, std::string* error = nullptr,
                 LoadTarget target = LoadTarget::KeepOnFailure, const StepProgress& progress = {},
                 RunGaps* gaps = nullptr);

    // The operator restored or declined the run: it is not offered again, and a run still open or cut
    // short by a signal is recorded as interrupted (keeping the time a signal ended it).
    bool MarkAnswered(std::int64_t id, std::string* error = nullptr);

    // Delivery to a central database. Opens an existing journal to read runs and mark what a database
    // acknowledged, without the whole check a writer makes (an older journal is brought up to date first).
    static std::unique_ptr<RunJournal> OpenToDeliver(const std::filesystem::path& path, std::string* error,
                                                     bool* missing = nullptr);
    // The runs the database does not hold whole, oldest first (points not counted).
    std::vector<RunInfo> UndeliveredRuns(std::string* error = nullptr);
    // Begins and ends one view of the journal: a run row and the points read under it agree.
    bool BeginReading(std::string* error = nullptr);
    void EndReading();
    // Hands every point of run at index from upwards to keep, in index order.
    bool ReadPointsFrom(std::int64_t run, std::int64_t from, const PointSink& keep, std::string* error = nullptr);
    // The run's points below index; -1 with *error when it cannot be read.
    std::int64_t CountPointsBelow(std::int64_t run, std::int64_t index, std::string* error = nullptr);
    bool MarkDelivered(std::int64_t run, const DeliveryMark& mark, std::string* error = nullptr);

private:
    RunJournal(sqlite3* db, std::filesystem::path path, int version);

    sqlite3* m_db;
    std::filesystem::path m_path;
    int m_version;  // the schema the journal has; a reader takes older ones as they are
};

}  // namespace zor

#endif  // ZOR_RECORD_JOURNAL_RUNJOURNAL_H
