#include "ReviewSources.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <new>
#include <string>
#include <thread>

#include "RecordFile.h"
#include "RunJournal.h"

namespace zor::review {
namespace {

QString Tr(const char* text) { return QCoreApplication::translate("ReviewSources", text); }

// A record file's output that was not measured holds 0.0 in every point.
bool OnlyZeros(const ValueRange& range) { return range.special == 0 && range.low == 0.0 && range.high == 0.0; }

// The summaries of a record file's values, made as the load brings them in, while they are still in the
// processors' caches: made after the load, they would read the whole record from memory once more. With a
// second core they are made there, following the load as closely as they can, and cost it no time. The
// traces of the first picture are shaped in the same steps, behind the summaries they read: after the load,
// shaping them cost the window a third of what it adds to the load, reading the record from memory again.
class SummariesOfLoad {
public:
    SummariesOfLoad(ReviewRecord& record, TwoCores* cores, const FirstPicture* first)
        : m_record(record), m_cores(cores), m_first(first) {}
    // Waits for the summaries before the record they write is used or thrown away, whatever ends the load.
    ~SummariesOfLoad() { Finish(); }

    // The file's first done of total values are read (channel by channel).
    void Loaded(const CTestZorDoc& doc, std::int64_t done, std::int64_t total) {
        if (m_count < 0) {
            m_count = static_cast<int>(total / kChannelCount);
            // The summaries' memory is made where they are made.
            if (m_cores != nullptr && !m_cores->RunAside([this, &doc] { Follow(doc); })) m_cores = nullptr;
            if (m_cores == nullptr) Guarded([&] { m_record.PointAtValuesToCome(doc, m_count); });
        }
        if (m_cores == nullptr) {
            Guarded([&] { SummariseUpTo(done); });
            return;
        }
        m_loaded.store(done, std::memory_order_release);
        m_loaded.notify_one();
    }

    // Whether the summaries could not have their memory; known once the load has ended.
    bool OutOfMemory() const { return m_outOfMemory; }

    // The range of channel ch's values, once the load has ended with every value read.
    const ValueRange& WholeRange(int ch) const { return m_whole[ch]; }

    // Ends the load; returns the count of points per channel the file gave (-1 before its first step).
    int Finish() {
        if (m_cores != nullptr && !m_finished) {
            m_loaded.fetch_or(kEnded, std::memory_order_release);
            m_loaded.notify_one();
            m_cores->WaitAside();
        }
        m_finished = true;
        return m_count;
    }

private:
    static constexpr std::int64_t kEnded = std::int64_t{1} << 62;

    // On the second core: summarises what the load has brought, waiting for more until the load ends.
    void Follow(const CTestZorDoc& doc) {
        Guarded([&] { m_record.PointAtValuesToCome(doc, m_count); });
        for (;;) {
            const std::int64_t seen = m_loaded.load(std::memory_order_acquire);
            Guarded([&] { SummariseUpTo(seen & ~kEnded); });
            if ((seen & kEnded) != 0 || m_outOfMemory) return;
            WaitForMore(seen);
        }
    }

    // Nothing may leave the helper's job, and the load's thread tells the operator.
    template <typename Work>
    void Guarded(Work&& work) {
        if (m_outOfMemory) return;
        try {
            work();
        } catch (const std::bad_alloc&) {
            m_outOfMemory = true;
        }
    }

    // A step's read takes about as long as its summaries, so the next one is near: the helper watches for
    // it a while before it sleeps. Woken from sleep at every step, the second core cost the load more
    // than a tenth of its time (a halted processor is woken through the system, and here the host).
    void WaitForMore(std::int64_t seen) const {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(2);
        for (int spins = 0; m_loaded.load(std::memory_order_acquire) == seen; ++spins) {
            if (spins % 64 == 0 && std::chrono::steady_clock::now() > giveUp) {
                m_loaded.wait(seen, std::memory_order_acquire);
                return;
            }
            Pause();
        }
    }

    static void Pause() {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#else
        std::this_thread::yield();
#endif
    }

    void SummariseUpTo(std::int64_t done) {
        while (m_count > 0 && m_summarised < done) {
            const std::int64_t ch = m_summarised / m_count;
            const std::int64_t end = std::min(done, (ch + 1) * m_count);
            m_whole[ch].Add(
                m_record.data.RangeOf(static_cast<int>(ch), m_summarised - ch * m_count, end - ch * m_count));
            m_summarised = end;
            ShapeFirstPicture(static_cast<int>(ch), end - ch * m_count);
        }
    }

    // Output ch's trace as far as its first ready points allow.
    void ShapeFirstPicture(int ch, std::int64_t ready) {
        if (m_first == nullptr || m_first->width <= 0) return;
        ShapedTraces& shaped = m_record.shaped;
        if (shaped.width == 0) {
            const Series* overlay = m_first->overlay.count > 0 ? &m_first->overlay : nullptr;
            const ViewSpan all = FitAllTimes(m_first->span, m_record.data.series, overlay);
            shaped.from = all.timeFrom;
            shaped.to = all.timeTo;
            shaped.width = m_first->width;
        }
        TraceShape& shape = shaped.shapes[ch];
        if (!m_shaping[ch]) {
            m_byParts[ch] = m_parts[ch].Begin(m_record.data.series, ch, shaped.from, shaped.to, shaped.width, shape);
            m_shaping[ch] = true;
        }
        if (m_byParts[ch]) m_parts[ch].Continue(m_record.data, ch, ready, shape);
        if (ready < m_count || OnlyZeros(m_whole[ch])) return;
        if (!m_byParts[ch]) m_parts[ch].ShapePoints(m_record.data.series, ch, shape);
        shaped.made[ch] = true;
    }

    ReviewRecord& m_record;
    TwoCores* m_cores;
    const FirstPicture* m_first;
    TraceInParts m_parts[kChannelCount];
    bool m_shaping[kChannelCount] = {};
    bool m_byParts[kChannelCount] = {};
    int m_count = -1;
    // By whoever summarises: this thread or, with cores, the helper.
    std::int64_t m_summarised = 0;
    ValueRange m_whole[kChannelCount];  // of each channel's values summarised so far
    bool m_outOfMemory = false;
    std::atomic<std::int64_t> m_loaded{0};  // values read so far, with kEnded once the load is over
    bool m_finished = false;
};

}  // namespace

ReviewRecord::ReviewRecord() = default;
ReviewRecord::~ReviewRecord() = default;

void ReviewRecord::TakeValues(std::unique_ptr<CTestZorDoc> doc, const bool (&present)[kChannelCount]) {
    m_doc = std::move(doc);
    data.series = {};
    data.series.count = m_doc->m_nCount;
    data.series.interval = m_doc->m_dInterval;
    for (int ch = 0; ch < kChannelCount; ++ch) data.series.values[ch] = present[ch] ? m_doc->m_dValue[ch] : nullptr;
    data.Resummarise();
}

void ReviewRecord::PointAtValuesToCome(const CTestZorDoc& doc, int count) {
    data.series = {};
    data.series.count = count;
    data.series.interval = doc.m_dInterval;  // a scratch record's settings come before its values
    for (int ch = 0; ch < kChannelCount; ++ch) data.series.values[ch] = doc.m_dValue[ch];
    data.Resummarise();
}

void ReviewRecord::AdoptLoaded(std::unique_ptr<CTestZorDoc> doc) {
    m_doc = std::move(doc);
    data.series.interval = m_doc->m_dInterval;
}

void ReviewRecord::TakeCopies(std::vector<double> (&values)[kChannelCount], int count, double interval) {
    data.series = {};
    data.series.count = count;
    data.series.interval = interval;
    for (int ch = 0; ch < kChannelCount; ++ch) {
        m_copies[ch] = std::move(values[ch]);
        data.series.values[ch] = m_copies[ch].empty() ? nullptr : m_copies[ch].data();
    }
    data.Resummarise();
}

std::unique_ptr<ReviewRecord> LoadReviewFile(const std::filesystem::path& path, QString* problem,
                                             const StepProgress& progress, RecordFileStatus* loaded,
                                             std::error_code* why, TwoCores* cores, const FirstPicture* first) {
    auto doc = std::make_unique<CTestZorDoc>(CTestZorDoc::IntervalProfile::Untouched);
    if (!doc->IsAllocated()) {
        *problem = Tr("There is not enough memory for a record.");
        return nullptr;
    }
    std::error_code reason;
    auto record = std::make_unique<ReviewRecord>();
    SummariesOfLoad summaries(*record, cores, first);
    const StepProgress summarising = [&](std::int64_t done, std::int64_t total) {
        summaries.Loaded(*doc, done, total);
        return !progress || progress(done, total);
    };
    // The record is the review's alone, so a failed load may leave it part-filled: it is thrown away.
    const RecordFileStatus status = LoadRecordFile(*doc, path, &reason, summarising, LoadTarget::ScratchValues);
    const int count = summaries.Finish();
    if (status == RecordFileStatus::Ok && summaries.OutOfMemory()) {
        *problem = Tr("There is not enough memory for a record.");
        return nullptr;
    }
    if (loaded != nullptr) *loaded = status;
    if (why != nullptr) *why = reason;
    if (status != RecordFileStatus::Ok) {
        *problem = status == RecordFileStatus::Cancelled ? QString()
                                                         : RecordFileMessage(status, RecordPathText(path), true, reason);
        return nullptr;
    }
    const bool summarised = count == doc->m_nCount;
    if (summarised) {
        record->AdoptLoaded(std::move(doc));
    } else {
        bool all[kChannelCount];
        std::fill(std::begin(all), std::end(all), true);
        record->TakeValues(std::move(doc), all);
        record->shaped = {};
    }
    // The summaries made here are the ones the first picture reads.
    for (int ch = 0; ch < kChannelCount; ++ch) {
        if (summarised) record->data.KnowWholeRange(ch, summaries.WholeRange(ch));
        if (OnlyZeros(record->data.RangeOf(ch, 0, record->data.series.count))) record->data.series.values[ch] = nullptr;
    }
    record->name = QString::fromStdString(path.filename().string());
    return record;
}

std::unique_ptr<ReviewRecord> LoadReviewRun(std::int64_t id, QString* problem, const StepProgress& progress,
                                            const std::filesystem::path& journalPath) {
    std::string error;
    bool missing = false;
    const std::filesystem::path path = journalPath.empty() ? RunJournal::DefaultPath() : journalPath;
    std::unique_ptr<RunJournal> journal = RunJournal::OpenForReading(path, &error, &missing);
    if (!journal) {
        *problem = missing ? Tr("There is no run journal yet.")
                           : Tr("The run journal cannot be read: %1").arg(QString::fromStdString(error));
        return nullptr;
    }
    const std::optional<RunInfo> run = journal->FindRun(id, &error, PointCount::NotCounted);
    if (!run) {
        *problem = error.empty() ? Tr("The run journal holds no run %1.").arg(id)
                                 : Tr("The run journal cannot be read: %1").arg(QString::fromStdString(error));
        return nullptr;
    }
    auto doc = std::make_unique<CTestZorDoc>(CTestZorDoc::IntervalProfile::Untouched);
    if (!doc->IsAllocated()) {
        *problem = Tr("There is not enough memory for a record.");
        return nullptr;
    }
    if (!journal->LoadRun(id, *doc, nullptr, &error, LoadTarget::ScratchValues, progress)) {
        *problem = Tr("Run %1 cannot be read: %2").arg(id).arg(QString::fromStdString(error));
        return nullptr;
    }
    auto record = std::make_unique<ReviewRecord>();
    record->TakeValues(std::move(doc), run->settings.present);
    record->name = Tr("Run %1").arg(id);
    return record;
}

std::unique_ptr<ReviewRecord> SnapshotOf(const CTestZorDoc& doc, const int (&present)[kChannelCount]) {
    const int count = std::clamp(doc.m_nCount, 0, CTestZorDoc::kMaxPoints);
    std::vector<double> values[kChannelCount];
    for (int ch = 0; ch < kChannelCount; ++ch) {
        if (present[ch] != 0) values[ch].assign(doc.m_dValue[ch], doc.m_dValue[ch] + count);
    }
    auto record = std::make_unique<ReviewRecord>();
    record->TakeCopies(values, count, doc.m_dInterval);
    record->name = Tr("Live record");
    return record;
}

}  // namespace zor::review
