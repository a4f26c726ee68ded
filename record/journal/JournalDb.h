// The journal's database below both sides: opening a connection with the settings both rely on, the
// schema, and prepared statements whose values are always bound, never written into the SQL text.
#ifndef ZOR_RECORD_JOURNAL_JOURNALDB_H
#define ZOR_RECORD_JOURNAL_JOURNALDB_H

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "RunJournal.h"

struct sqlite3;
struct sqlite3_stmt;

namespace zor::journal {

// The schema this program writes; a reader also takes the journals of versions 1 to 3.
inline constexpr int kSchemaVersion = 4;

// A run, in a query over `run`, that the central database does not hold whole: never delivered, delivered
// with another ending than the run has now, or with points the journal holds beyond those delivered.
inline constexpr char kUndeliveredRun[] =
    "NOT EXISTS (SELECT 1 FROM delivery WHERE delivery.run = run.id AND delivery.ending = run.ending"
    " AND NOT EXISTS (SELECT 1 FROM point WHERE point.run = run.id AND point.idx >= delivery.through))";

// Opens or creates the journal at path (and its folder, mode 0700) for writing, in WAL mode with every
// commit synced, after checking it: a damaged journal (or a file that is no database) that no other
// program has open is set aside beside it under a name with the date (*setAside gets it) and a new one
// is started. An older schema is brought up to this one. Null with the reason in *error. Programs opening
// the same journal take turns. With writerLock, the writer lock (HoldWriterLock) is taken into it before
// the next program's turn.
sqlite3* OpenDatabase(const std::filesystem::path& path, std::string* error, std::filesystem::path* setAside,
                      int* writerLock = nullptr);

// What a reader found when it opened the journal.
struct ReadOpening {
    bool missing = false;  // there is no journal at the path: nothing was created
    bool damaged = false;  // SQLite found it damaged as it opened it (its header): nothing can be read
    int version = 0;       // its schema; 0 for a journal no run was ever written to
};

// Opens an existing journal read-only, immutable where its folder cannot be written (a mounted backup:
// nothing can change it there, and WAL could not make its index file). Never creates anything.
sqlite3* OpenDatabaseForReading(const std::filesystem::path& path, std::string* error, ReadOpening* opening);
// Opens an existing journal to deliver its runs and mark what was delivered: no whole check (a writer checks
// it), nothing created. An older journal is brought up to this schema first (as OpenDatabase does).
// Null with the reason; *missing says there is none.
sqlite3* OpenDatabaseToDeliver(const std::filesystem::path& path, std::string* error, bool* missing);
void CloseDatabase(sqlite3* db);

// A new random (version 4) UUID in its usual text form, the name a run keeps in every database.
std::string NewRunUid();

// The lock file beside the journal that every writer holds shared for its life; the kernel lets go of it
// when the process ends in any way. Returns the descriptor, or -1.
int HoldWriterLock(const std::filesystem::path& journal);
void ReleaseWriterLock(int fd);
// True when some writer, in this process or another, holds the lock.
bool WriterLockHeld(const std::filesystem::path& journal);

// The connection's last error as text, e.g. "database or disk is full".
std::string LastError(sqlite3* db);

// Runs SQL that takes no values (schema, BEGIN, COMMIT).
bool Execute(sqlite3* db, const char* sql, std::string* error);

// Now, in UTC, ISO 8601 with milliseconds: 2026-12-15T08:00:50.123Z.
std::string UtcNow();
// The same for a time given in milliseconds since 1970 (UTC), taken when something happened and written later.
std::string UtcText(std::int64_t unixMillis);
std::int64_t UnixMillisNow();

RunEnd RunEndFromName(std::string_view name);

class Statement {
public:
    Statement(sqlite3* db, const char* sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool Ok() const { return m_stmt != nullptr; }
    Statement& Bind(int index, double value);
    Statement& Bind(int index, std::int64_t value);
    Statement& Bind(int index, int value) { return Bind(index, std::int64_t{value}); }
    Statement& Bind(int index, std::string_view text);
    Statement& BindNull(int index);

    // True while a row is there; Done() tells a finished statement from a failed one.
    bool Step();
    bool Done() const { return m_done; }
    // Steps to the end; true when it finished without error.
    bool Run();
    void Reset();

    double Double(int column) const;
    std::int64_t Int(int column) const;
    std::string Text(int column) const;
    bool IsNull(int column) const;

private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
    bool m_done = false;
    bool m_failed = false;
};

}  // namespace zor::journal

#endif  // ZOR_RECORD_JOURNAL_JOURNALDB_H
