#include "JournalDb.h"

#include <sqlite3.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace zor::journal {

namespace {

constexpr int kSchemaVersion = 1;
constexpr int kBusyTimeoutMs = 5000;

// One row per run; its channels (presence, control voltage, serial) and its points in their own tables.
constexpr char kSchema[] = R"sql(
CREATE TABLE IF NOT EXISTS run(
  id INTEGER PRIMARY KEY,
  started TEXT NOT NULL,
  ended TEXT,
  ending TEXT NOT NULL DEFAULT 'open',
  interval REAL NOT NULL,
  upper REAL NOT NULL,
  lower REAL NOT NULL,
  first_index INTEGER NOT NULL,
  start_elapsed REAL NOT NULL,
  continues INTEGER NOT NULL DEFAULT 0,
  simulated INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS run_channel(
  run INTEGER NOT NULL,
  ch INTEGER NOT NULL,
  present INTEGER NOT NULL,
  control_volt REAL NOT NULL,
  serial TEXT NOT NULL,
  PRIMARY KEY(run, ch)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS point(
  run INTEGER NOT NULL,
  idx INTEGER NOT NULL,
  time REAL NOT NULL,
  v0 REAL, v1 REAL, v2 REAL, v3 REAL, v4 REAL, v5 REAL, v6 REAL, v7 REAL,
  PRIMARY KEY(run, idx)
) WITHOUT ROWID;
PRAGMA user_version = 1;
)sql";

// Creates each missing folder of dir for the user alone, as state folders are meant to be.
bool MakeFolders(const std::filesystem::path& dir, std::string* error) {
    std::filesystem::path partial;
    for (const auto& part : dir) {
        partial /= part;
        if (::mkdir(partial.c_str(), 0700) == 0) continue;
        int reason = errno;
        struct stat existing {};
        if (reason == EEXIST) {
            if (::stat(partial.c_str(), &existing) == 0 && S_ISDIR(existing.st_mode)) continue;
            reason = ENOTDIR;
        }
        if (error) *error = partial.string() + ": " + std::strerror(reason);
        return false;
    }
    return true;
}

bool QueryInt(sqlite3* db, const char* sql, std::int64_t* value, std::string* error) {
    Statement query(db, sql);
    if (query.Step()) {
        *value = query.Int(0);
        return true;
    }
    if (error) *error = LastError(db);
    return false;
}

// Journals written before runs said whether they were simulated get the column, each run saying "no";
// the version stays, so that a program of that time still reads the journal (it ignores the column).
bool AddSimulatedColumn(sqlite3* db, std::string* error) {
    std::int64_t present = 0;
    if (!QueryInt(db, "SELECT COUNT(*) FROM pragma_table_info('run') WHERE name = 'simulated'", &present, error)) {
        return false;
    }
    if (present != 0) return true;
    // Another program may add it at the same moment; what counts is that it is there afterwards.
    Execute(db, "ALTER TABLE run ADD COLUMN simulated INTEGER NOT NULL DEFAULT 0", nullptr);
    if (!QueryInt(db, "SELECT COUNT(*) FROM pragma_table_info('run') WHERE name = 'simulated'", &present, error)) {
        return false;
    }
    if (present == 0 && error) *error = "the journal's runs cannot be marked as simulated: " + LastError(db);
    return present != 0;
}

bool PrepareSchema(sqlite3* db, std::string* error) {
    std::int64_t version = 0;
    if (!QueryInt(db, "PRAGMA user_version", &version, error)) return false;
    if (version == kSchemaVersion) return AddSimulatedColumn(db, error);
    if (version != 0) {
        if (error) *error = "the journal was written by another version (schema " + std::to_string(version) + ")";
        return false;
    }
    return Execute(db, "BEGIN IMMEDIATE", error) && Execute(db, kSchema, error) && Execute(db, "COMMIT", error);
}

bool UseWal(sqlite3* db, std::string* error) {
    Statement mode(db, "PRAGMA journal_mode=WAL");
    if (!mode.Step()) {
        if (error) *error = LastError(db);
        return false;
    }
    if (mode.Text(0) != "wal") {
        if (error) *error = "the journal cannot use write-ahead logging here";
        return false;
    }
    return true;
}

}  // namespace

sqlite3* OpenDatabase(const std::filesystem::path& path, std::string* error) {
    if (path.has_parent_path() && !MakeFolders(path.parent_path(), error)) return nullptr;
    sqlite3* db = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        if (error) *error = path.string() + ": " + (db ? LastError(db) : std::string("cannot open"));
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    std::string reason;
    // A point is durable once committed, against a power cut as well: each commit syncs the log.
    const bool ready = UseWal(db, &reason) && Execute(db, "PRAGMA synchronous=FULL", &reason) &&
                       PrepareSchema(db, &reason);
    if (!ready) {
        if (error) *error = path.string() + ": " + reason;
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

void CloseDatabase(sqlite3* db) { sqlite3_close(db); }

namespace {

std::string LockPath(const std::filesystem::path& journal) { return journal.string() + ".lock"; }

}  // namespace

int HoldWriterLock(const std::filesystem::path& journal) {
    const int fd = ::open(LockPath(journal).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void ReleaseWriterLock(int fd) {
    if (fd >= 0) ::close(fd);
}

bool WriterLockHeld(const std::filesystem::path& journal) {
    const int fd = ::open(LockPath(journal).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;  // no writer ever ran here, or none can
    // A separate open file description: a shared lock of this very process counts as held too.
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

std::string LastError(sqlite3* db) {
    std::string text = sqlite3_errmsg(db);
    // SQLite's words say what failed; the system's say why ("Read-only file system").
    if (const int reason = sqlite3_system_errno(db); reason != 0) text += std::string(" (") + std::strerror(reason) + ')';
    return text;
}

bool Execute(sqlite3* db, const char* sql, std::string* error) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    if (error) *error = message ? message : LastError(db);
    sqlite3_free(message);
    return false;
}

std::string UtcNow() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    char fraction[8];
    std::snprintf(fraction, sizeof fraction, ".%03dZ", static_cast<int>(millis));
    return std::string(text, length) + fraction;
}

RunEnd RunEndFromName(std::string_view name) {
    for (RunEnd end : {RunEnd::Stopped, RunEnd::Cleared, RunEnd::Exited, RunEnd::Interrupted, RunEnd::Signalled}) {
        if (name == RunEndName(end)) return end;
    }
    return RunEnd::Open;
}

Statement::Statement(sqlite3* db, const char* sql) : m_db(db) {
    if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK) m_stmt = nullptr;
}

Statement::~Statement() { sqlite3_finalize(m_stmt); }

Statement& Statement::Bind(int index, double value) {
    if (m_stmt && sqlite3_bind_double(m_stmt, index, value) != SQLITE_OK) m_failed = true;
    return *this;
}

Statement& Statement::Bind(int index, std::int64_t value) {
    if (m_stmt && sqlite3_bind_int64(m_stmt, index, value) != SQLITE_OK) m_failed = true;
    return *this;
}

Statement& Statement::Bind(int index, std::string_view text) {
    if (m_stmt && sqlite3_bind_text(m_stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) !=
                      SQLITE_OK)
        m_failed = true;
    return *this;
}

Statement& Statement::BindNull(int index) {
    if (m_stmt && sqlite3_bind_null(m_stmt, index) != SQLITE_OK) m_failed = true;
    return *this;
}

bool Statement::Step() {
    if (!m_stmt || m_failed || m_done) return false;
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) {
        m_done = true;
    } else {
        m_failed = true;
    }
    return false;
}

bool Statement::Run() {
    while (Step()) {
    }
    return m_done;
}

void Statement::Reset() {
    if (m_stmt) {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }
    m_done = false;
    m_failed = false;
}

double Statement::Double(int column) const { return sqlite3_column_double(m_stmt, column); }
std::int64_t Statement::Int(int column) const { return sqlite3_column_int64(m_stmt, column); }
bool Statement::IsNull(int column) const { return sqlite3_column_type(m_stmt, column) == SQLITE_NULL; }

std::string Statement::Text(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(m_stmt, column))) : std::string();
}

}  // namespace zor::journal
