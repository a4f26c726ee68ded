// What the measuring cycle tells the journal: a run starts, a point is stored, the run ends. The cycle
// calls it on its own thread at every stored point, so every call returns at once and never waits for
// the disk.
#ifndef ZOR_RECORD_JOURNAL_RUNLOG_H
#define ZOR_RECORD_JOURNAL_RUNLOG_H

#include "RunJournal.h"

namespace zor {

// Something the operator should hear about the journal, once per run each.
enum class JournalNotice {
    None,
    Unwritable,  // the journal cannot be written (no folder, read-only, full disk); measuring goes on
    Behind,      // the disk cannot keep up: points were left out of the journal
    SetAside,    // the journal was damaged: it was kept under another name and a new one started (once)
    KeptForDelivery,  // the journal is over its limits: runs the database does not hold whole yet are kept
};

class RunLog {
public:
    virtual ~RunLog() = default;
    virtual void BeginRun(const RunSettings& settings) = 0;
    // values are the record's eight slots at index, as stored (absent channels' slots included).
    virtual void AddPoint(int index, double time, const double (&values)[kJournalChannels]) = 0;
    virtual void EndRun(RunEnd end) = 0;
    // The oldest notice not yet taken, or None.
    virtual JournalNotice TakeNotice() = 0;
};

}  // namespace zor

#endif  // ZOR_RECORD_JOURNAL_RUNLOG_H
