#include "ReviewSources.h"

#include <QCoreApplication>

#include <algorithm>
#include <string>

#include "RecordFile.h"
#include "RunJournal.h"

namespace zor::review {
namespace {

QString Tr(const char* text) { return QCoreApplication::translate("ReviewSources", text); }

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
                                             std::error_code* why) {
    auto doc = std::make_unique<CTestZorDoc>(CTestZorDoc::IntervalProfile::Untouched);
    if (!doc->IsAllocated()) {
        *problem = Tr("There is not enough memory for a record.");
        return nullptr;
    }
    std::error_code reason;
    auto record = std::make_unique<ReviewRecord>();
    // The summaries are made step by step as the load brings the values in, while each step is still in the
    // processor's cache: made after the load, they would read the whole record from memory once more.
    int count = -1;
    std::int64_t summarised = 0;
    const StepProgress summarising = [&](std::int64_t done, std::int64_t total) {
        if (count < 0) {
            count = static_cast<int>(total / kChannelCount);
            record->PointAtValuesToCome(*doc, count);
        }
        while (count > 0 && summarised < done) {
            const std::int64_t ch = summarised / count;
            const std::int64_t end = std::min(done, (ch + 1) * count);
            record->data.RangeOf(static_cast<int>(ch), summarised - ch * count, end - ch * count);
            summarised = end;
        }
        return !progress || progress(done, total);
    };
    // The record is the review's alone, so a failed load may leave it part-filled: it is thrown away.
    const RecordFileStatus status = LoadRecordFile(*doc, path, &reason, summarising, LoadTarget::ScratchValues);
    if (loaded != nullptr) *loaded = status;
    if (why != nullptr) *why = reason;
    if (status != RecordFileStatus::Ok) {
        *problem = status == RecordFileStatus::Cancelled ? QString()
                                                         : RecordFileMessage(status, RecordPathText(path), true, reason);
        return nullptr;
    }
    if (count == doc->m_nCount) {
        record->AdoptLoaded(std::move(doc));
    } else {
        bool all[kChannelCount];
        std::fill(std::begin(all), std::end(all), true);
        record->TakeValues(std::move(doc), all);
    }
    // The summaries made here are the ones the first picture reads.
    for (int ch = 0; ch < kChannelCount; ++ch) {
        const ValueRange range = record->data.RangeOf(ch, 0, record->data.series.count);
        if (range.special == 0 && range.low == 0.0 && range.high == 0.0) record->data.series.values[ch] = nullptr;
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
