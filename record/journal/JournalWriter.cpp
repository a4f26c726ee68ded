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
// How often a journal that could not be opened is tried again while a run waits for it.
constexpr std::chrono::seconds kReopenPeriod{1};

struct Event {
    enum class Kind : unsigned char { Begin, Point, End, Adopt };
    Kind kind = Kind::Point;
    RunEnd end = RunEnd::Open;
    int index = 0;
    double time = 0.0;
    double values[kJournalChannels] = {};
    std::int64_t id = 0;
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
        Event event;
        event.kind = Event::Kind::Begin;
        event.settings = new RunSettings(settings);
        m_runLost = !Push(event, 0);
        if (m_runLost) {
            delete event.settings;
            m_behindPending = true;
        }
    }

    void AddPoint(int index, double time, const double (&values)[kJournalChannels]) {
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
        if (!Push(event, 0)) m_behindPending = true;
    }

    JournalNotice TakeNotice() {
        if (m_setAside.exchange(false, std::memory_order_acquire)) return JournalNotice::SetAside;
        if (m_unwritable.exchange(false, std::memory_order_acquire) && !m_unwritableSaid) {
            m_unwritableSaid = true;
            return JournalNotice::Unwritable;
        }
        if (m_behindPending && !m_behindSaid) {
            m_behindPending = false;
            m_behindSaid = true;
            return JournalNotice::Behind;
        }
        m_behindPending = false;
        return JournalNotice::None;
    }

    // Waits for a whole pass of the writer that starts after this call, so everything handed over
    // before it has been committed or refused.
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
    struct Ending {
        std::int64_t run;
        RunEnd end;
    };
    // The run being measured, as its row is written: again and again until a batch with it is committed.
    struct OpenRun {
        RunSettings settings;
        std::int64_t continues = 0;
    };
    struct State {
        std::optional<OpenRun> current;  // the run being measured, whether or not its row is written yet
        std::int64_t run = 0;            // its row, where points go; 0 while it has none
        std::int64_t recordRun = 0;      // the run whose points the record holds
    };
    // What one transaction changed, to put right when it cannot be committed.
    struct Batch {
        std::int64_t openRun = 0;            // the open run before the batch
        std::vector<Ending> endings;         // runs ended in it
        std::vector<std::int64_t> created;   // runs begun in it
    };

    // Writer side.
    void Run() {
        Open();
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait_for(lock, kCommitPeriod, [&] { return m_stopping || m_flushRequests > m_flushesServed; });
            const bool stopping = m_stopping;
            const std::uint64_t requests = m_flushRequests;
            lock.unlock();
            const std::uint64_t done = Drain();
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
        m_lastOpen = std::chrono::steady_clock::now();
        m_db = journal::OpenDatabase(m_path, &reason, &aside);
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
        // Another program starting meanwhile must not take this journal's open run for an abandoned one.
        m_lock = journal::HoldWriterLock(m_path);
    }

    bool StartsARun(std::uint64_t tail, std::uint64_t head) const {
        for (std::uint64_t i = tail; i < head; ++i) {
            if (m_ring[i % kQueueEvents].kind == Event::Kind::Begin) return true;
        }
        return false;
    }

    bool RunAwaitsItsRow() const { return m_state.current && m_state.run == 0; }

    // A journal that could not be opened is tried again when a run starts, and now and then while a run
    // waits for its row: a folder made writable meanwhile is used from then on.
    bool ReopenDue(std::uint64_t tail, std::uint64_t head) const {
        return StartsARun(tail, head) ||
               (RunAwaitsItsRow() && std::chrono::steady_clock::now() - m_lastOpen >= kReopenPeriod);
    }

    // Writes everything queued in one transaction; returns the queue position handled.
    std::uint64_t Drain() {
        const std::uint64_t tail = m_tail.load(std::memory_order_relaxed);
        const std::uint64_t head = m_head.load(std::memory_order_acquire);
        if (tail == head && m_pendingEnds.empty() && !RunAwaitsItsRow()) return head;
        if (!m_db && ReopenDue(tail, head)) Open();
        if (!m_db) {
            for (std::uint64_t i = tail; i < head; ++i) {
                Apply(m_ring[i % kQueueEvents], false);
                Discard(m_ring[i % kQueueEvents]);
            }
            m_tail.store(head, std::memory_order_release);
            return head;
        }
        m_batch = Batch{m_state.run, {}, {}};
        bool ok = journal::Execute(m_db, "BEGIN IMMEDIATE", nullptr);
        for (const Ending& ending : m_pendingEnds) ok = ok && WriteEnd(ending);
        // A run whose row a failed batch took with it goes on in the journal from here.
        if (ok && RunAwaitsItsRow()) ok = WriteBegin();
        for (std::uint64_t i = tail; i < head; ++i) {
            Event& event = m_ring[i % kQueueEvents];
            ok = Apply(event, ok);
            Discard(event);
        }
        m_tail.store(head, std::memory_order_release);
        if (ok) ok = journal::Execute(m_db, "COMMIT", nullptr);
        if (ok) {
            m_pendingEnds.clear();
        } else {
            Recover();
        }
        return head;
    }

    // A batch that could not be written is lost; the journal goes on with the next one. A run whose row
    // was lost gets it again with the next batch that can be written, and its points from there on; the
    // ending of a run that was already in the journal is tried again with the next batch, so a stopped
    // run is not offered for restoring later.
    void Recover() {
        journal::Execute(m_db, "ROLLBACK", nullptr);
        m_unwritable.store(true, std::memory_order_release);
        const auto lost = [&](std::int64_t id) {
            return std::find(m_batch.created.begin(), m_batch.created.end(), id) != m_batch.created.end();
        };
        if (lost(m_state.run)) m_state.run = 0;
        if (lost(m_state.recordRun)) m_state.recordRun = 0;
        if (m_state.current && lost(m_state.current->continues)) m_state.current->continues = 0;
        for (const Ending& ending : m_batch.endings) {
            if (ending.run == m_batch.openRun) m_pendingEnds.push_back(ending);
        }
    }

    void Discard(Event& event) {
        delete event.settings;
        event.settings = nullptr;
    }

    // Follows the runs through the event whether or not the batch can still be written, so that a lost
    // start or end never sends later points to the wrong run. Returns whether the batch is still good.
    bool Apply(const Event& event, bool ok) {
        switch (event.kind) {
        case Event::Kind::Point: return ok && WritePoint(event);
        case Event::Kind::Begin:
            ok = EndOpenRun(RunEnd::Stopped, ok);
            m_state.current = OpenRun{*event.settings, event.settings->firstIndex > 0 ? m_state.recordRun : 0};
            if (ok) return WriteBegin();
            m_state.recordRun = 0;  // the run waits for its row
            return false;
        case Event::Kind::End: return EndOpenRun(event.end, ok);
        case Event::Kind::Adopt: m_state.recordRun = event.id; return ok;
        }
        return ok;
    }

    // A run that never got its row ends without one: its points were all lost with their batches.
    bool EndOpenRun(RunEnd end, bool ok) {
        m_state.current.reset();
        if (m_state.run == 0) return ok;
        const Ending ending{m_state.run, end};
        m_batch.endings.push_back(ending);
        m_state.run = 0;
        return ok && WriteEnd(ending);
    }

    bool WriteEnd(const Ending& ending) {
        Statement& update = m_statements->end;
        update.Reset();
        update.Bind(1, std::string_view(RunEndName(ending.end))).Bind(2, std::string_view(journal::UtcNow()));
        update.Bind(3, ending.run);
        return update.Run();
    }

    bool WritePoint(const Event& event) {
        if (m_state.run == 0) return true;
        Statement& insert = m_statements->point;
        insert.Reset();
        insert.Bind(1, m_state.run).Bind(2, event.index).Bind(3, event.time);
        for (int ch = 0; ch < kJournalChannels; ++ch) insert.Bind(4 + ch, event.values[ch]);
        return insert.Run();
    }

    // The row of the current run, its channels, and the pruning a new run brings.
    bool WriteBegin() {
        const RunSettings& settings = m_state.current->settings;
        Statement& insert = m_statements->run;
        insert.Reset();
        insert.Bind(1, std::string_view(journal::UtcNow())).Bind(2, settings.interval).Bind(3, settings.upper);
        insert.Bind(4, settings.lower).Bind(5, settings.firstIndex).Bind(6, settings.startElapsed);
        insert.Bind(7, m_state.current->continues);
        insert.Bind(8, settings.simulated ? 1 : 0);
        if (!insert.Run()) return false;
        const std::int64_t id = sqlite3_last_insert_rowid(m_db);
        m_batch.created.push_back(id);
        m_state.run = id;
        m_state.recordRun = id;
        Statement& channel = m_statements->channel;
        for (int ch = 0; ch < kJournalChannels; ++ch) {
            channel.Reset();
            channel.Bind(1, id).Bind(2, ch).Bind(3, settings.present[ch] ? 1 : 0).Bind(4, settings.controlVolt[ch]);
            channel.Bind(5, std::string_view(settings.serial[ch])).Bind(6, settings.recordVolt[ch]);
            if (!channel.Run()) return false;
        }
        return Prune(id);
    }

    // Removes the oldest runs beyond the limits, sparing the runs the new run's record holds and the runs
    // that await an answer (they still count against the limits).
    bool Prune(std::int64_t newest) {
        std::vector<std::int64_t> spared;
        for (std::int64_t id = newest; id != 0;) {
            spared.push_back(id);
            Statement link(m_db, "SELECT continues FROM run WHERE id = ?1 AND continues < id");
            link.Bind(1, id);
            id = link.Step() ? link.Int(0) : 0;
        }
        Statement runs(m_db, "SELECT id, ending IN ('open', 'signal') AND NOT answered FROM run ORDER BY id");
        std::vector<std::int64_t> all;
        while (runs.Step()) {
            all.push_back(runs.Int(0));
            if (runs.Int(1) != 0) spared.push_back(runs.Int(0));
        }
        if (!runs.Done()) return false;
        std::size_t kept = all.size();
        for (std::int64_t id : all) {
            const bool tooMany = kept > static_cast<std::size_t>(std::max(m_limits.maxRuns, 1));
            if (!tooMany && UsedBytes() <= m_limits.maxBytes) break;
            if (std::find(spared.begin(), spared.end(), id) != spared.end()) continue;
            for (const char* sql : {"DELETE FROM point WHERE run = ?1", "DELETE FROM run_channel WHERE run = ?1",
                                    "DELETE FROM run WHERE id = ?1"}) {
                Statement remove(m_db, sql);
                remove.Bind(1, id);
                if (!remove.Run()) return false;
            }
            --kept;
        }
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
                      " simulated) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)"),
              channel(db, "INSERT INTO run_channel(run, ch, present, control_volt, serial, record_volt)"
                          " VALUES(?1, ?2, ?3, ?4, ?5, ?6)"),
              end(db, "UPDATE run SET ending = ?1, ended = ?2 WHERE id = ?3 AND ending = 'open'") {}
        Statement point;
        Statement run;
        Statement channel;
        Statement end;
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
    std::atomic<std::uint64_t> m_dropped{0};

    // Shared.
    std::atomic<bool> m_unwritable{false};
    std::atomic<bool> m_setAside{false};
    std::filesystem::path m_setAsidePath;  // under m_mutex
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_flushed;
    bool m_stopping = false;
    std::uint64_t m_flushRequests = 0;
    std::uint64_t m_flushesServed = 0;

    // Writer side only.
    sqlite3* m_db = nullptr;
    std::chrono::steady_clock::time_point m_lastOpen;
    int m_lock = -1;
    std::optional<Statements> m_statements;
    State m_state;
    Batch m_batch;
    std::vector<Ending> m_pendingEnds;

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
