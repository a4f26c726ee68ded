// The run journal on real files: what a run keeps and gives back, how far it grows, what happens when it
// cannot be written (a path that cannot be a folder, a read-only and a full file system mounted for the
// test), a writer that cannot keep up, a process killed in the middle of a run, a journal damaged on
// disk, one written by the previous version, and reading a journal that cannot be written.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "JournalDb.h"
#include "JournalWriter.h"
#include "RunJournal.h"
#include "TestZorDoc.h"

namespace zor {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "zor-journal-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        m_path = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    const fs::path& Path() const { return m_path; }

private:
    fs::path m_path;
};

// A tmpfs of its own for a test, unmounted at the end; Mounted() is false where the test may not mount.
class SmallFileSystem {
public:
    SmallFileSystem(const fs::path& where, const char* options, bool readOnly = false) : m_path(where) {
        fs::create_directories(where);
        m_mounted = ::mount("tmpfs", where.c_str(), "tmpfs", readOnly ? MS_RDONLY : 0, options) == 0;
    }
    ~SmallFileSystem() {
        if (m_mounted) ::umount2(m_path.c_str(), MNT_DETACH);
    }
    bool Mounted() const { return m_mounted; }
    // Makes the mounted file system read-only, as a backup is mounted.
    bool MakeReadOnly() { return ::mount(nullptr, m_path.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0; }

private:
    fs::path m_path;
    bool m_mounted = false;
};

RunSettings Settings(double interval, int firstIndex = 0, double startElapsed = 0.0) {
    RunSettings run;
    run.interval = interval;
    run.upper = 40.0;
    run.lower = -2.5;
    for (int ch = 0; ch < kJournalChannels; ++ch) {
        run.controlVolt[ch] = 0.5 + 0.05 * ch;
        run.recordVolt[ch] = 0.5 + 0.01 * ch;
    }
    run.present[0] = run.present[4] = true;
    run.serial[0] = "M0001";
    run.serial[4] = "KB-1'; DROP TABLE run; --";  // a device's text is data, bound like any value
    run.firstIndex = firstIndex;
    run.startElapsed = startElapsed;
    return run;
}

// A value per channel and index that is easy to check and covers what a double can hold.
double Value(int index, int ch) {
    switch ((index + ch) % 7) {
    case 0: return 0.0;  // SQLite keeps -0.0 as 0.0; the cycle never stores a -0.0 (its sums start at +0.0)
    case 1: return 1.0 / 3.0 + index;
    case 2: return 4.9e-324;  // the smallest subnormal
    case 3: return std::numeric_limits<double>::infinity();
    case 4: return std::numeric_limits<double>::quiet_NaN();
    case 5: return -1234.56789e-7 * (index + 1);
    default: return 50.0;
    }
}

void AddPoints(RunLog& log, int from, int to, double interval, double elapsed) {
    for (int index = from; index < to; ++index) {
        double values[kJournalChannels];
        for (int ch = 0; ch < kJournalChannels; ++ch) values[ch] = Value(index, ch);
        log.AddPoint(index, elapsed, values);
        elapsed += interval;
    }
}

bool SameBits(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return std::memcmp(&a, &b, sizeof a) == 0;
}

void ExpectPoints(const CTestZorDoc& doc, int from, int to) {
    for (int index = from; index < to; ++index) {
        for (int ch = 0; ch < kJournalChannels; ++ch) {
            ASSERT_TRUE(SameBits(doc.m_dValue[ch][index], Value(index, ch))) << "point " << index << " ch " << ch;
        }
    }
}

// Digits where the pattern has 9, the rest as written.
bool MatchesPattern(const std::string& text, const std::string& pattern) {
    if (text.size() != pattern.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (pattern[i] == '9' ? !digit : text[i] != pattern[i]) return false;
    }
    return true;
}

// 2026-12-15T08:00:50.123Z
bool IsUtcIso8601(const std::string& text) { return MatchesPattern(text, "9999-99-99T99:99:99.999Z"); }

std::unique_ptr<RunJournal> OpenJournal(const fs::path& path) {
    std::string error;
    auto journal = RunJournal::Open(path, &error);
    EXPECT_TRUE(journal) << error;
    return journal;
}

std::string ReadText(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void RunSql(const fs::path& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

std::int64_t QueryCount(const fs::path& path, const char* sql) {
    sqlite3* db = nullptr;
    std::int64_t count = -1;
    sqlite3_stmt* query = nullptr;
    if (sqlite3_open(path.c_str(), &db) == SQLITE_OK && sqlite3_prepare_v2(db, sql, -1, &query, nullptr) == SQLITE_OK &&
        sqlite3_step(query) == SQLITE_ROW) {
        count = sqlite3_column_int64(query, 0);
    }
    sqlite3_finalize(query);
    sqlite3_close(db);
    return count;
}

class JournalTest : public testing::Test {
protected:
    TempDir dir;
    fs::path path = dir.Path() / "state" / "Zor" / "journal.sqlite3";
    std::unique_ptr<CTestZorDoc> doc = std::make_unique<CTestZorDoc>();
};

TEST_F(JournalTest, RunKeepsItsSettingsDevicesPointsAndEndingAndRestoresBitForBit) {
    {
        JournalWriter writer(path);
        writer.BeginRun(Settings(0.5, 0, 0.0));
        AddPoints(writer, 0, 100, 0.5, 0.0);
        writer.EndRun(RunEnd::Stopped);
        writer.Flush();
        EXPECT_TRUE(OpenJournal(path)->WriterActive());  // its run is being measured, not abandoned
    }
    EXPECT_EQ(fs::status(path.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);

    auto journal = OpenJournal(path);
    EXPECT_FALSE(journal->WriterActive());
    const std::vector<RunInfo> runs = journal->ListRuns();
    ASSERT_EQ(runs.size(), 1u);
    const RunInfo& run = runs[0];
    EXPECT_TRUE(IsUtcIso8601(run.started)) << run.started;
    EXPECT_TRUE(IsUtcIso8601(run.ended)) << run.ended;
    EXPECT_EQ(run.end, RunEnd::Stopped);
    EXPECT_STREQ(RunEndName(run.end), "stop");
    EXPECT_EQ(run.points, 100);
    EXPECT_EQ(run.continues, 0);
    const RunSettings expected = Settings(0.5);
    EXPECT_EQ(run.settings.interval, 0.5);
    EXPECT_EQ(run.settings.upper, 40.0);
    EXPECT_EQ(run.settings.lower, -2.5);
    for (int ch = 0; ch < kJournalChannels; ++ch) {
        EXPECT_EQ(run.settings.controlVolt[ch], expected.controlVolt[ch]);
        EXPECT_EQ(run.settings.recordVolt[ch], expected.recordVolt[ch]);
        EXPECT_EQ(run.settings.present[ch], expected.present[ch]);
        EXPECT_EQ(run.settings.serial[ch], expected.serial[ch]);
    }
    EXPECT_FALSE(journal->UnfinishedRun());
    EXPECT_FALSE(run.AwaitsAnswer());

    double nextElapsed = -1.0;
    ASSERT_TRUE(journal->LoadRun(run.id, *doc, &nextElapsed));
    EXPECT_EQ(doc->m_nCount, 100);
    ExpectPoints(*doc, 0, 100);
    for (int ch = 0; ch < kJournalChannels; ++ch) EXPECT_EQ(doc->m_dTime[ch][99], 49.5);
    EXPECT_EQ(nextElapsed, 50.0);
    EXPECT_EQ(doc->m_dInterval, 0.5);
    EXPECT_EQ(doc->m_dUpper, 40.0);
    EXPECT_EQ(doc->m_dLower, -2.5);
    // The record gets its own voltages back, not the devices'.
    EXPECT_EQ(doc->m_dControlVolt[7], expected.recordVolt[7]);
}

// A run started on a record that already held points continues the run that stored them: restoring it
// gives back the whole record, also across a restart that restored and went on measuring.
TEST_F(JournalTest, UnfinishedRunIsOfferedAndRestoresTheRunsItContinues) {
    {
        JournalWriter writer(path);
        writer.BeginRun(Settings(1.0));
        AddPoints(writer, 0, 5, 1.0, 0.0);
        writer.EndRun(RunEnd::Stopped);
        writer.BeginRun(Settings(2.0, 5, 5.0));
        AddPoints(writer, 5, 10, 2.0, 5.0);
        // The process dies here: the run is never ended.
    }
    auto journal = OpenJournal(path);
    const std::optional<RunInfo> open = journal->UnfinishedRun();
    ASSERT_TRUE(open);
    EXPECT_EQ(open->end, RunEnd::Open);
    EXPECT_TRUE(open->AwaitsAnswer());
    EXPECT_EQ(open->ended, "");
    EXPECT_EQ(open->settings.firstIndex, 5);
    const std::vector<RunInfo> runs = journal->ListRuns();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(open->continues, runs[0].id);

    double nextElapsed = 0.0;
    ASSERT_TRUE(journal->LoadRun(open->id, *doc, &nextElapsed));
    EXPECT_EQ(doc->m_nCount, 10);
    ExpectPoints(*doc, 0, 10);
    EXPECT_EQ(doc->m_dTime[0][4], 4.0);
    EXPECT_EQ(doc->m_dTime[4][9], 13.0);
    EXPECT_EQ(nextElapsed, 15.0);
    EXPECT_EQ(doc->m_dInterval, 2.0);

    ASSERT_TRUE(journal->MarkAnswered(open->id));
    EXPECT_FALSE(journal->UnfinishedRun());
    EXPECT_EQ(journal->FindRun(open->id)->end, RunEnd::Interrupted);
    EXPECT_TRUE(journal->FindRun(open->id)->answered);
    EXPECT_TRUE(IsUtcIso8601(journal->FindRun(open->id)->ended));

    {
        JournalWriter writer(path);
        writer.AdoptRun(open->id);
        writer.BeginRun(Settings(2.0, 10, nextElapsed));
        AddPoints(writer, 10, 12, 2.0, nextElapsed);
        writer.EndRun(RunEnd::Exited);
    }
    const RunInfo third = journal->ListRuns().back();
    EXPECT_EQ(third.continues, open->id);
    EXPECT_EQ(third.end, RunEnd::Exited);
    auto fresh = std::make_unique<CTestZorDoc>();
    ASSERT_TRUE(journal->LoadRun(third.id, *fresh, &nextElapsed));
    EXPECT_EQ(fresh->m_nCount, 12);
    ExpectPoints(*fresh, 0, 12);
    EXPECT_EQ(nextElapsed, 19.0);
}

// A run cut short by a signal is offered as an open one is. Only the operator's answer settles it (as
// interrupted, keeping the time the signal ended it); a writer's ending does not replace it.
TEST_F(JournalTest, RunEndedBySignalIsOfferedUntilAnswered) {
    {
        JournalWriter writer(path);
        writer.BeginRun(Settings(1.0));
        AddPoints(writer, 0, 3, 1.0, 0.0);
        writer.EndRun(RunEnd::Signalled);
    }
    auto journal = OpenJournal(path);
    const std::optional<RunInfo> offered = journal->UnfinishedRun();
    ASSERT_TRUE(offered);
    EXPECT_EQ(offered->end, RunEnd::Signalled);
    EXPECT_STREQ(RunEndName(offered->end), "signal");
    EXPECT_EQ(offered->points, 3);
    EXPECT_TRUE(IsUtcIso8601(offered->ended)) << offered->ended;

    {
        JournalWriter later(path);
        later.AdoptRun(offered->id);
        later.EndRun(RunEnd::Exited);
    }
    EXPECT_EQ(journal->FindRun(offered->id)->end, RunEnd::Signalled);
    ASSERT_TRUE(journal->MarkAnswered(offered->id));
    const RunInfo answered = *journal->FindRun(offered->id);
    EXPECT_EQ(answered.end, RunEnd::Interrupted);
    EXPECT_TRUE(answered.answered);
    EXPECT_EQ(answered.ended, offered->ended);
    EXPECT_FALSE(journal->UnfinishedRun());
}

TEST_F(JournalTest, RunWithoutPointsRestoresItsStartingCount) {
    {
        JournalWriter writer(path);
        writer.BeginRun(Settings(1.0));
        AddPoints(writer, 0, 3, 1.0, 0.0);
        writer.BeginRun(Settings(1.0, 3, 3.0));  // a new run ends the one still open
    }
    auto journal = OpenJournal(path);
    const std::vector<RunInfo> runs = journal->ListRuns();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].end, RunEnd::Stopped);
    double nextElapsed = 0.0;
    ASSERT_TRUE(journal->LoadRun(runs[1].id, *doc, &nextElapsed));
    EXPECT_EQ(doc->m_nCount, 3);
    EXPECT_EQ(nextElapsed, 3.0);
}

TEST_F(JournalTest, RefusedRestoreLeavesTheRecordAsItWas) {
    {
        JournalWriter writer(path);
        writer.BeginRun(Settings(1.0));
        AddPoints(writer, 0, 3, 1.0, 0.0);
    }
    // A damaged journal: a point outside the record.
    RunSql(path, "INSERT INTO point(run, idx, time, v0) VALUES(1, 1000000, 0.0, 1.0)");
    doc->m_nCount = 7;
    doc->m_dValue[0][0] = 42.0;
    doc->m_dInterval = 3.0;
    auto journal = OpenJournal(path);
    for (std::int64_t id : {std::int64_t{1}, std::int64_t{99}}) {
        std::string error;
        EXPECT_FALSE(journal->LoadRun(id, *doc, nullptr, &error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(doc->m_nCount, 7);
        EXPECT_EQ(doc->m_dValue[0][0], 42.0);
        EXPECT_EQ(doc->m_dInterval, 3.0);
    }
}

// A long restore tells its progress in rising steps up to the whole; a stop asked there fails it and
// leaves the record as it was. A record file's load fills the values alone.
TEST_F(JournalTest, RestoreTellsItsProgressAndAStopLeavesTheRecordAsItWas) {
    static constexpr int kPoints = 40000;
    {
        JournalWriter writer(path);
        writer.BeginRun(Settings(1.0));
        AddPoints(writer, 0, 1, 1.0, 0.0);
        writer.EndRun(RunEnd::Stopped);
    }
    const std::string morePoints = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                                   std::to_string(kPoints - 1) +
                                   ") INSERT INTO point(run, idx, time, v0, v1, v2, v3, v4, v5, v6, v7)"
                                   " SELECT 1, i, i, i, i + 1, i + 2, i + 3, i + 4, i + 5, i + 6, i + 7 FROM n";
    RunSql(path, morePoints.c_str());
    auto journal = OpenJournal(path);
    std::vector<std::int64_t> told;
    const StepProgress record = [&told](std::int64_t done, std::int64_t total) {
        EXPECT_TRUE(told.empty() || done > told.back());
        EXPECT_EQ(total, kPoints);
        told.push_back(done);
        return true;
    };
    ASSERT_TRUE(journal->LoadRun(1, *doc, nullptr, nullptr, LoadTarget::KeepOnFailure, record));
    EXPECT_GT(told.size(), 1u);
    EXPECT_EQ(told.back(), kPoints);
    EXPECT_EQ(doc->m_nCount, kPoints);

    auto kept = std::make_unique<CTestZorDoc>();
    kept->m_nCount = 2;
    kept->m_dValue[3][kPoints - 1] = -5.0;
    const StepProgress stop = [](std::int64_t, std::int64_t) { return false; };
    std::string error;
    EXPECT_FALSE(journal->LoadRun(1, *kept, nullptr, &error, LoadTarget::KeepOnFailure, stop));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(kept->m_nCount, 2);
    EXPECT_EQ(kept->m_dValue[3][kPoints - 1], -5.0);
    EXPECT_EQ(kept->m_dValue[3][1], 0.0);

    auto values = std::make_unique<CTestZorDoc>();
    ASSERT_TRUE(journal->LoadRun(1, *values, nullptr, nullptr, LoadTarget::ScratchValues));
    EXPECT_EQ(values->m_nCount, kPoints);
    EXPECT_EQ(values->m_dValue[7][kPoints - 1], kPoints - 1 + 7.0);
    EXPECT_EQ(values->m_dTime[7][kPoints - 1], 0.0);  // never touched
}

// A journal of a later version is left alone by writers and readers alike; nothing is set aside.
TEST_F(JournalTest, JournalOfAnotherVersionIsRefusedWithItsReason) {
    fs::create_directories(path.parent_path());
    RunSql(path, "PRAGMA user_version = 99");
    std::string error;
    fs::path setAside;
    EXPECT_FALSE(RunJournal::Open(path, &error, &setAside));
    EXPECT_NE(error.find("another version"), std::string::npos) << error;
    EXPECT_TRUE(setAside.empty());
    EXPECT_FALSE(RunJournal::OpenForReading(path, &error));
    EXPECT_NE(error.find("another version"), std::string::npos) << error;
    EXPECT_EQ(QueryCount(path, "PRAGMA user_version"), 99);
}

TEST_F(JournalTest, OldestRunsGoFirstButNotTheOnesTheNewestRecordHolds) {
    {
        JournalWriter writer(path, JournalLimits{2, std::int64_t{1} << 40});
        for (int run = 0; run < 3; ++run) {
            writer.BeginRun(Settings(1.0));
            AddPoints(writer, 0, 4, 1.0, 0.0);
            writer.EndRun(RunEnd::Stopped);
        }
        // Two runs that continue the third: five runs in all, limit two, the chain of three stays.
        writer.BeginRun(Settings(1.0, 4, 4.0));
        AddPoints(writer, 4, 6, 1.0, 4.0);
        writer.EndRun(RunEnd::Stopped);
        writer.BeginRun(Settings(1.0, 6, 6.0));
        AddPoints(writer, 6, 8, 1.0, 6.0);
    }
    auto journal = OpenJournal(path);
    std::vector<std::int64_t> kept;
    for (const RunInfo& run : journal->ListRuns()) kept.push_back(run.id);
    EXPECT_EQ(kept, (std::vector<std::int64_t>{3, 4, 5}));
    ASSERT_TRUE(journal->LoadRun(5, *doc, nullptr));
    EXPECT_EQ(doc->m_nCount, 8);
    ExpectPoints(*doc, 0, 8);
    // No orphaned points or channels are left behind.
    EXPECT_EQ(QueryCount(path, "SELECT COUNT(*) FROM point WHERE run NOT IN (SELECT id FROM run)"), 0);
    EXPECT_EQ(QueryCount(path, "SELECT COUNT(*) FROM run_channel WHERE run NOT IN (SELECT id FROM run)"), 0);
}

// While a central database is to have every run, a run it does not hold whole stays whatever the limits say
// (the operator hears so once); once delivered, the limits take it as any other run.
TEST_F(JournalTest, RunsTheDatabaseLacksAreKeptUntilDelivered) {
    JournalLimits limits{2, std::int64_t{1} << 40};
    limits.keepUndelivered = true;
    const auto runIds = [&] {
        std::vector<std::int64_t> ids;
        for (const RunInfo& run : OpenJournal(path)->ListRuns()) ids.push_back(run.id);
        return ids;
    };
    {
        JournalWriter writer(path, limits);
        for (int run = 0; run < 4; ++run) {
            writer.BeginRun(Settings(1.0));
            AddPoints(writer, 0, 3, 1.0, 0.0);
            writer.EndRun(RunEnd::Stopped);
        }
        writer.Flush();
        EXPECT_EQ(writer.TakeNotice(), JournalNotice::KeptForDelivery);
        EXPECT_EQ(writer.TakeNotice(), JournalNotice::None);
    }
    EXPECT_EQ(runIds(), (std::vector<std::int64_t>{1, 2, 3, 4}));
    std::string error;
    auto deliverer = RunJournal::OpenToDeliver(path, &error);
    ASSERT_TRUE(deliverer) << error;
    ASSERT_EQ(deliverer->UndeliveredRuns().size(), 4u);
    // Run 1 whole, run 2 with an ending the database does not have yet, run 3 short of its last point.
    ASSERT_TRUE(deliverer->MarkDelivered(1, DeliveryMark{3, 3, RunEnd::Stopped}, &error)) << error;
    ASSERT_TRUE(deliverer->MarkDelivered(2, DeliveryMark{3, 3, RunEnd::Open}, &error)) << error;
    ASSERT_TRUE(deliverer->MarkDelivered(3, DeliveryMark{2, 2, RunEnd::Stopped}, &error)) << error;
    const std::vector<RunInfo> runs = deliverer->ListRuns();
    EXPECT_TRUE(runs[0].deliveredWhole);
    EXPECT_FALSE(runs[1].deliveredWhole);
    EXPECT_FALSE(runs[2].deliveredWhole);
    EXPECT_EQ(runs[2].deliveredPoints, 2);
    EXPECT_EQ(runs[3].deliveredPoints, -1);
    EXPECT_EQ(deliverer->UndeliveredRuns().size(), 3u);
    {
        JournalWriter writer(path, limits);
        writer.BeginRun(Settings(1.0));
        writer.EndRun(RunEnd::Stopped);
        writer.Flush();
    }
    EXPECT_EQ(runIds(), (std::vector<std::int64_t>{2, 3, 4, 5}));
    EXPECT_EQ(QueryCount(path, "SELECT COUNT(*) FROM delivery WHERE run NOT IN (SELECT id FROM run)"), 0);
}

TEST_F(JournalTest, SizeLimitKeepsTheFileBounded) {
    constexpr std::int64_t kLimit = 256 * 1024;
    constexpr int kPointsPerRun = 2000;  // about 200 KB each
    {
        JournalWriter writer(path, JournalLimits{1000, kLimit});
        for (int run = 0; run < 12; ++run) {
            writer.BeginRun(Settings(0.1));
            AddPoints(writer, 0, kPointsPerRun, 0.1, 0.0);
            writer.EndRun(RunEnd::Stopped);
            writer.Flush();
        }
    }
    auto journal = OpenJournal(path);
    const std::vector<RunInfo> runs = journal->ListRuns();
    ASSERT_FALSE(runs.empty());
    EXPECT_LE(runs.size(), 2u);
    EXPECT_EQ(runs.back().id, 12);
    EXPECT_EQ(runs.back().points, kPointsPerRun);
    // The limit is checked when a run starts, so the file holds at most the limit plus one run.
    EXPECT_LT(fs::file_size(path), static_cast<std::uintmax_t>(3 * kLimit));
}

// Everything the writer takes returns at once; what it cannot write is said once per run.
void ExpectUnwritableOnce(JournalWriter& writer) {
    writer.BeginRun(Settings(1.0));
    AddPoints(writer, 0, 50, 1.0, 0.0);
    writer.Flush();
    EXPECT_EQ(writer.TakeNotice(), JournalNotice::Unwritable);
    AddPoints(writer, 50, 60, 1.0, 50.0);
    writer.Flush();
    EXPECT_EQ(writer.TakeNotice(), JournalNotice::None);
    writer.EndRun(RunEnd::Stopped);
    writer.BeginRun(Settings(1.0));  // a new run hears it again
    writer.Flush();
    EXPECT_EQ(writer.TakeNotice(), JournalNotice::Unwritable);
}

TEST_F(JournalTest, JournalWhereNoFolderCanBeIsSaidOnce) {
    fs::create_directories(dir.Path() / "state");
    std::ofstream(dir.Path() / "state" / "Zor") << "a file where the folder should be";
    std::string error;
    EXPECT_FALSE(RunJournal::Open(path, &error));
    EXPECT_NE(error.find("Not a directory"), std::string::npos) << error;
    JournalWriter writer(path);
    ExpectUnwritableOnce(writer);
}

TEST_F(JournalTest, ReadOnlyFileSystemIsSaidOnce) {
    SmallFileSystem readOnly(dir.Path() / "state", "size=64k", true);
    if (!readOnly.Mounted()) GTEST_SKIP() << "cannot mount a file system here";
    std::string error;
    EXPECT_FALSE(RunJournal::Open(path, &error));
    EXPECT_NE(error.find("Read-only file system"), std::string::npos) << error;
    JournalWriter writer(path);
    ExpectUnwritableOnce(writer);
}

// The points written while the disk was full are not lost: the writer keeps them and writes them once
// there is room again, so the journal holds the whole run and says nothing is missing.
TEST_F(JournalTest, FullDiskIsSaidOnceAndLosesNothingOnceThereIsRoomAgain) {
    SmallFileSystem small(dir.Path() / "state", "size=2m");
    if (!small.Mounted()) GTEST_SKIP() << "cannot mount a file system here";
    const fs::path filler = dir.Path() / "state" / "filler";
    JournalWriter writer(path);
    writer.BeginRun(Settings(0.1));
    AddPoints(writer, 0, 100, 0.1, 0.0);
    writer.Flush();
    ASSERT_EQ(writer.TakeNotice(), JournalNotice::None);
    {
        std::ofstream fill(filler, std::ios::binary);
        const std::string block(4096, '\0');
        while (fill.write(block.data(), block.size())) {
        }
    }
    // Far more than the last few free pages can take.
    AddPoints(writer, 100, 3000, 0.1, 10.0);
    writer.Flush();
    EXPECT_EQ(writer.TakeNotice(), JournalNotice::Unwritable);
    EXPECT_EQ(writer.TakeNotice(), JournalNotice::None);

    fs::remove(filler);
    AddPoints(writer, 3000, 3010, 0.1, 300.0);
    writer.EndRun(RunEnd::Stopped);
    writer.Flush();

    auto journal = OpenJournal(path);
    const std::vector<RunInfo> runs = journal->ListRuns();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].end, RunEnd::Stopped);
    EXPECT_EQ(runs[0].points, 3010);
    EXPECT_EQ(runs[0].missing, 0);
    RunGaps gaps;
    ASSERT_TRUE(journal->LoadRun(runs[0].id, *doc, nullptr, nullptr, LoadTarget::KeepOnFailure, {}, &gaps));
    EXPECT_TRUE(gaps.Complete());
    EXPECT_EQ(doc->m_nCount, 3010);
    ExpectPoints(*doc, 0, 3010);
}

// Another connection holds the journal locked, so the writer cannot take anything for a while: points
// beyond the queue are left out, the tick never waits, and the operator hears it once.
TEST_F(JournalTest, WriterThatCannotKeepUpLeavesPointsOutInsteadOfWaiting) {
    JournalWriter writer(path);
    writer.Flush();
    sqlite3* blocker = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &blocker), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(blocker, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

    constexpr int kPoints = static_cast<int>(JournalWriter::kQueueEvents) + 500;
    writer.BeginRun(Settings(0.1));
    AddPoints(writer, 0, kPoints, 0.1, 0.0);
    EXPECT_GE(writer.DroppedPoints(), 500u);
    EXPECT_EQ(writer.TakeNotice(), JournalNotice::Behind);
    EXPECT_EQ(writer.TakeNotice(), JournalNotice::None);

    sqlite3_exec(blocker, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(blocker);
    writer.EndRun(RunEnd::Stopped);
    writer.Flush();
    auto journal = OpenJournal(path);
    const std::vector<RunInfo> runs = journal->ListRuns();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].points + static_cast<std::int64_t>(writer.DroppedPoints()), kPoints);
    EXPECT_EQ(runs[0].end, RunEnd::Stopped);
    // The run's row knows what it measured, so the points left out are said, also those at its end.
    EXPECT_EQ(runs[0].missing, static_cast<std::int64_t>(writer.DroppedPoints()));
    EXPECT_EQ(runs[0].damaged, 0);

    // A restore gives every point it has and no value for the others: never a 0.0 µA at 0.00 s.
    RunGaps gaps;
    ASSERT_TRUE(journal->LoadRun(runs[0].id, *doc, nullptr, nullptr, LoadTarget::KeepOnFailure, {}, &gaps));
    EXPECT_EQ(gaps.damagedPoints, 0);
    std::int64_t missing = 0;
    for (int index = 0; index < doc->m_nCount; ++index) {
        if (std::isnan(doc->m_dTime[0][index])) {
            ++missing;
            for (int ch = 0; ch < kJournalChannels; ++ch) ASSERT_TRUE(std::isnan(doc->m_dValue[ch][index]));
        } else {
            for (int ch = 0; ch < kJournalChannels; ++ch) ASSERT_TRUE(SameBits(doc->m_dValue[ch][index], Value(index, ch)));
        }
    }
    EXPECT_EQ(missing, gaps.missingPoints);
    EXPECT_EQ(gaps.missingPoints + runs[0].points, doc->m_nCount);
    EXPECT_FALSE(MissingRangesText(gaps).empty());
}

// A stopped run of 30 points and a run that continues it with 10 more, left open as a kill leaves it.
void LeaveContinuedRunOpen(const fs::path& path) {
    JournalWriter writer(path);
    writer.BeginRun(Settings(1.0));
    AddPoints(writer, 0, 30, 1.0, 0.0);
    writer.EndRun(RunEnd::Stopped);
    writer.BeginRun(Settings(1.0, 30, 30.0));
    AddPoints(writer, 30, 40, 1.0, 30.0);
    writer.Flush();
}

// Another program pruning under its own limits keeps the run a kept, unanswered run continues: restoring
// that run needs the points its record already held.
TEST_F(JournalTest, PruningKeepsEveryRunThatAKeptRunContinues) {
    LeaveContinuedRunOpen(path);
    {
        JournalWriter other(path, JournalLimits{1, JournalLimits{}.maxBytes});
        for (int run = 0; run < 3; ++run) {
            other.BeginRun(Settings(1.0));
            AddPoints(other, 0, 2, 1.0, 0.0);
            other.EndRun(RunEnd::Stopped);
        }
    }
    auto journal = OpenJournal(path);
    const std::optional<RunInfo> waiting = journal->UnfinishedRun();
    ASSERT_TRUE(waiting);
    EXPECT_EQ(waiting->continues, waiting->id - 1);
    RunGaps gaps;
    ASSERT_TRUE(journal->LoadRun(waiting->id, *doc, nullptr, nullptr, LoadTarget::KeepOnFailure, {}, &gaps));
    EXPECT_TRUE(gaps.Complete()) << MissingRangesText(gaps);
    EXPECT_EQ(doc->m_nCount, 40);
    ExpectPoints(*doc, 0, 40);
}

// A run whose earlier run is gone (pruned by an older version, or deleted by hand) is restored with the
// points it has; the record holds NaN, never 0.0, for the others, and the load says which they are.
TEST_F(JournalTest, RestoreSaysWhichPointsTheJournalLacks) {
    LeaveContinuedRunOpen(path);
    RunSql(path, "DELETE FROM point WHERE run = 1; DELETE FROM run_channel WHERE run = 1; DELETE FROM run WHERE id = 1");
    auto journal = OpenJournal(path);
    RunGaps gaps;
    ASSERT_TRUE(journal->LoadRun(2, *doc, nullptr, nullptr, LoadTarget::KeepOnFailure, {}, &gaps));
    EXPECT_EQ(doc->m_nCount, 40);
    EXPECT_EQ(gaps.missingPoints, 30);
    EXPECT_EQ(gaps.damagedPoints, 0);
    EXPECT_EQ(MissingRangesText(gaps), "1-30");
    for (int index = 0; index < 30; ++index) {
        for (int ch = 0; ch < kJournalChannels; ++ch) {
            ASSERT_TRUE(std::isnan(doc->m_dValue[ch][index]));
            ASSERT_TRUE(std::isnan(doc->m_dTime[ch][index]));
        }
    }
    ExpectPoints(*doc, 30, 40);
}

// Damage that SQLite reads without noticing (a page that claims fewer rows than it holds) is noticed
// from the run's own row, which says how many points were written: listed and restored as damaged.
TEST_F(JournalTest, RunThatLostPointsToDamageIsSaidToBeDamaged) {
    {
        JournalWriter writer(path);
        writer.BeginRun(Settings(1.0));
        AddPoints(writer, 0, 400, 1.0, 0.0);
        writer.EndRun(RunEnd::Stopped);
    }
    ASSERT_FALSE(fs::exists(path.string() + "-wal"));  // everything is in the file itself
    // The first leaf page of the points' tree with many rows claims a single one.
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    bool damaged = false;
    for (std::streamoff page = 1; !damaged; ++page) {
        unsigned char header[5] = {};
        file.seekg(page * 4096);
        if (!file.read(reinterpret_cast<char*>(header), sizeof header)) break;
        const int cells = header[3] << 8 | header[4];
        if (header[0] != 0x0A || cells < 20) continue;  // not a leaf of a table without rowids, or run_channel's
        const unsigned char one[2] = {0, 1};
        file.seekp(page * 4096 + 3);
        file.write(reinterpret_cast<const char*>(one), sizeof one);
        damaged = true;
    }
    file.close();
    ASSERT_TRUE(damaged);

    std::string error;
    auto journal = RunJournal::OpenForReading(path, &error);
    ASSERT_TRUE(journal) << error;
    const std::vector<RunInfo> runs = journal->ListRuns(&error);
    ASSERT_EQ(runs.size(), 1u) << error;
    EXPECT_LT(runs[0].points, 400);
    EXPECT_EQ(runs[0].written, 400);
    EXPECT_EQ(runs[0].damaged, 400 - runs[0].points);
    EXPECT_EQ(runs[0].missing, runs[0].damaged);
    RunGaps gaps;
    if (journal->LoadRun(runs[0].id, *doc, nullptr, &error, LoadTarget::KeepOnFailure, {}, &gaps)) {
        EXPECT_EQ(gaps.damagedPoints, 400 - runs[0].points);
    }  // or SQLite itself noticed as it read: the load then fails with its reason
}

// What a child that measures tells its parent, in memory both share.
struct ChildProgress {
    std::atomic<int> handedOver;
    Clock::rep handedAt[100000];
};

// A process killed in the middle of a run loses at most the points of its last second.
TEST_F(JournalTest, KilledProcessLosesAtMostTheLastSecond) {
    void* shared = ::mmap(nullptr, sizeof(ChildProgress), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(shared, MAP_FAILED);
    auto* progress = new (shared) ChildProgress{};

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        JournalWriter writer(path);
        writer.BeginRun(Settings(0.01));
        for (int index = 0; index < 100000; ++index) {
            AddPoints(writer, index, index + 1, 0.01, index * 0.01);
            progress->handedAt[index] = Clock::now().time_since_epoch().count();
            progress->handedOver.store(index + 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::_Exit(0);
    }
    while (progress->handedOver.load() < 300) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const Clock::time_point killedAt = Clock::now();
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));

    auto journal = OpenJournal(path);
    EXPECT_FALSE(journal->WriterActive());  // the killed writer's lock went with it
    const std::optional<RunInfo> run = journal->UnfinishedRun();
    ASSERT_TRUE(run);
    ASSERT_TRUE(journal->LoadRun(run->id, *doc, nullptr));
    const int handedOver = progress->handedOver.load();
    const int journaled = doc->m_nCount;
    EXPECT_EQ(run->points, journaled);  // no gaps
    EXPECT_LE(journaled, handedOver);
    ExpectPoints(*doc, 0, journaled);
    int oldEnough = 0;
    const auto lastSecond = (killedAt - std::chrono::seconds(1)).time_since_epoch().count();
    while (oldEnough < handedOver && progress->handedAt[oldEnough] <= lastSecond) ++oldEnough;
    EXPECT_GE(journaled, oldEnough) << "handed over " << handedOver;
    RecordProperty("points_lost", handedOver - journaled);
    ::munmap(shared, sizeof(ChildProgress));
}

// A run that did not end is offered and kept until the operator answers, whatever runs came after it:
// pruning spares it (it still counts against the limit), and once answered it goes like any other.
TEST_F(JournalTest, RunAwaitingAnAnswerIsOfferedAndKeptWhateverCameAfter) {
    const JournalLimits threeRuns{3, std::int64_t{1} << 40};
    {
        JournalWriter killed(path, threeRuns);
        killed.BeginRun(Settings(1.0));
        AddPoints(killed, 0, 4, 1.0, 0.0);
    }
    {
        JournalWriter later(path, threeRuns);
        for (int run = 0; run < 4; ++run) {
            later.BeginRun(Settings(0.1));
            AddPoints(later, 0, 2, 0.1, 0.0);
            later.EndRun(RunEnd::Stopped);
        }
    }
    auto ids = [&] {
        std::vector<std::int64_t> kept;
        for (const RunInfo& run : OpenJournal(path)->ListRuns()) kept.push_back(run.id);
        return kept;
    };
    EXPECT_EQ(ids(), (std::vector<std::int64_t>{1, 4, 5}));
    auto journal = OpenJournal(path);
    ASSERT_TRUE(journal->UnfinishedRun());
    EXPECT_EQ(journal->UnfinishedRun()->id, 1);
    EXPECT_EQ(journal->UnfinishedRun()->points, 4);

    ASSERT_TRUE(journal->MarkAnswered(1));
    EXPECT_FALSE(journal->UnfinishedRun());
    {
        JournalWriter next(path, threeRuns);
        next.BeginRun(Settings(0.1));
        next.EndRun(RunEnd::Stopped);
        // A run a signal ended is not yet answered: it is offered.
        next.BeginRun(Settings(0.1));
        AddPoints(next, 0, 3, 0.1, 0.0);
        next.EndRun(RunEnd::Signalled);
    }
    EXPECT_EQ(ids(), (std::vector<std::int64_t>{5, 6, 7}));
    ASSERT_TRUE(journal->UnfinishedRun());
    EXPECT_EQ(journal->UnfinishedRun()->id, 7);
}

// Only a damaged journal has a run numbered 0; it is listed, found, offered and restored like any other.
TEST_F(JournalTest, RunNumberedZeroIsFoundAndRestored) {
    {
        JournalWriter writer(path);
        writer.BeginRun(Settings(1.0));
        writer.EndRun(RunEnd::Stopped);
    }
    RunSql(path,
           "INSERT INTO run(id, started, interval, upper, lower, first_index, start_elapsed, continues)"
           " VALUES(0, '2026-12-15T08:00:50.123Z', 0.5, 2.0, 0.0, 0, 0.0, 0);"
           "INSERT INTO run_channel VALUES(0, 1, 1, 0.7, 'M', 0.6);"
           "INSERT INTO point(run, idx, time, v1) VALUES(0, 0, 0.0, 1.25), (0, 1, 0.5, 2.5), (0, 2, 1.0, 3.75)");
    auto journal = OpenJournal(path);
    ASSERT_TRUE(journal->FindRun(0));
    EXPECT_EQ(journal->FindRun(0)->points, 3);
    ASSERT_TRUE(journal->UnfinishedRun());
    EXPECT_EQ(journal->UnfinishedRun()->id, 0);
    double nextElapsed = 0.0;
    std::string error;
    ASSERT_TRUE(journal->LoadRun(0, *doc, &nextElapsed, &error)) << error;
    EXPECT_EQ(doc->m_nCount, 3);
    EXPECT_EQ(doc->m_dValue[1][2], 3.75);
    EXPECT_EQ(doc->m_dControlVolt[1], 0.6);
    EXPECT_EQ(nextElapsed, 1.5);
}

// A run whose row cannot be written at its start (no folder for the journal yet, or a full disk) is
// journaled from the moment the journal can be written again, not dropped for good.
TEST_F(JournalTest, RunThatCouldNotBeJournaledAtItsStartIsJournaledOnceItCanBe) {
    struct Fault {
        const char* name;
        std::function<bool(const fs::path& state)> block;  // false: cannot be set up here
        std::function<void(const fs::path& state)> unblock;
    };
    std::unique_ptr<SmallFileSystem> small;
    const Fault faults[] = {
        {"a file where the folder should be",
         [](const fs::path& state) {
             fs::create_directories(state);
             std::ofstream(state / "Zor") << "not a folder";
             return true;
         },
         [](const fs::path& state) { fs::remove(state / "Zor"); }},
        {"a full disk",
         [&](const fs::path& state) {
             small = std::make_unique<SmallFileSystem>(state, "size=512k");
             if (!small->Mounted()) return false;
             JournalWriter(path).Flush();  // the journal is there; only the disk is full
             std::ofstream fill(state / "filler", std::ios::binary);
             const std::string block(4096, '\0');
             while (fill.write(block.data(), block.size())) {
             }
             return true;
         },
         [](const fs::path& state) { fs::remove(state / "filler"); }},
    };
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.name);
        TempDir here;
        path = here.Path() / "state" / "Zor" / "journal.sqlite3";
        if (!fault.block(here.Path() / "state")) continue;
        JournalWriter writer(path);
        writer.BeginRun(Settings(0.1));
        AddPoints(writer, 0, 20, 0.1, 0.0);
        writer.Flush();
        EXPECT_EQ(writer.TakeNotice(), JournalNotice::Unwritable);

        fault.unblock(here.Path() / "state");
        int handedOver = 20;
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        std::int64_t journaled = 0;
        while (journaled == 0 && Clock::now() < deadline) {
            AddPoints(writer, handedOver, handedOver + 1, 0.1, handedOver * 0.1);
            ++handedOver;
            writer.Flush();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            std::string error;
            if (auto journal = RunJournal::OpenForReading(path, &error)) {
                const std::vector<RunInfo> runs = journal->ListRuns();
                if (!runs.empty()) journaled = runs.back().points;
            }
        }
        ASSERT_GT(journaled, 0) << "the run never reached the journal";
        AddPoints(writer, handedOver, handedOver + 5, 0.1, handedOver * 0.1);
        writer.EndRun(RunEnd::Stopped);
        writer.Flush();

        auto journal = OpenJournal(path);
        const std::vector<RunInfo> runs = journal->ListRuns();
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].end, RunEnd::Stopped);
        EXPECT_EQ(runs[0].settings.serial[0], "M0001");
        // The points measured before the journal could be written are in it as well.
        EXPECT_EQ(runs[0].missing, 0);
        RunGaps gaps;
        ASSERT_TRUE(journal->LoadRun(runs[0].id, *doc, nullptr, nullptr, LoadTarget::KeepOnFailure, {}, &gaps));
        EXPECT_TRUE(gaps.Complete()) << MissingRangesText(gaps);
        EXPECT_EQ(doc->m_nCount, handedOver + 5);
        ExpectPoints(*doc, 0, handedOver + 5);
        journal.reset();
        small.reset();
    }
}

// Everything in a directory but the given file names.
std::vector<std::string> OtherFiles(const fs::path& dir, std::initializer_list<std::string> known) {
    std::vector<std::string> others;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (std::find(known.begin(), known.end(), name) == known.end()) others.push_back(name);
    }
    return others;
}

// A journal damaged on disk is said once, kept under a name with the date, and a new one takes the runs;
// a reader reads what it can and says where it meets the damage. A damaged journal another program still writes to
// is left where it is.
TEST_F(JournalTest, DamagedJournalIsSaidOnceSetAsideAndReplaced) {
    struct Damage {
        const char* name;
        std::uintmax_t offset;
        bool readable;  // a reader still gets at it
    };
    const Damage damages[] = {
        {"40 bytes into a page of the points", 2 * 4096, true},
        {"the file's header", 0, false},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        TempDir here;
        path = here.Path() / "Zor" / "journal.sqlite3";
        {
            JournalWriter writer(path);
            writer.BeginRun(Settings(0.1));
            AddPoints(writer, 0, 400, 0.1, 0.0);
            writer.EndRun(RunEnd::Stopped);
        }
        ASSERT_FALSE(fs::exists(path.string() + "-wal"));  // all of it in the main file
        {
            std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
            file.seekp(static_cast<std::streamoff>(damage.offset));
            std::uint32_t random = 12345;
            for (int i = 0; i < 40; ++i) {
                random = random * 1103515245u + 12345u;
                file.put(static_cast<char>(random >> 16));
            }
        }
        std::string error;
        bool damaged = false;
        bool missing = true;
        auto reader = RunJournal::OpenForReading(path, &error, &missing, &damaged);
        EXPECT_FALSE(missing);
        EXPECT_EQ(reader != nullptr, damage.readable) << error;
        EXPECT_EQ(damaged, !damage.readable);
        if (reader) {
            // Not checked as a whole when opened: the damage is met, and said, where the points are read.
            std::string readError;
            reader->ListRuns(&readError);  // counts the points of each run
            EXPECT_NE(readError.find("malformed"), std::string::npos) << readError;
            readError.clear();
            EXPECT_FALSE(reader->LoadRun(1, *doc, nullptr, &readError));
            EXPECT_NE(readError.find("malformed"), std::string::npos) << readError;
        }
        reader.reset();

        // Another program writing to it: it stays where it is.
        const int otherWriter = journal::HoldWriterLock(path);
        ASSERT_GE(otherWriter, 0);
        fs::path setAside;
        EXPECT_FALSE(RunJournal::Open(path, &error, &setAside));
        EXPECT_NE(error.find("another program"), std::string::npos) << error;
        EXPECT_TRUE(setAside.empty());
        journal::ReleaseWriterLock(otherWriter);

        {
            JournalWriter writer(path);
            writer.BeginRun(Settings(1.0));
            AddPoints(writer, 0, 3, 1.0, 0.0);
            writer.EndRun(RunEnd::Stopped);
            writer.Flush();
            EXPECT_EQ(writer.TakeNotice(), JournalNotice::SetAside);
            EXPECT_EQ(writer.TakeNotice(), JournalNotice::None);
            setAside = writer.SetAsidePath();
        }
        ASSERT_FALSE(setAside.empty());
        EXPECT_EQ(setAside.parent_path(), path.parent_path());
        const std::string name = setAside.filename().string();
        EXPECT_TRUE(MatchesPattern(name, "journal.damaged-9999-99-99T999999Z.sqlite3")) << name;
        EXPECT_TRUE(fs::exists(setAside));
        EXPECT_EQ(OtherFiles(path.parent_path(), {"journal.sqlite3", "journal.sqlite3.lock", name}),
                  std::vector<std::string>{});

        auto fresh = OpenJournal(path);
        const std::vector<RunInfo> runs = fresh->ListRuns();
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].points, 3);
        // The damaged one is kept as it was: still damaged.
        damaged = false;
        auto kept = RunJournal::OpenForReading(setAside, &error, nullptr, &damaged);
        std::string keptError;
        if (kept) kept->ListRuns(&keptError);
        EXPECT_TRUE(damaged || keptError.find("malformed") != std::string::npos) << keptError;
    }
}

// A journal of the previous version: a reader takes it as it is and changes nothing; a writer brings it
// to this version, keeping its runs, its answers and the record's voltages.
TEST_F(JournalTest, JournalOfThePreviousVersionIsReadAsItIsAndBroughtUpToDateByAWriter) {
    fs::create_directories(path.parent_path());
    RunSql(path, "PRAGMA journal_mode=WAL");
    RunSql(path, ReadText(ZOR_JOURNAL_V1_TABLES).c_str());
    RunSql(path, R"sql(
INSERT INTO run VALUES(1, '2026-12-14T08:00:00.000Z', NULL, 'open', 1.0, 1.0, 0.0, 0, 0.0, 0);
INSERT INTO run VALUES(2, '2026-12-14T09:00:00.000Z', '2026-12-14T09:10:00.000Z', 'interrupted', 1.0, 1.0, 0.0, 0, 0.0, 0);
INSERT INTO run_channel VALUES(1, 0, 1, 0.75, 'M1');
INSERT INTO point(run, idx, time, v0) VALUES(1, 0, 0.0, 1.5), (1, 1, 1.0, 2.5);
)sql");
    const auto expectRuns = [&](RunJournal& journal) {
        ASSERT_TRUE(journal.UnfinishedRun());
        EXPECT_EQ(journal.UnfinishedRun()->id, 1);  // the interrupted one after it was answered
        EXPECT_TRUE(journal.FindRun(2)->answered);
        auto record = std::make_unique<CTestZorDoc>();
        ASSERT_TRUE(journal.LoadRun(1, *record, nullptr));
        EXPECT_EQ(record->m_nCount, 2);
        EXPECT_EQ(record->m_dValue[0][1], 2.5);
        EXPECT_EQ(record->m_dControlVolt[0], 0.75);
    };
    {
        std::string error;
        auto reader = RunJournal::OpenForReading(path, &error);
        ASSERT_TRUE(reader) << error;
        expectRuns(*reader);
    }
    EXPECT_EQ(QueryCount(path, "PRAGMA user_version"), 1);
    {
        auto writer = OpenJournal(path);
        expectRuns(*writer);
    }
    EXPECT_EQ(QueryCount(path, "PRAGMA user_version"), journal::kSchemaVersion);
    {
        JournalWriter writer(path);
        writer.BeginRun(Settings(1.0));
        writer.EndRun(RunEnd::Stopped);
    }
    EXPECT_EQ(OpenJournal(path)->ListRuns().size(), 3u);
    // Every run, the old ones too, has its own name for a central database.
    EXPECT_EQ(QueryCount(path, "SELECT COUNT(DISTINCT uid) FROM run WHERE length(uid) = 36"), 3);
}

// Readers open the journal only to read: a missing one is not created, and a journal on a read-only
// file system (a mounted backup) is listed and restored, the one a killed writer left with its log too.
TEST_F(JournalTest, ReaderCreatesNothingAndReadsAJournalThatCannotBeWritten) {
    std::string error;
    bool missing = false;
    EXPECT_FALSE(RunJournal::OpenForReading(path, &error, &missing));
    EXPECT_TRUE(missing);
    EXPECT_FALSE(fs::exists(path.parent_path()));

    // A backup copied after a kill may lack the log's index file (-shm), which SQLite cannot make on the
    // backup's medium: the points in the log are read all the same.
    enum class Left { Closed, Killed, KilledWithoutIndex };
    for (const Left left : {Left::Closed, Left::Killed, Left::KilledWithoutIndex}) {
        const bool killed = left != Left::Closed;
        SCOPED_TRACE(static_cast<int>(left));
        TempDir here;
        SmallFileSystem backup(here.Path() / "backup", "size=1m");
        if (!backup.Mounted()) GTEST_SKIP() << "cannot mount a file system here";
        path = here.Path() / "backup" / "journal.sqlite3";
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            auto writer = std::make_unique<JournalWriter>(path);
            writer->BeginRun(Settings(1.0));
            AddPoints(*writer, 0, 7, 1.0, 0.0);
            writer->Flush();
            if (killed) std::_Exit(0);  // the log and its index stay beside the journal
            writer->EndRun(RunEnd::Stopped);
            writer.reset();
            std::_Exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(fs::exists(path.string() + "-wal"), killed);
        if (left == Left::KilledWithoutIndex) {
            ASSERT_TRUE(fs::remove(path.string() + "-shm"));
        }
        ASSERT_TRUE(backup.MakeReadOnly());

        auto journal = RunJournal::OpenForReading(path, &error);
        ASSERT_TRUE(journal) << error;
        const std::vector<RunInfo> runs = journal->ListRuns(&error);
        ASSERT_EQ(runs.size(), 1u) << error;
        EXPECT_EQ(runs[0].points, 7);
        EXPECT_EQ(runs[0].end, killed ? RunEnd::Open : RunEnd::Stopped);
        ASSERT_TRUE(journal->LoadRun(runs[0].id, *doc, nullptr, &error)) << error;
        ExpectPoints(*doc, 0, 7);
    }
}

// Two programs starting at once on a journal that is not there yet, or that is damaged: they take turns to
// check and create it, so neither sets the other's fresh journal aside as damaged, nor fails to write it,
// and a damaged one is set aside once. Real processes, started together again and again.
TEST_F(JournalTest, TwoProgramsStartingAtOnceTakeTurns) {
    constexpr int kRounds = 30;
    for (const bool damaged : {false, true}) {
        for (int round = 0; round < kRounds; ++round) {
            SCOPED_TRACE((damaged ? "damaged, round " : "fresh, round ") + std::to_string(round));
            TempDir here;
            path = here.Path() / "state" / "Zor" / "journal.sqlite3";
            if (damaged) {
                fs::create_directories(path.parent_path());
                std::ofstream(path, std::ios::binary) << std::string(8192, 'x');
            }
            int go[2];
            ASSERT_EQ(::pipe(go), 0);
            pid_t children[2];
            for (pid_t& child : children) {
                child = ::fork();
                ASSERT_GE(child, 0);
                if (child != 0) continue;
                ::close(go[1]);
                char start;
                if (::read(go[0], &start, 1) < 0) std::_Exit(9);
                JournalWriter writer(path);
                writer.BeginRun(Settings(1.0));
                AddPoints(writer, 0, 3, 1.0, 0.0);
                writer.EndRun(RunEnd::Stopped);
                writer.Flush();
                int said = 0;
                for (JournalNotice notice = writer.TakeNotice(); notice != JournalNotice::None; notice = writer.TakeNotice()) {
                    if (notice == JournalNotice::Unwritable) said |= 1;
                    if (notice == JournalNotice::SetAside) said |= 2;
                }
                std::_Exit(said);
            }
            ::close(go[0]);
            ::close(go[1]);  // both start now
            int setAside = 0;
            for (pid_t child : children) {
                int status = 0;
                ASSERT_EQ(::waitpid(child, &status, 0), child);
                ASSERT_TRUE(WIFEXITED(status));
                EXPECT_EQ(WEXITSTATUS(status) & 1, 0) << "a program could not write the journal";
                setAside += (WEXITSTATUS(status) & 2) != 0 ? 1 : 0;
            }
            EXPECT_EQ(setAside, damaged ? 1 : 0);
            EXPECT_EQ(OtherFiles(path.parent_path(), {"journal.sqlite3", "journal.sqlite3.lock", "journal.sqlite3-wal",
                                                      "journal.sqlite3-shm"}).size(),
                      damaged ? 1u : 0u);
            auto journal = OpenJournal(path);
            ASSERT_TRUE(journal);
            const std::vector<RunInfo> runs = journal->ListRuns();
            ASSERT_EQ(runs.size(), 2u);
            for (const RunInfo& run : runs) EXPECT_EQ(run.points, 3);
            if (HasFailure()) return;
        }
    }
}

}  // namespace
}  // namespace zor
