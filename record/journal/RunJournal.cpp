#include "RunJournal.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <vector>

#include "JournalDb.h"
#include "TestZorDoc.h"

namespace zor {

using journal::Statement;

namespace {

// What the columns are called in a journal of the given schema: version 1 knew an answered run only by its
// ending, journaled the record's control voltages as the channels', and did not mark simulated runs.
// Version 2 did not count a run's points in its row.
// Version 3 knew nothing of a central database.
struct Columns {
    const char* answered;
    const char* recordVolt;
    const char* simulated;
    const char* written;
    const char* measured;
    std::string delivery;  // uid, delivered points, whether whole, delivered through
};

// A run still open is never whole in the database: it may go on.
const std::string kDeliveryColumns = std::string("uid, (SELECT points FROM delivery WHERE delivery.run = run.id), ending <> 'open' AND NOT ") +
                                     journal::kUndeliveredRun +
                                     ", (SELECT through FROM delivery WHERE delivery.run = run.id)";
const std::string kNoDeliveryColumns = "NULL, NULL, 0, NULL";

Columns ColumnsOf(int version) {
    if (version == 1) return {"(ending = 'interrupted')", "control_volt", "0", "NULL", "NULL", kNoDeliveryColumns};
    if (version == 2) {
        return {"answered", "COALESCE(record_volt, control_volt)", "simulated", "NULL", "NULL", kNoDeliveryColumns};
    }
    if (version == 3) {
        return {"answered", "COALESCE(record_volt, control_volt)", "simulated", "points_written", "points_measured",
                kNoDeliveryColumns};
    }
    return {"answered", "COALESCE(record_volt, control_volt)", "simulated", "points_written", "points_measured",
            kDeliveryColumns};
}

// Counting a run's points reads every one of them: a restore, which reads them anyway, does not count.
// The highest index is found in the points' key without reading them.
std::string RunQuery(const Columns& columns, const std::string& tail, PointCount count) {
    const bool counted = count == PointCount::Counted;
    const char* points = counted ? "(SELECT COUNT(*) FROM point WHERE point.run = run.id)" : "-1";
    const char* highest = counted ? "(SELECT MAX(idx) FROM point WHERE point.run = run.id)" : "NULL";
    return std::string("SELECT id, started, ended, ending, interval, upper, lower, first_index, start_elapsed, "
                       "continues, ") +
           points + ", " + columns.answered + ", " + columns.simulated + ", " + highest + ", " + columns.written +
           ", " + columns.measured + ", " + columns.delivery + " FROM run " + tail;
}

// What a counted run lacks: the points it measured (as its row says, or at least up to its highest index)
// beyond those the journal holds; and those it wrote (as its row says) beyond those it holds.
void CountMissing(const Statement& row, RunInfo& run) {
    if (!row.IsNull(14)) run.written = row.Int(14);
    if (!row.IsNull(15)) run.measured = row.Int(15);
    if (run.points < 0) return;
    std::int64_t measured = row.IsNull(15) ? 0 : row.Int(15);
    if (!row.IsNull(13)) measured = std::max(measured, row.Int(13) + 1 - run.settings.firstIndex);
    run.missing = std::max<std::int64_t>(0, measured - run.points);
    run.damaged = std::max<std::int64_t>(0, run.written - run.points);
}

RunInfo ReadRunRow(const Statement& row) {
    RunInfo run;
    run.id = row.Int(0);
    run.started = row.Text(1);
    run.ended = row.Text(2);
    run.end = journal::RunEndFromName(row.Text(3));
    run.settings.interval = row.Double(4);
    run.settings.upper = row.Double(5);
    run.settings.lower = row.Double(6);
    run.settings.firstIndex = static_cast<int>(std::clamp<std::int64_t>(row.Int(7), 0, CTestZorDoc::kMaxPoints));
    run.settings.startElapsed = row.Double(8);
    run.continues = row.Int(9);
    run.points = row.Int(10);
    run.answered = row.Int(11) != 0;
    run.settings.simulated = row.Int(12) != 0;
    CountMissing(row, run);
    run.uid = row.Text(16);
    if (!row.IsNull(17)) run.deliveredPoints = row.Int(17);
    run.deliveredWhole = row.Int(18) != 0;
    if (!row.IsNull(19)) run.deliveredThrough = row.Int(19);
    return run;
}

bool ReadChannels(sqlite3* db, const Columns& columns, RunInfo& run) {
    const std::string sql =
        std::string("SELECT ch, present, control_volt, serial, ") + columns.recordVolt + " FROM run_channel WHERE run = ?1";
    Statement channels(db, sql.c_str());
    channels.Bind(1, run.id);
    while (channels.Step()) {
        const std::int64_t ch = channels.Int(0);
        if (ch < 0 || ch >= kJournalChannels) continue;
        run.settings.present[ch] = channels.Int(1) != 0;
        run.settings.controlVolt[ch] = channels.Double(2);
        run.settings.serial[ch] = channels.Text(3);
        run.settings.recordVolt[ch] = channels.Double(4);
    }
    return channels.Done();
}

// Runs of one query (the run columns + tail, with *id bound to ?1 when given), channels filled in.
std::vector<RunInfo> QueryRuns(sqlite3* db, int version, const std::string& tail, const std::int64_t* id,
                               std::string* error, PointCount count = PointCount::Counted) {
    std::vector<RunInfo> runs;
    if (version == 0) return runs;  // a journal no run was ever written to has no tables yet
    const Columns columns = ColumnsOf(version);
    Statement query(db, RunQuery(columns, tail, count).c_str());
    if (id != nullptr) query.Bind(1, *id);
    while (query.Step()) runs.push_back(ReadRunRow(query));
    bool ok = query.Done();
    for (RunInfo& run : runs) ok = ok && ReadChannels(db, columns, run);
    if (!ok) {
        if (error) *error = journal::LastError(db);
        runs.clear();
    }
    return runs;
}

struct StoredPoint {
    int index;
    double time;
    double value[kJournalChannels];
};

// The run and, before it, each run whose points its record held, oldest first. Each link must point to
// an earlier run, so a damaged journal cannot send this round in circles.
// 0 in continues means none, so a run numbered 0 (only a damaged journal has one) is restored alone.
bool RunChain(RunJournal& journal, std::int64_t id, std::vector<RunInfo>* chain, std::string* error) {
    std::int64_t next = id;
    do {
        std::optional<RunInfo> run = journal.FindRun(next, error, PointCount::NotCounted);
        if (!run) return !chain->empty();  // an older run already removed: what is left is restored
        next = run->continues < run->id ? run->continues : 0;
        chain->insert(chain->begin(), std::move(*run));
    } while (next != 0);
    return true;
}

// The most points the runs can hold, from their lowest and highest indexes (found in the index, without
// reading the points), so that the points are read into memory taken once.
std::size_t PointsAtMost(sqlite3* db, const std::vector<RunInfo>& runs) {
    std::size_t most = 0;
    for (const RunInfo& run : runs) {
        Statement span(db, "SELECT MAX(idx) - MIN(idx) + 1 FROM point WHERE run = ?1");
        span.Bind(1, run.id);
        if (span.Step()) most += static_cast<std::size_t>(std::clamp<std::int64_t>(span.Int(0), 0, CTestZorDoc::kMaxPoints));
    }
    return most;
}

// The highest index read so far and its time stamp: the record's count and its next time follow from them.
struct PointSpan {
    int lastIndex = -1;
    double lastTime = 0.0;
};

// Hands each point of the run to keep(index, time, values), in index order, until keep returns false.
template <typename Keep>
bool ReadPoints(sqlite3* db, std::int64_t run, Keep&& keep, PointSpan* span, std::string* error,
                std::int64_t from = 0) {
    Statement query(db, "SELECT idx, time, v0, v1, v2, v3, v4, v5, v6, v7 FROM point WHERE run = ?1 AND idx >= ?2"
                        " ORDER BY idx");
    query.Bind(1, run).Bind(2, from);
    double values[kJournalChannels];
    while (query.Step()) {
        const std::int64_t index = query.Int(0);
        if (index < 0 || index >= CTestZorDoc::kMaxPoints) {
            if (error) *error = "run " + std::to_string(run) + " holds a point outside the record";
            return false;
        }
        const double time = query.Double(1);
        // SQLite keeps a NaN as NULL; every value is written, so a NULL was a NaN. A NULL reads as 0.0, so
        // only a 0.0 is asked for its type: asking every value took a tenth of a million-point restore.
        for (int ch = 0; ch < kJournalChannels; ++ch) {
            const double value = query.Double(2 + ch);
            values[ch] = value == 0.0 && query.IsNull(2 + ch) ? std::numeric_limits<double>::quiet_NaN() : value;
        }
        if (!keep(static_cast<int>(index), time, values)) {
            if (error) *error = "stopped";
            return false;
        }
        if (index > span->lastIndex) {
            span->lastIndex = static_cast<int>(index);
            span->lastTime = time;
        }
    }
    if (!query.Done()) {
        if (error) *error = journal::LastError(db);
        return false;
    }
    return true;
}

void StorePoint(CTestZorDoc& doc, int index, double time, const double (&values)[kJournalChannels]) {
    for (int ch = 0; ch < kJournalChannels; ++ch) {
        doc.m_dValue[ch][index] = values[ch];
        doc.m_dTime[ch][index] = time;
    }
}

void StoreValues(CTestZorDoc& doc, int index, const double (&values)[kJournalChannels]) {
    for (int ch = 0; ch < kJournalChannels; ++ch) doc.m_dValue[ch][index] = values[ch];
}

// Every index below count that no point filled holds NaN, and so does its time stamp where stamps are
// filled: a missing point must never read as a measured 0.0 µA at 0.00 s. The ranges go to *gaps.
void MarkMissing(CTestZorDoc& doc, const std::vector<bool>& filled, int count, bool withTimes, RunGaps* gaps) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (int index = 0; index < count; ++index) {
        if (filled[static_cast<std::size_t>(index)]) continue;
        for (int ch = 0; ch < kJournalChannels; ++ch) {
            doc.m_dValue[ch][index] = nan;
            if (withTimes) doc.m_dTime[ch][index] = nan;
        }
        ++gaps->missingPoints;
        if (!gaps->missing.empty() && gaps->missing.back().second == index - 1) {
            gaps->missing.back().second = index;
        } else {
            gaps->missing.emplace_back(index, index);
        }
    }
}

// Points read between two reports of progress.
constexpr std::int64_t kPointsPerStep = 16384;

}  // namespace

const char* RunEndName(RunEnd end) {
    switch (end) {
    case RunEnd::Open: return "open";
    case RunEnd::Stopped: return "stop";
    case RunEnd::Cleared: return "clear";
    case RunEnd::Exited: return "exit";
    case RunEnd::Interrupted: return "interrupted";
    case RunEnd::Signalled: return "signal";
    }
    return "open";
}

bool AwaitsAnswer(RunEnd end) { return end == RunEnd::Open || end == RunEnd::Signalled; }

std::string MissingRangesText(const RunGaps& gaps, std::size_t ranges) {
    std::string text;
    for (std::size_t i = 0; i < gaps.missing.size(); ++i) {
        if (i == ranges) return text + ", ...";
        if (!text.empty()) text += ", ";
        const auto [first, last] = gaps.missing[i];
        // Points as the operator counts them, from 1, like the CSV's lines.
        text += std::to_string(first + 1);
        if (last != first) text += "-" + std::to_string(last + 1);
    }
    return text;
}

std::filesystem::path RunJournal::DefaultPath() {
    // Only an absolute XDG_STATE_HOME counts; a relative one is to be ignored.
    std::filesystem::path base;
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && state[0] == '/') {
        base = state;
    } else {
        const char* home = std::getenv("HOME");
        base = std::filesystem::path(home && home[0] ? home : "/") / ".local" / "state";
    }
    return base / "Zor" / "journal.sqlite3";
}

std::unique_ptr<RunJournal> RunJournal::Open(const std::filesystem::path& path, std::string* error,
                                             std::filesystem::path* setAside) {
    sqlite3* db = journal::OpenDatabase(path, error, setAside);
    if (!db) return nullptr;
    return std::unique_ptr<RunJournal>(new RunJournal(db, path, journal::kSchemaVersion));
}

std::unique_ptr<RunJournal> RunJournal::OpenForReading(const std::filesystem::path& path, std::string* error,
                                                       bool* missing, bool* damaged) {
    journal::ReadOpening opening;
    sqlite3* db = journal::OpenDatabaseForReading(path, error, &opening);
    if (missing) *missing = opening.missing;
    if (damaged) *damaged = opening.damaged;
    if (!db) return nullptr;
    return std::unique_ptr<RunJournal>(new RunJournal(db, path, opening.version));
}

RunJournal::RunJournal(sqlite3* db, std::filesystem::path path, int version)
    : m_db(db), m_path(std::move(path)), m_version(version) {}

RunJournal::~RunJournal() { journal::CloseDatabase(m_db); }

std::vector<RunInfo> RunJournal::ListRuns(std::string* error) {
    return QueryRuns(m_db, m_version, "ORDER BY id", nullptr, error);
}

std::optional<RunInfo> RunJournal::FindRun(std::int64_t id, std::string* error, PointCount count) {
    std::string reason;
    std::vector<RunInfo> runs = QueryRuns(m_db, m_version, "WHERE id = ?1", &id, &reason, count);
    if (runs.empty()) {
        if (error) *error = reason.empty() ? "no run " + std::to_string(id) + " in the journal" : reason;
        return std::nullopt;
    }
    return std::move(runs.front());
}

bool RunJournal::WriterActive() const { return journal::WriterLockHeld(m_path); }

std::optional<RunInfo> RunJournal::UnfinishedRun(std::string* error) {
    // A run that ended before its first point has nothing to restore.
    const std::string tail = std::string("WHERE ending IN ('open', 'signal') AND NOT ") +
                             ColumnsOf(m_version).answered +
                             " AND EXISTS (SELECT 1 FROM point WHERE point.run = run.id) ORDER BY id DESC LIMIT 1";
    std::vector<RunInfo> runs = QueryRuns(m_db, m_version, tail, nullptr, error);
    if (runs.empty()) return std::nullopt;
    return std::move(runs.front());
}

bool RunJournal::LoadRun(std::int64_t id, CTestZorDoc& doc, double* nextElapsed, std::string* error,
                         LoadTarget target, const StepProgress& progress, RunGaps* gaps) {
    // One read transaction, so the writer cannot change the runs between the run rows and their points.
    if (!journal::Execute(m_db, "BEGIN", error)) return false;
    std::vector<RunInfo> chain;
    std::vector<StoredPoint> points;
    PointSpan span;
    bool ok = RunChain(*this, id, &chain, error);
    const bool straight = target != LoadTarget::KeepOnFailure;
    const bool withTimes = target != LoadTarget::ScratchValues;
    const std::int64_t most = ok && (!straight || progress) ? static_cast<std::int64_t>(PointsAtMost(m_db, chain)) : 0;
    if (ok && !straight) points.reserve(static_cast<std::size_t>(most));
    std::vector<bool> filled(CTestZorDoc::kMaxPoints, false);
    std::int64_t read = 0;
    std::int64_t readOfRun = 0;
    const auto keep = [&](int index, double time, const double (&values)[kJournalChannels]) {
        filled[static_cast<std::size_t>(index)] = true;
        ++readOfRun;
        if (!straight) {
            StoredPoint& point = points.emplace_back();
            point.index = index;
            point.time = time;
            std::copy(std::begin(values), std::end(values), std::begin(point.value));
        } else if (withTimes) {
            StorePoint(doc, index, time, values);
        } else {
            StoreValues(doc, index, values);
        }
        return ++read % kPointsPerStep != 0 || !progress || progress(read, std::max(read, most));
    };
    std::int64_t damaged = 0;
    for (std::size_t i = 0; ok && i < chain.size(); ++i) {
        readOfRun = 0;
        ok = ReadPoints(m_db, chain[i].id, keep, &span, error);
        // Fewer points than the row says were written: pages of the journal were lost or damaged.
        if (ok && chain[i].written > readOfRun) damaged += chain[i].written - readOfRun;
    }
    journal::Execute(m_db, "COMMIT", nullptr);
    if (!ok) return false;
    if (progress) progress(std::max(read, most), std::max(read, most));
    for (const StoredPoint& point : points) StorePoint(doc, point.index, point.time, point.value);

    const RunInfo& newest = chain.back();
    int count = newest.settings.firstIndex;
    double elapsed = newest.settings.startElapsed;
    if (span.lastIndex >= 0) {
        count = std::max(count, span.lastIndex + 1);
        elapsed = span.lastTime;
        // Every stored point advances the time stamp by the interval of the run that stored it.
        const auto owner = std::find_if(chain.rbegin(), chain.rend(),
                                        [&](const RunInfo& run) { return run.settings.firstIndex <= span.lastIndex; });
        elapsed += (owner != chain.rend() ? owner->settings : newest.settings).interval;
    }
    // Points the run measured at its end that the journal never got are missing too, not cut off unsaid.
    if (newest.measured > 0) {
        const auto measuredEnd = static_cast<int>(std::clamp<std::int64_t>(
            newest.settings.firstIndex + newest.measured, 0, CTestZorDoc::kMaxPoints));
        if (measuredEnd > count) {
            elapsed += (measuredEnd - count) * newest.settings.interval;
            count = measuredEnd;
        }
    }
    RunGaps found;
    found.damagedPoints = damaged;
    MarkMissing(doc, filled, count, withTimes, &found);
    doc.m_nCount = count;
    doc.m_dInterval = newest.settings.interval;
    doc.m_dUpper = newest.settings.upper;
    doc.m_dLower = newest.settings.lower;
    std::copy(std::begin(newest.settings.recordVolt), std::end(newest.settings.recordVolt), doc.m_dControlVolt);
    if (nextElapsed) *nextElapsed = elapsed;
    if (gaps) *gaps = std::move(found);
    return true;
}

bool RunJournal::MarkAnswered(std::int64_t id, std::string* error) {
    Statement update(m_db, "UPDATE run SET answered = 1,"
                           " ending = CASE WHEN ending IN ('open', 'signal') THEN ?1 ELSE ending END,"
                           " ended = COALESCE(ended, ?2) WHERE id = ?3");
    update.Bind(1, std::string_view(RunEndName(RunEnd::Interrupted)))
        .Bind(2, std::string_view(journal::UtcNow()))
        .Bind(3, id);
    if (update.Run()) return true;
    if (error) *error = journal::LastError(m_db);
    return false;
}

std::unique_ptr<RunJournal> RunJournal::OpenToDeliver(const std::filesystem::path& path, std::string* error,
                                                      bool* missing) {
    bool none = false;
    sqlite3* db = journal::OpenDatabaseToDeliver(path, error, &none);
    if (missing) *missing = none;
    if (!db) return nullptr;
    return std::unique_ptr<RunJournal>(new RunJournal(db, path, journal::kSchemaVersion));
}

std::vector<RunInfo> RunJournal::UndeliveredRuns(std::string* error) {
    if (m_version < 4) return {};
    const std::string tail = std::string("WHERE ") + journal::kUndeliveredRun + " ORDER BY id";
    return QueryRuns(m_db, m_version, tail, nullptr, error, PointCount::NotCounted);
}

bool RunJournal::BeginReading(std::string* error) { return journal::Execute(m_db, "BEGIN", error); }

void RunJournal::EndReading() { journal::Execute(m_db, "COMMIT", nullptr); }

bool RunJournal::ReadPointsFrom(std::int64_t run, std::int64_t from, const PointSink& keep, std::string* error) {
    PointSpan span;
    return ReadPoints(m_db, run, keep, &span, error, from);
}

std::int64_t RunJournal::CountPointsBelow(std::int64_t run, std::int64_t index, std::string* error) {
    Statement count(m_db, "SELECT COUNT(*) FROM point WHERE run = ?1 AND idx < ?2");
    count.Bind(1, run).Bind(2, index);
    if (count.Step()) return count.Int(0);
    if (error) *error = journal::LastError(m_db);
    return -1;
}

bool RunJournal::MarkDelivered(std::int64_t run, const DeliveryMark& mark, std::string* error) {
    Statement upsert(m_db, "INSERT INTO delivery(run, through, points, ending) SELECT id, ?2, ?3, ?4 FROM run"
                           " WHERE id = ?1 ON CONFLICT(run) DO UPDATE SET through = excluded.through,"
                           " points = excluded.points, ending = excluded.ending");
    upsert.Bind(1, run).Bind(2, mark.through).Bind(3, mark.points).Bind(4, std::string_view(RunEndName(mark.ending)));
    if (upsert.Run()) return true;
    if (error) *error = journal::LastError(m_db);
    return false;
}

}  // namespace zor
