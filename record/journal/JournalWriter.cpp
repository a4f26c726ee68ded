#include "JournalWriter.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <thread>
#include <type_traits>
#include <vector>

#include "JournalDb.h"

namespace zor {

using journal::Statement;

namespace {

// Points leave this many places free, so a run's start and end still find room in a full queue.
constexpr std::size_t kControlReserve = 16;
// How often a journal that could not be opened or written is tried again while something waits for it.
constexpr std::chrono::seconds kRetryPeriod{1};
// Points kept for a journal that cannot be written: a whole record's worth. Beyond it the newest are left
// out (and said to be), so a journal that never comes back cannot take the machine's memory.
constexpr std::size_t kBacklogPoints = 1000000;

struct Event {
    enum class Kind : unsigned char { Begin, Point, End, Adopt };
    Kind kind = Kind::Point;
    RunEnd end = RunEnd::Open;
    int index = 0;                    // Point: the record's index; End: the highest index measured + 1
    double time = 0.0;
    double values[kJournalChannels] = {};
    std::int64_t id = 0;              // Adopt: the run the record now holds
    std::int64_t unixMillis = 0;      // Begin, End: when it happened, written whenever the journal takes it
    RunSettings* settings = nullptr;  // Begin: handed over with the event, deleted by the writer
};
// The ring's places are assigned whole before they are read, so its memory is never initialised.
static_assert(std::is_trivially_copyable_v<Event>);

struct FreeRing {
    void operator()(Event* ring) const { ::operator delete(ring); }
};

// Raw memory, which holds events as soon as they are assigned: initialising 8192 events at the start faulted
// in 850 kB page by page on every start of the program, and most runs never fill the queue.
std::unique_ptr<Event[], FreeRing> NewRing(std::size_t events) {
    return std::unique_ptr<Event[], FreeRing>(static_cast<Event*>(::operator new(events * sizeof(Event))));
}

}  // namespace

// The queue is a ring with one producer (the measuring thread) and one consumer (the writer thread):
// the producer only ever stores into free places and publishes them with one release store, so handing
// over a point costs a copy and two atomic operations and can never wait.
//
// The writer takes every event off the ring into its backlog at once and removes them from there only once
// a transaction holding them is committed. A journal that cannot be written for a while (a full disk, an
// outage) therefore loses nothing: the next transaction that can be written takes the runs and points the
// failed ones held, so the journal ends up as if it had never failed, unless the process dies meanwhile.
class JournalWriter::Worker {
public:
    Worker(std::filesystem::path path, JournalLimits limits)
        : m_path(std::move(path)), m_limits(limits), m_ring(NewRing(kQueueEvents)), m_thread([this] { Run(); }) {}

    ~Worker() {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        m_thread.join();
        // Whatever the writer never took (it stops only with an empty queue, but to be sure).
        for (std::uint64_t i = m_tail.load(); i < m_head.load(); ++i) delete m_ring[i % kQueueEvents].settings;
        for (Event& event : m_backlog) Discard(event);
    }

    // Producer side.
    bool Push(const Event& event, std::size_t reserve) {
        const std::uint64_t head = m_head.load(std::memory_order_relaxed);
        const std::uint64_t tail = m_tail.load(std::memory_order_acquire);
        if (head - tail + reserve >= kQueueEvents) return false;
        m_ring[head % kQueueEvents] = event;
        m_head.store(head + 1, std::memory_order_release);
        return true;
    }

    void BeginRun(const RunSettings& settings) {
        m_unwritableSaid = false;
        m_behindSaid = false;
        m_measuredEnd = 0;
        Event event;
        event.kind = Event::Kind::Begin;
        event.unixMillis = journal::UnixMillisNow();
        event.settings = new RunSettings(settings);
        m_runLost = !Push(event, 0);
        if (m_runLost) {
            delete event.settings;
            m_behindPending = true;
        }
    }

    void AddPoint(int index, double time, const double (&values)[kJournalChannels]) {
        m_measuredEnd = std::max(m_measuredEnd, index + 1);
        Event event;
        event.index = index;
        event.time = time;
        std::copy(std::begin(values), std::end(values), event.values);
        if (!m_runLost && Push(event, kControlReserve)) return;
        m_dropped.fetch_add(1, std::memory_order_relaxed);
        m_behindPending = true;
    }

    void Control(Event::Kind kind, RunEnd end, std::int64_t id) {
        Event event;
        event.kind = kind;
        event.end = end;
        event.id = id;
        if (kind == Event::Kind::End) {
            // The run's row learns how many points it measured, those the queue had to leave out included.
            event.index = m_measuredEnd;
            event.unixMillis = journal::UnixMillisNow();
        }
        if (!Push(event, 0)) m_behindPending = true;
    }

    JournalNotice TakeNotice() {
        if (m_setAside.exchange(false, std::memory_order_acquire)) return JournalNotice::SetAside;
        if (m_unwritable.exchange(false, std::memory_order_acquire) && !m_unwritableSaid) {
            m_unwritableSaid = true;
            return JournalNotice::Unwritable;
        }
        if (m_keptForDelivery.exchange(false, std::memory_order_acquire)) return JournalNotice::KeptForDelivery;
        if ((m_behindPending || m_backlogFull.exchange(false, std::memory_order_acquire)) && !m_behindSaid) {
            m_behindPending = false;
            m_behindSaid = true;
            return JournalNotice::Behind;
        }
        m_behindPending = false;
        return JournalNotice::None;
    }

    // Waits for a whole pass of the writer that starts after this call, so everything handed over
    // before it has been committed or tried.
    void Flush() {
        std::unique_lock lock(m_mutex);
        const std::uint64_t request = ++m_flushRequests;
        m_wake.notify_all();
        m_flushed.wait(lock, [&] { return m_flushesServed >= request; });
    }

    std::uint64_t Dropped() const { return m_dropped.load(std::memory_order_relaxed); }

    std::filesystem::path SetAsidePath() {
        std::lock_guard lock(m_mutex);
        return m_setAsidePath;
    }

private:
    // The run being measured and what its row says, as far as the transactions so far have written it.
    struct State {
        std::optional<RunSettings> current;  // the run being measured
        std::int64_t run = 0;                // its row, where points go
        std::int64_t recordRun = 0;          // the run whose points the record holds
        std::int64_t written = 0;            // the run's points written
        std::int64_t measured = 0;           // the run's points measured, as far as the writer knows
    };

    // Writer side.
    void Run() {
        Open();
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait_for(lock, kCommitPeriod, [&] { return m_stopping || m_flushRequests > m_flushesServed; });
            const bool stopping = m_stopping;
            const std::uint64_t requests = m_flushRequests;
            const bool asked = stopping || requests > m_flushesServed;
            lock.unlock();
            const std::uint64_t done = Drain(asked);
            lock.lock();
            m_flushesServed = requests;
            m_flushed.notify_all();
            if (stopping && done == m_head.load(std::memory_order_acquire)) break;
        }
        lock.unlock();
        m_statements.reset();
        journal::CloseDatabase(m_db);
        journal::ReleaseWriterLock(m_lock);
    }

    void Open() {
        std::string reason;
        std::filesystem::path aside;
        m_lastTry = std::chrono::steady_clock::now();
        // The writer lock is taken as the journal is opened: another program starting meanwhile must not take
        // this journal's open run for an abandoned one, nor its fresh journal for a damaged one.
        m_db = journal::OpenDatabase(m_path, &reason, &aside, &m_lock);
        if (!aside.empty()) {
            {
                std::lock_guard lock(m_mutex);
                m_setAsidePath = aside;
            }
            m_setAside.store(true, std::memory_order_release);
        }
        if (!m_db) {
            m_unwritable.store(true, std::memory_order_release);
            return;
        }
        m_statements.emplace(m_db);
    }

    // Takes what the ring holds into the backlog, keeping at most kBacklogPoints points there.
    std::uint64_t TakeFromRing(bool* beginsARun) {
        const std::uint64_t tail = m_tail.load(std::memory_order_relaxed);
        const std::uint64_t head = m_head.load(std::memory_order_acquire);
        for (std::uint64_t i = tail; i < head; ++i) {
            Event& event = m_ring[i % kQueueEvents];
            if (event.kind == Event::Kind::Begin) *beginsARun = true;
            if (event.kind == Event::Kind::Point && m_backlogPoints >= kBacklogPoints) {
                m_dropped.fetch_add(1, std::memory_order_relaxed);
                m_backlogFull.store(true, std::memory_order_release);
                continue;
            }
            if (event.kind == Event::Kind::Point) ++m_backlogPoints;
            m_backlog.push_back(event);
            event.settings = nullptr;  // the backlog owns them now
        }
        m_tail.store(head, std::memory_order_release);
        return head;
    }

    // Writes the backlog in one transaction; returns the queue position taken. A journal that could not be
    // opened or written is tried again when a run starts, when asked to (Flush, the end), and otherwise
    // after kRetryPeriod, so a journal that is away is not hammered every 200 ms.
    std::uint64_t Drain(bool asked) {
        bool beginsARun = false;
        const std::uint64_t head = TakeFromRing(&beginsARun);
        if (m_backlog.empty()) return head;
        const bool retryDue = asked || beginsARun || std::chrono::steady_clock::now() - m_lastTry >= kRetryPeriod;
        if (!m_db && retryDue) Open();
        if (!m_db || (m_failing && !retryDue)) return head;
        m_lastTry = std::chrono::steady_clock::now();
        const State before = m_state;
        bool ok = journal::Execute(m_db, "BEGIN IMMEDIATE", nullptr);
        for (std::size_t i = 0; ok && i < m_backlog.size(); ++i) ok = Apply(m_backlog[i]);
        ok = ok && WriteCounts() && journal::Execute(m_db, "COMMIT", nullptr);
        m_failing = !ok;
        if (!ok) {
            // Nothing of the transaction happened: the backlog is written again, whole, by a later one.
            journal::Execute(m_db, "ROLLBACK", nullptr);
            m_state = before;
            m_unwritable.store(true, std::memory_order_release);
            return head;
        }
        for (Event& event : m_backlog) Discard(event);
        m_backlog.clear();
        m_backlogPoints = 0;
        return head;
    }

    void Discard(Event& event) {
        delete event.settings;
        event.settings = nullptr;
    }

    bool Apply(const Event& event) {
        switch (event.kind) {
        case Event::Kind::Point: return WritePoint(event);
        case Event::Kind::Begin:
            if (!EndOpenRun(RunEnd::Stopped, event.unixMillis)) return false;
            m_state.current = *event.settings;
            return WriteBegin(event.unixMillis);
        case Event::Kind::End:
            if (m_state.current && event.index > m_state.current->firstIndex) {
                m_state.measured = std::max<std::int64_t>(m_state.measured, event.index - m_state.current->firstIndex);
            }
            return EndOpenRun(event.end, event.unixMillis);
        case Event::Kind::Adopt: m_state.recordRun = event.id; return true;
        }
        return true;
    }

    bool EndOpenRun(RunEnd end, std::int64_t unixMillis) {
        if (m_state.run == 0) {
            m_state.current.reset();
            return true;
        }
        if (!WriteCounts()) return false;
        Statement& update = m_statements->end;
        update.Reset();
        update.Bind(1, std::string_view(RunEndName(end))).Bind(2, std::string_view(journal::UtcText(unixMillis)));
        update.Bind(3, m_state.run);
        m_state.current.reset();
        m_state.run = 0;
        return update.Run();
    }

    bool WritePoint(const Event& event) {
        if (m_state.run == 0) return true;
        Statement& insert = m_statements->point;
        insert.Reset();
        insert.Bind(1, m_state.run).Bind(2, event.index).Bind(3, event.time);
        for (int ch = 0; ch < kJournalChannels; ++ch) insert.Bind(4 + ch, event.values[ch]);
        if (!insert.Run()) return false;
        ++m_state.written;
        m_state.measured = std::max<std::int64_t>(m_state.measured, event.index + 1 - m_state.current->firstIndex);
        return true;
    }

    // How many points the open run has written and measured, in its row, once per transaction.
    bool WriteCounts() {
        if (m_state.run == 0) return true;
        Statement& update = m_statements->counts;
        update.Reset();
        update.Bind(1, m_state.written).Bind(2, m_state.measured).Bind(3, m_state.run);
        return update.Run();
    }

    // The row of the current run, its channels, and the pruning a new run brings.
    bool WriteBegin(std::int64_t unixMillis) {
        const RunSettings& settings = *m_state.current;
        const std::int64_t continues = settings.firstIndex > 0 ? m_state.recordRun : 0;
        Statement& insert = m_statements->run;
        insert.Reset();
        insert.Bind(1, std::string_view(journal::UtcText(unixMillis))).Bind(2, settings.interval);
        insert.Bind(3, settings.upper).Bind(4, settings.lower).Bind(5, settings.firstIndex);
        insert.Bind(6, settings.startElapsed).Bind(7, continues).Bind(8, settings.simulated ? 1 : 0);
        insert.Bind(9, std::string_view(journal::NewRunUid()));
        if (!insert.Run()) return false;
        const std::int64_t id = sqlite3_last_insert_rowid(m_db);
        m_state.run = id;
        m_state.recordRun = id;
        m_state.written = 0;
        m_state.measured = 0;
        Statement& channel = m_statements->channel;
        for (int ch = 0; ch < kJournalChannels; ++ch) {
            channel.Reset();
            channel.Bind(1, id).Bind(2, ch).Bind(3, settings.present[ch] ? 1 : 0).Bind(4, settings.controlVolt[ch]);
            channel.Bind(5, std::string_view(settings.serial[ch])).Bind(6, settings.recordVolt[ch]);
            if (!channel.Run()) return false;
        }
        return Prune(id);
    }

    // The runs to keep whatever the limits say: the new run and each run that awaits an answer, with every
    // run whose points their records hold (a restore needs them all); and, while a database is to have every
    // run, each run it does not hold whole yet (*waiting; the writer's own runs included).
    bool SparedRuns(std::int64_t newest, std::vector<std::int64_t>* all, std::vector<std::int64_t>* spared,
                    std::vector<std::int64_t>* waiting) {
        const std::string sql = std::string("SELECT id, continues, ending IN ('open', 'signal') AND NOT answered, ") +
                                (m_limits.keepUndelivered ? journal::kUndeliveredRun : "0") + " FROM run ORDER BY id";
        Statement runs(m_db, sql.c_str());
        std::vector<std::int64_t> continues;
        std::vector<std::int64_t> roots{newest};
        while (runs.Step()) {
            all->push_back(runs.Int(0));
            continues.push_back(runs.Int(1));
            if (runs.Int(2) != 0) roots.push_back(runs.Int(0));
            if (runs.Int(3) != 0) waiting->push_back(runs.Int(0));
        }
        if (!runs.Done()) return false;
        const auto continued = [&](std::int64_t id) -> std::int64_t {
            const auto at = std::lower_bound(all->begin(), all->end(), id);
            if (at == all->end() || *at != id) return 0;
            const std::int64_t earlier = continues[static_cast<std::size_t>(at - all->begin())];
            return earlier < id ? earlier : 0;  // each link points back, so a damaged journal cannot loop
        };
        for (std::int64_t id : roots) {
            for (; id != 0; id = continued(id)) spared->push_back(id);
        }
        spared->insert(spared->end(), waiting->begin(), waiting->end());
        return true;
    }

    // Removes the oldest runs beyond the limits, sparing the runs SparedRuns names (they still count against
    // the limits). Runs kept only for the database while the journal is over its limits are said once per run.
    bool Prune(std::int64_t newest) {
        std::vector<std::int64_t> all;
        std::vector<std::int64_t> spared;
        std::vector<std::int64_t> waiting;
        if (!SparedRuns(newest, &all, &spared, &waiting)) return false;
        std::size_t kept = all.size();
        const auto overLimits = [&] {
            return kept > static_cast<std::size_t>(std::max(m_limits.maxRuns, 1)) || UsedBytes() > m_limits.maxBytes;
        };
        for (std::int64_t id : all) {
            if (!overLimits()) break;
            if (std::find(spared.begin(), spared.end(), id) != spared.end()) continue;
            for (const char* sql : {"DELETE FROM point WHERE run = ?1", "DELETE FROM run_channel WHERE run = ?1",
                                    "DELETE FROM delivery WHERE run = ?1", "DELETE FROM run WHERE id = ?1"}) {
                Statement remove(m_db, sql);
                remove.Bind(1, id);
                if (!remove.Run()) return false;
            }
            --kept;
        }
        const bool waitingForDatabase =
            std::any_of(waiting.begin(), waiting.end(), [newest](std::int64_t id) { return id != newest; });
        if (waitingForDatabase && overLimits()) m_keptForDelivery.store(true, std::memory_order_release);
        return true;
    }

    std::int64_t UsedBytes() {
        Statement pages(m_db, "SELECT (SELECT page_count FROM pragma_page_count()) - "
                              "(SELECT freelist_count FROM pragma_freelist_count()), "
                              "(SELECT page_size FROM pragma_page_size())");
        return pages.Step() ? pages.Int(0) * pages.Int(1) : 0;
    }

    struct Statements {
        explicit Statements(sqlite3* db)
            : point(db, "INSERT OR REPLACE INTO point(run, idx, time, v0, v1, v2, v3, v4, v5, v6, v7)"
                        " VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)"),
              run(db, "INSERT INTO run(started, interval, upper, lower, first_index, start_elapsed, continues,"
                      " simulated, points_written, points_measured, uid)"
                      " VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, 0, 0, ?9)"),
              channel(db, "INSERT INTO run_channel(run, ch, present, control_volt, serial, record_volt)"
                          " VALUES(?1, ?2, ?3, ?4, ?5, ?6)"),
              end(db, "UPDATE run SET ending = ?1, ended = ?2 WHERE id = ?3 AND ending = 'open'"),
              counts(db, "UPDATE run SET points_written = ?1, points_measured = ?2 WHERE id = ?3") {}
        Statement point;
        Statement run;
        Statement channel;
        Statement end;
        Statement counts;
    };

    const std::filesystem::path m_path;
    const JournalLimits m_limits;
    std::unique_ptr<Event[], FreeRing> m_ring;
    std::atomic<std::uint64_t> m_head{0};  // written by the producer only
    std::atomic<std::uint64_t> m_tail{0};  // written by the writer only

    // Producer side only.
    bool m_runLost = false;
    bool m_behindPending = false;
    bool m_behindSaid = false;
    bool m_unwritableSaid = false;
    int m_measuredEnd = 0;  // the highest index handed over in this run + 1
    std::atomic<std::uint64_t> m_dropped{0};

    // Shared.
    std::atomic<bool> m_unwritable{false};
    std::atomic<bool> m_backlogFull{false};
    std::atomic<bool> m_setAside{false};
    std::atomic<bool> m_keptForDelivery{false};
    std::filesystem::path m_setAsidePath;  // under m_mutex
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_flushed;
    bool m_stopping = false;
    std::uint64_t m_flushRequests = 0;
    std::uint64_t m_flushesServed = 0;

    // Writer side only.
    sqlite3* m_db = nullptr;
    std::chrono::steady_clock::time_point m_lastTry;
    bool m_failing = false;
    int m_lock = -1;
    std::optional<Statements> m_statements;
    State m_state;
    std::vector<Event> m_backlog;
    std::size_t m_backlogPoints = 0;

    std::thread m_thread;  // last, so it starts after everything above is ready
};

JournalWriter::JournalWriter(std::filesystem::path path, JournalLimits limits)
    : m_worker(std::make_unique<Worker>(std::move(path), limits)) {}

JournalWriter::~JournalWriter() = default;

void JournalWriter::BeginRun(const RunSettings& settings) { m_worker->BeginRun(settings); }

void JournalWriter::AddPoint(int index, double time, const double (&values)[kJournalChannels]) {
    m_worker->AddPoint(index, time, values);
}

void JournalWriter::EndRun(RunEnd end) { m_worker->Control(Event::Kind::End, end, 0); }

void JournalWriter::AdoptRun(std::int64_t id) { m_worker->Control(Event::Kind::Adopt, RunEnd::Open, id); }

JournalNotice JournalWriter::TakeNotice() { return m_worker->TakeNotice(); }

void JournalWriter::Flush() { m_worker->Flush(); }

std::uint64_t JournalWriter::DroppedPoints() const { return m_worker->Dropped(); }

std::filesystem::path JournalWriter::SetAsidePath() const { return m_worker->SetAsidePath(); }

}  // namespace zor
