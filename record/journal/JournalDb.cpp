#include "JournalDb.h"

#include <sqlite3.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include <sys/random.h>

namespace zor::journal {

namespace {

constexpr int kBusyTimeoutMs = 5000;

// One row per run; its channels (presence, control voltages, serial) and its points in their own tables.
// A run that did not end is "answered" once the operator restored or declined it; a simulated run's points
// came from the simulated bench, not from devices.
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
  answered INTEGER NOT NULL DEFAULT 0,
  simulated INTEGER NOT NULL DEFAULT 0,
  points_written INTEGER,
  points_measured INTEGER,
  uid TEXT
);
CREATE TABLE IF NOT EXISTS run_channel(
  run INTEGER NOT NULL,
  ch INTEGER NOT NULL,
  present INTEGER NOT NULL,
  control_volt REAL NOT NULL,
  serial TEXT NOT NULL,
  record_volt REAL,
  PRIMARY KEY(run, ch)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS point(
  run INTEGER NOT NULL,
  idx INTEGER NOT NULL,
  time REAL NOT NULL,
  v0 REAL, v1 REAL, v2 REAL, v3 REAL, v4 REAL, v5 REAL, v6 REAL, v7 REAL,
  PRIMARY KEY(run, idx)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS delivery(
  run INTEGER PRIMARY KEY,
  through INTEGER NOT NULL,
  points INTEGER NOT NULL,
  ending TEXT NOT NULL
);
PRAGMA user_version = 4;
)sql";

// Version 1 journaled the record's control voltages as the channels' (now the devices' own, read at
// Start, with the record's beside them), marked an answered run only by its ending 'interrupted', and did
// not say whether a run was simulated (its runs are taken as not).
constexpr char kVersion1To2[] = R"sql(
ALTER TABLE run ADD COLUMN answered INTEGER NOT NULL DEFAULT 0;
UPDATE run SET answered = 1 WHERE ending = 'interrupted';
ALTER TABLE run ADD COLUMN simulated INTEGER NOT NULL DEFAULT 0;
ALTER TABLE run_channel ADD COLUMN record_volt REAL;
UPDATE run_channel SET record_volt = control_volt;
PRAGMA user_version = 2;
)sql";

// Version 3 keeps in each run row how many points the writer committed and how many the run measured, so a
// reader tells points the journal never got (a gap) from points it lost (damage) without checking the file.
// Runs of older versions leave both unknown.
constexpr char kVersion2To3[] = R"sql(
ALTER TABLE run ADD COLUMN points_written INTEGER;
ALTER TABLE run ADD COLUMN points_measured INTEGER;
PRAGMA user_version = 3;
)sql";

// Version 4 names each run for a central database (a UUID, unique across benches; the runs already there
// get theirs in the upgrade) and remembers how much of each run the database has acknowledged: points below
// `through` (`points` of them) and the run's ending as it was delivered.
constexpr char kVersion3To4[] = R"sql(
ALTER TABLE run ADD COLUMN uid TEXT;
CREATE TABLE IF NOT EXISTS delivery(
  run INTEGER PRIMARY KEY,
  through INTEGER NOT NULL,
  points INTEGER NOT NULL,
  ending TEXT NOT NULL
);
PRAGMA user_version = 4;
)sql";

// Gives every run without one its UUID.
bool NameRuns(sqlite3* db, std::string* error) {
    std::vector<std::int64_t> unnamed;
    Statement query(db, "SELECT id FROM run WHERE uid IS NULL");
    while (query.Step()) unnamed.push_back(query.Int(0));
    bool ok = query.Done();
    Statement name(db, "UPDATE run SET uid = ?1 WHERE id = ?2");
    for (std::size_t i = 0; ok && i < unnamed.size(); ++i) {
        name.Reset();
        ok = name.Bind(1, std::string_view(NewRunUid())).Bind(2, unnamed[i]).Run();
    }
    if (!ok && error) *error = LastError(db);
    return ok;
}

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

std::string AnotherVersionText(std::int64_t version) {
    return "the journal was written by another version (schema " + std::to_string(version) + ")";
}

// Brings an empty or older journal to this version. The version is read again inside the
// transaction: another program may have done it meanwhile.
bool PrepareSchema(sqlite3* db, std::string* error) {
    std::int64_t version = 0;
    if (!QueryInt(db, "PRAGMA user_version", &version, error)) return false;
    if (version == kSchemaVersion) return true;
    if (version < 0 || version > kSchemaVersion) {
        if (error) *error = AnotherVersionText(version);
        return false;
    }
    if (!Execute(db, "BEGIN IMMEDIATE", error)) return false;
    bool ok = QueryInt(db, "PRAGMA user_version", &version, error);
    if (ok && version == 0) ok = Execute(db, kSchema, error);
    if (ok && version == 1) ok = Execute(db, kVersion1To2, error);
    if (ok && (version == 1 || version == 2)) ok = Execute(db, kVersion2To3, error);
    if (ok && version >= 1 && version <= 3) ok = Execute(db, kVersion3To4, error) && NameRuns(db, error);
    if (ok) ok = Execute(db, "COMMIT", error);
    if (!ok) Execute(db, "ROLLBACK", nullptr);
    return ok;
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

bool IsDamage(sqlite3* db) {
    const int code = sqlite3_errcode(db);
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB;
}

enum class Health { Sound, Damaged, Unknown };

// SQLite's own check of the file's structure (pages, indexes, lists); it reads the whole file once.
Health CheckHealth(sqlite3* db, std::string* error) {
    Statement check(db, "PRAGMA quick_check(1)");
    if (check.Step()) {
        const std::string verdict = check.Text(0);
        if (verdict == "ok") return Health::Sound;
        if (error) *error = "the journal is damaged (" + verdict + ")";
        return Health::Damaged;
    }
    if (error) *error = (IsDamage(db) ? "the journal is damaged (" + LastError(db) + ")" : LastError(db));
    return IsDamage(db) ? Health::Damaged : Health::Unknown;
}

void Configure(sqlite3* db) {
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
}

sqlite3* OpenWithFlags(const std::string& name, int flags, std::string* error) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(name.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        if (error) *error = db ? LastError(db) : std::string("cannot open");
        sqlite3_close(db);
        return nullptr;
    }
    Configure(db);
    return db;
}

// A checked, writable journal in WAL mode with its schema; *damaged tells damage from other failures.
sqlite3* OpenChecked(const std::filesystem::path& path, std::string* error, bool* damaged) {
    *damaged = false;
    sqlite3* db = OpenWithFlags(path.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, error);
    if (!db) return nullptr;
    const Health health = CheckHealth(db, error);
    // A point is durable once committed, against a power cut as well: each commit syncs the log.
    const bool ready = health == Health::Sound && UseWal(db, error) &&
                       Execute(db, "PRAGMA synchronous=FULL", error) && PrepareSchema(db, error);
    if (ready) return db;
    *damaged = health == Health::Damaged || IsDamage(db);
    sqlite3_close(db);
    return nullptr;
}

// journal.sqlite3 -> journal.damaged-2026-12-15T140307Z.sqlite3 (-2, -3, ... when taken).
std::filesystem::path SetAsideName(const std::filesystem::path& path) {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%dT%H%M%SZ", &utc);
    const std::string base = path.stem().string() + ".damaged-" + date;
    std::filesystem::path candidate = path.parent_path() / (base + path.extension().string());
    for (int number = 2; ::access(candidate.c_str(), F_OK) == 0; ++number) {
        candidate = path.parent_path() / (base + "-" + std::to_string(number) + path.extension().string());
    }
    return candidate;
}

// Keeps the damaged journal with its log beside it (SQLite finds "<name>-wal" again when it is opened
// later); the index file is rebuilt from the log and goes.
bool SetAside(const std::filesystem::path& path, std::filesystem::path* aside, std::string* error) {
    *aside = SetAsideName(path);
    if (std::rename(path.c_str(), aside->c_str()) != 0) {
        if (error) *error = "the damaged journal cannot be set aside: " + std::string(std::strerror(errno));
        return false;
    }
    const std::string wal = path.string() + "-wal";
    if (::access(wal.c_str(), F_OK) == 0) std::rename(wal.c_str(), (aside->string() + "-wal").c_str());
    std::remove((path.string() + "-shm").c_str());
    return true;
}

// "file:" URI of a path, every byte outside the unreserved ones escaped.
std::string FileUri(const std::filesystem::path& path, const char* query) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (const unsigned char c : path.string()) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 0xF];
        }
    }
    return uri + "?" + query;
}

bool FolderWritable(const std::filesystem::path& path) {
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    return ::access(folder.c_str(), W_OK) == 0;
}

// An exclusive lock on the journal's folder for as long as it lives; the kernel lets go of it when the
// process ends in any way. Without it (a folder that cannot be opened) the opening goes on unguarded.
class FolderTurn {
public:
    explicit FolderTurn(const std::filesystem::path& journal)
        : m_fd(::open(journal.has_parent_path() ? journal.parent_path().c_str() : ".",
                      O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        while (m_fd >= 0 && ::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~FolderTurn() {
        if (m_fd >= 0) ::close(m_fd);
    }
    FolderTurn(const FolderTurn&) = delete;
    FolderTurn& operator=(const FolderTurn&) = delete;

private:
    int m_fd;
};

bool HasLog(const std::filesystem::path& path) {
    struct stat log {};
    return ::stat((path.string() + "-wal").c_str(), &log) == 0 && log.st_size > 0;
}

// A journal nothing can change (a read-only backup). Its log still holds the points of a writer that was
// killed; without the log's index file beside it SQLite would pass over the log, so the index is kept in
// memory instead, which needs a connection that locks nothing and holds the file alone.
sqlite3* OpenUnchangeable(const std::filesystem::path& path, std::string* error) {
    if (!HasLog(path)) return OpenWithFlags(FileUri(path, "immutable=1"), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, error);
    sqlite3* db = OpenWithFlags(FileUri(path, "mode=ro&vfs=unix-none"), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, error);
    if (db && !Execute(db, "PRAGMA locking_mode = EXCLUSIVE", error)) {
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

}  // namespace

sqlite3* OpenDatabase(const std::filesystem::path& path, std::string* error, std::filesystem::path* setAside,
                      int* writerLock) {
    if (path.has_parent_path() && !MakeFolders(path.parent_path(), error)) return nullptr;
    // Two programs starting at once take turns here: one checking the journal while the other created it
    // took a half-made journal for a damaged one and set it aside, or failed to write it.
    const FolderTurn turn(path);
    bool damaged = false;
    std::string reason;
    sqlite3* db = OpenChecked(path, &reason, &damaged);
    if (db == nullptr && damaged) {
        // Moving it from under another program would part that program's writes from their log.
        std::filesystem::path aside;
        if (WriterLockHeld(path)) {
            reason += "; another program still writes to it";
        } else if (SetAside(path, &aside, &reason)) {
            if (setAside) *setAside = aside;
            db = OpenChecked(path, &reason, &damaged);
        }
    }
    if (db == nullptr && error) *error = reason;
    // Taken before the turn ends, so the next program in line sees a writer at work.
    if (db != nullptr && writerLock != nullptr) *writerLock = HoldWriterLock(path);
    return db;
}

sqlite3* OpenDatabaseForReading(const std::filesystem::path& path, std::string* error, ReadOpening* opening) {
    *opening = ReadOpening{};
    struct stat file {};
    if (::stat(path.c_str(), &file) != 0) {
        opening->missing = errno == ENOENT;
        if (error) *error = opening->missing ? std::string("there is no run journal yet") : std::strerror(errno);
        return nullptr;
    }
    std::int64_t version = 0;
    sqlite3* db = OpenWithFlags(path.string(), SQLITE_OPEN_READONLY, error);
    bool readable = db && QueryInt(db, "PRAGMA user_version", &version, error);
    if (db && !readable && !IsDamage(db) && !FolderWritable(path)) {
        // WAL could not make its index file beside the journal: nothing can change it there.
        sqlite3_close(db);
        db = OpenUnchangeable(path, error);
        readable = db && QueryInt(db, "PRAGMA user_version", &version, error);
    }
    // Damage inside a page that SQLite would otherwise take as it reads is noticed where it is read.
    if (readable) Execute(db, "PRAGMA cell_size_check = ON", nullptr);
    if (!readable) {
        if (db) opening->damaged = IsDamage(db);
        sqlite3_close(db);
        return nullptr;
    }
    if (version < 0 || version > kSchemaVersion) {
        if (error) *error = AnotherVersionText(version);
        sqlite3_close(db);
        return nullptr;
    }
    // No check of the whole file here: it reads every page, which made each reader (and Zor's start-up)
    // wait about a second per 250 MB of journal before reading a single run. A reader meets damage in
    // what it reads and says so then; the writer checks the whole file when it opens it.
    opening->version = static_cast<int>(version);
    return db;
}

sqlite3* OpenDatabaseToDeliver(const std::filesystem::path& path, std::string* error, bool* missing) {
    *missing = false;
    struct stat file {};
    if (::stat(path.c_str(), &file) != 0) {
        *missing = errno == ENOENT;
        if (error) *error = *missing ? std::string("there is no run journal yet") : std::strerror(errno);
        return nullptr;
    }
    sqlite3* db = OpenWithFlags(path.string(), SQLITE_OPEN_READWRITE, error);
    std::int64_t version = 0;
    if (db && !QueryInt(db, "PRAGMA user_version", &version, error)) {
        sqlite3_close(db);
        return nullptr;
    }
    if (db && version == kSchemaVersion) return db;
    sqlite3_close(db);
    if (version > kSchemaVersion) {
        if (error) *error = AnotherVersionText(version);
        return nullptr;
    }
    // An older journal is brought up to date once, as a writer would, with the whole check first.
    return OpenDatabase(path, error, nullptr);
}

void CloseDatabase(sqlite3* db) { sqlite3_close(db); }

std::string NewRunUid() {
    unsigned char bytes[16] = {};
    std::size_t filled = 0;
    while (filled < sizeof bytes) {
        const ssize_t got = ::getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (got > 0) filled += static_cast<std::size_t>(got);
        else if (errno != EINTR) break;
    }
    if (filled < sizeof bytes) {
        // No kernel randomness (a very old kernel): the clock and the process keep names apart still.
        const std::int64_t now = std::chrono::steady_clock::now().time_since_epoch().count() ^ UnixMillisNow();
        const std::int64_t mixed = now ^ (static_cast<std::int64_t>(::getpid()) << 40);
        std::memcpy(bytes, &mixed, sizeof mixed);
        std::memcpy(bytes + 8, &now, sizeof now);
    }
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4: random
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        text += kHex[bytes[i] >> 4];
        text += kHex[bytes[i] & 0xF];
    }
    return text;
}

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

std::string UtcText(std::int64_t unixMillis) {
    const std::time_t seconds = static_cast<std::time_t>(unixMillis / 1000);
    const auto millis = static_cast<int>(unixMillis % 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    char fraction[8];
    std::snprintf(fraction, sizeof fraction, ".%03dZ", millis);
    return std::string(text, length) + fraction;
}

std::int64_t UnixMillisNow() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string UtcNow() { return UtcText(UnixMillisNow()); }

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
