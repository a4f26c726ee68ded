// The journal's writing side: the measuring thread hands runs and points to a bounded queue and goes on;
// a writer thread commits them to the journal at least every kCommitPeriod. When the queue is full, the
// point is left out of the journal (never waited for) and the operator is told once per run.
#ifndef ZOR_RECORD_JOURNAL_JOURNALWRITER_H
#define ZOR_RECORD_JOURNAL_JOURNALWRITER_H

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "RunJournal.h"
#include "RunLog.h"

namespace zor {

class JournalWriter final : public RunLog {
public:
    // Over thirteen minutes of points at the shortest interval (0.1 s) wait before any is left out.
    static constexpr std::size_t kQueueEvents = 8192;
    static constexpr std::chrono::milliseconds kCommitPeriod{200};

    // Opens (or creates) the journal at path on the writer thread; a journal that cannot be opened is
    // reported through TakeNotice, and opening it is tried again (a run that started meanwhile is then
    // journaled from there on). A damaged journal is set aside and a new one started (TakeNotice, SetAsidePath).
    explicit JournalWriter(std::filesystem::path path, JournalLimits limits = {});
    // Commits what is queued, then ends the writer thread. An open run stays open: call EndRun first.
    ~JournalWriter() override;
    JournalWriter(const JournalWriter&) = delete;
    JournalWriter& operator=(const JournalWriter&) = delete;

    // A run starting while another is open ends that one as Stopped. A run whose settings.firstIndex is
    // above 0 continues the run the record holds (the last one begun here, or the one adopted).
    void BeginRun(const RunSettings& settings) override;
    void AddPoint(int index, double time, const double (&values)[kJournalChannels]) override;
    void EndRun(RunEnd end) override;
    JournalNotice TakeNotice() override;

    // The record now holds the points of run id (restored from the journal).
    void AdoptRun(std::int64_t id);

    // Waits until everything handed over so far is committed or refused. Not for the measuring thread.
    void Flush();

    // Points left out because the queue was full, since construction.
    std::uint64_t DroppedPoints() const;

    // Where the damaged journal was kept, once TakeNotice said SetAside; empty before.
    std::filesystem::path SetAsidePath() const;

private:
    class Worker;
    std::unique_ptr<Worker> m_worker;
};

}  // namespace zor

#endif  // ZOR_RECORD_JOURNAL_JOURNALWRITER_H
