// The journal group: the runs of the run journal as `zor-cli runs --json` lists them, and a run's points
// as `zor-cli recover` reads them, NaN where the journal lacks them.
#include <algorithm>
#include <memory>
#include <mutex>

#include "Boundary.h"
#include "Records.h"
#include "RunJournal.h"
#include "TestZorDoc.h"

// Serves journal queries over a C handle that pairs a journal opened for reading with the mutex
// guarding it. zor_journal_open makes the handle and the caller owns it until zor_journal_close;
// the queries between go through WithJournal, which checks the handle, takes the lock and runs
// their body. Results come back as C++ run and gap data and are flattened into fixed C structs by
// RunToC and GapsToC. Closing takes no lock, so no other call may still be using the handle.
struct zor_journal {
    std::mutex mutex;
    std::unique_ptr<zor::RunJournal> journal;
};

using namespace zor;
using namespace zor::capi;

namespace {

// The bool-like fields come out as exactly 0 or 1. The damage count is reduced too: a run with 3
// damaged gives damaged = 1, so a caller learns only that there is some.
zor_run_info RunToC(const RunInfo& run) {
    zor_run_info out = {};
    out.id = run.id;
    CopyField(run.started, out.started);
    CopyField(run.ended, out.ended);
    CopyField(RunEndName(run.end), out.end);
    out.interval = run.settings.interval;
    out.points = run.points;
    out.missing = run.missing;
    out.damaged = run.damaged > 0 ? 1 : 0;
    out.kept = run.AwaitsAnswer() ? 1 : 0;
    out.simulated = run.settings.simulated ? 1 : 0;
    for (int ch = 0; ch < ZOR_CHANNELS; ++ch) {
        out.present[ch] = run.settings.present[ch] ? 1 : 0;
        out.control_volts[ch] = run.settings.controlVolt[ch];
    }
    return out;
}

template <typename Body>
int WithJournal(zor_journal* journal, Body&& body) noexcept {
    return Guarded([&]() -> int {
        if (journal == nullptr) return Fail(ZOR_E_NULL_ARGUMENT, "the journal handle is null");
        // Held for the whole body, so calls on one handle run one at a time and a lookup and the
        // load after it cannot be split by another call.
        const std::lock_guard lock(journal->mutex);
        return body(*journal->journal);
    });
}

int JournalFault(const RunJournal& journal, const std::string& error) {
    return Fail(ZOR_E_JOURNAL, journal.Path().string() + ": " + error);
}

// The run, or why there is none: a journal that reads well but lacks it was asked for the wrong id.
int FindRun(RunJournal& journal, long long id, PointCount count, std::optional<RunInfo>* run) {
    std::string error;
    *run = journal.FindRun(id, &error, count);
    if (*run) return kOk;
    // ListRuns is called for its error alone and the list is dropped. If it reads without one, the
    // id is reported as absent whatever the lookup said; otherwise the lookup's text wins and the
    // listing's fills in when that is empty.
    std::string readError;
    journal.ListRuns(&readError);
    if (readError.empty()) return Fail(ZOR_E_NO_SUCH_RUN, "run " + std::to_string(id) + ": the journal holds no such run");
    return JournalFault(journal, error.empty() ? readError : error);
}

void GapsToC(const RunGaps& gaps, zor_run_gaps* out) {
    *out = zor_run_gaps{};
    out->missing_points = gaps.missingPoints;
    out->damaged_points = gaps.damagedPoints;
    // The full number of ranges, which can exceed what the fixed array holds. A reader must stop
    // at the lesser of range_count and ZOR_GAP_RANGES; ranges beyond that are counted but not
    // listed.
    out->range_count = static_cast<int>(gaps.missing.size());
    const std::size_t shown = std::min<std::size_t>(gaps.missing.size(), ZOR_GAP_RANGES);
    for (std::size_t i = 0; i < shown; ++i) {
        out->ranges[i][0] = gaps.missing[i].first;
        out->ranges[i][1] = gaps.missing[i].second;
    }
}

}  // namespace

extern "C" {

ZOR_API int zor_journal_open(const char* path, zor_journal** journal) {
    return Guarded([&]() -> int {
        if (journal == nullptr) return Fail(ZOR_E_NULL_ARGUMENT, "journal is null");
        const std::filesystem::path where = path != nullptr ? std::filesystem::path(path) : RunJournal::DefaultPath();
        std::string error;
        bool missing = false;
        std::unique_ptr<RunJournal> opened = RunJournal::OpenForReading(where, &error, &missing);
        // The missing flag separates a journal that does not exist yet from one that could not be
        // opened, so each gets its own code.
        if (!opened && missing) return Fail(ZOR_E_NO_JOURNAL, where.string() + ": there is no run journal yet");
        if (!opened) return Fail(ZOR_E_JOURNAL, where.string() + ": " + error);
        // The caller's pointer is written last, so a failed open leaves it as it was. release()
        // hands over ownership.
        auto made = std::make_unique<zor_journal>();
        made->journal = std::move(opened);
        *journal = made.release();
        return kOk;
    });
}

ZOR_API int zor_journal_close(zor_journal* journal) {
    return Guarded([&]() -> int {
        // A null handle is accepted, since deleting null does nothing. The journal goes with its
        // handle.
        delete journal;
        return kOk;
    });
}

ZOR_API int zor_journal_runs(zor_journal* journal, zor_run_info* runs, size_t capacity, size_t* count) {
    return WithJournal(journal, [&](RunJournal& j) {
        // Null runs with capacity 0 is a valid way to ask for the count alone.
        if (count == nullptr || (runs == nullptr && capacity > 0)) return Fail(ZOR_E_NULL_ARGUMENT, "count or runs is null");
        std::string error;
        const std::vector<RunInfo> listed = j.ListRuns(&error);
        if (!error.empty()) return JournalFault(j, error);
        *count = listed.size();
        // With 5 runs and capacity 3, the first three are written, count is 5 and the status is
        // ZOR_E_BUFFER_TOO_SMALL. Asking with capacity 0 ends the same way unless the journal is
        // empty.
        const std::size_t shown = std::min(listed.size(), capacity);
        for (std::size_t i = 0; i < shown; ++i) runs[i] = RunToC(listed[i]);
        if (listed.size() > capacity) {
            return Fail(ZOR_E_BUFFER_TOO_SMALL, "the journal holds " + std::to_string(listed.size()) + " runs");
        }
        return kOk;
    });
}

ZOR_API int zor_journal_run(zor_journal* journal, long long id, zor_run_info* run) {
    return WithJournal(journal, [&](RunJournal& j) {
        if (run == nullptr) return Fail(ZOR_E_NULL_ARGUMENT, "run is null");
        std::optional<RunInfo> found;
        // kOk is zero, so a nonzero status is a failure to pass on; past this line found holds a
        // run.
        if (const int status = FindRun(j, id, PointCount::Counted, &found)) return status;
        *run = RunToC(*found);
        return kOk;
    });
}

ZOR_API int zor_journal_recover(zor_journal* journal, long long id, zor_record_settings* settings, double* values,
                                double* times, size_t stride, zor_run_gaps* gaps) {
    return WithJournal(journal, [&](RunJournal& j) {
        if (settings == nullptr || values == nullptr) return Fail(ZOR_E_NULL_ARGUMENT, "settings or values is null");
        std::optional<RunInfo> found;
        // Its points are read below; counting them first would read them twice.
        if (const int status = FindRun(j, id, PointCount::NotCounted, &found)) return status;
        auto doc = std::make_unique<CTestZorDoc>(CTestZorDoc::IntervalProfile::Untouched);
        if (!doc->IsAllocated()) return Fail(ZOR_E_NO_MEMORY);
        RunGaps runGaps;
        std::string error;
        // Without a times array only the values are asked for, and the document's times are not
        // read below.
        const LoadTarget target = times != nullptr ? LoadTarget::Scratch : LoadTarget::ScratchValues;
        if (!j.LoadRun(id, *doc, nullptr, &error, target, {}, &runGaps)) return JournalFault(j, error);
        RecordFileSettings read{doc->m_dInterval, doc->m_dUpper, doc->m_dLower, {}, doc->m_nCount};
        std::copy(std::begin(doc->m_dControlVolt), std::end(doc->m_dControlVolt), read.controlVolt);
        const auto count = static_cast<std::size_t>(doc->m_nCount);
        // Too small a stride writes only settings->count: 5000 points against a stride of 4000 set
        // it to 5000 and leave both arrays alone, so the caller can size them and call again.
        if (count > stride) {
            settings->count = doc->m_nCount;
            return Fail(ZOR_E_BUFFER_TOO_SMALL, "run " + std::to_string(id) + " holds " + std::to_string(count) + " points a channel");
        }
        for (int ch = 0; ch < ZOR_CHANNELS; ++ch) {
            // Channel ch starts at stride * ch: with stride 1000, channel 2 begins at element
            // 2000. Elements between count and stride keep what they held.
            std::copy_n(doc->m_dValue[ch], count, values + stride * ch);
            if (times != nullptr) std::copy_n(doc->m_dTime[ch], count, times + stride * ch);
        }
        *settings = ToC(read);
        if (gaps != nullptr) GapsToC(runGaps, gaps);
        return kOk;
    });
}

}  // extern "C"
