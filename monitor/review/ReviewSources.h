// Where a review's records come from: a record file (times implied by its interval), a run of the run
// journal (points it lacks are not a number, so the traces leave gaps), or a snapshot of the live record.
// A load that fails says why in the operator's language and gives nothing, so the caller keeps what it
// showed.
#ifndef ZOR_MONITOR_REVIEW_REVIEWSOURCES_H
#define ZOR_MONITOR_REVIEW_REVIEWSOURCES_H

#include <QString>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "RecordFile.h"
#include "ReviewSeries.h"
#include "StepProgress.h"
#include "TestZorDoc.h"
#include "TraceShape.h"
#include "TwoCores.h"
#include "ViewSpan.h"

namespace zor::review {

// A loaded record: the points (owned) and their summarised series.
class ReviewRecord {
public:
    ReviewRecord();
    ~ReviewRecord();
    ReviewRecord(const ReviewRecord&) = delete;
    ReviewRecord& operator=(const ReviewRecord&) = delete;

    SummarisedSeries data;
    QString name;          // the file's name or "Run 12", for the title and the legend
    ShapedTraces shaped;   // by the load, for the first picture it was told of

    // The record's outputs in the window's own copy of the values (a snapshot or a finished load).
    void TakeValues(std::unique_ptr<CTestZorDoc> doc, const bool (&present)[kChannelCount]);
    // For a load that summarises its values as they arrive: the series points at doc's values for count
    // points before they are read, and the record takes doc once they are, with the summaries made.
    void PointAtValuesToCome(const CTestZorDoc& doc, int count);
    void AdoptLoaded(std::unique_ptr<CTestZorDoc> doc);
    void TakeCopies(std::vector<double> (&values)[kChannelCount], int count, double interval);
    const CTestZorDoc* Doc() const { return m_doc.get(); }

private:
    std::unique_ptr<CTestZorDoc> m_doc;
    std::vector<double> m_copies[kChannelCount];
};

// The picture a window will show first of a record it opens, all of it on a plot width columns wide: the
// load shapes its traces as the outputs come in. Copied when the load starts, so the window may change
// meanwhile (a picture that no longer fits shapes its traces itself).
struct FirstPicture {
    ViewSpan span;   // the window's, which fitting to the record starts from
    Series overlay;  // the record laid over it; count 0 for none
    int width = 0;
};

// A record file keeps all eight outputs whether they were measured or not; one that was not holds 0.0 in
// every point (as zor-cli info's "in_use" says), and is left out.
// *status and *reason (may be null) get what LoadRecordFile said, for a caller with a message of its own.
// With cores, the summaries are made on the second core a step behind the load, and with first, the traces
// of that picture too.
std::unique_ptr<ReviewRecord> LoadReviewFile(const std::filesystem::path& path, QString* problem,
                                             const StepProgress& progress = {}, RecordFileStatus* status = nullptr,
                                             std::error_code* reason = nullptr, TwoCores* cores = nullptr,
                                             const FirstPicture* first = nullptr);

// Run id of the journal at journal (the program's own when empty), its measured outputs; the runs it
// continues are part of its record, as a restore shows them.
std::unique_ptr<ReviewRecord> LoadReviewRun(std::int64_t id, QString* problem, const StepProgress& progress = {},
                                            const std::filesystem::path& journal = {});

// The points stored so far of the outputs present, copied: the live record goes on without the review.
std::unique_ptr<ReviewRecord> SnapshotOf(const CTestZorDoc& doc, const int (&present)[kChannelCount]);

}  // namespace zor::review

#endif  // ZOR_MONITOR_REVIEW_REVIEWSOURCES_H
