// The records group: record files to and from the caller's arrays, and the form's CSV export, through the
// record's own file code and the monitor core's CSV writer.
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <vector>

#include "AcquisitionCycle.h"
#include "Boundary.h"
#include "CsvWriter.h"
#include "MonitorTexts.h"
#include "RecordFile.h"
#include "Records.h"
#include "TestZorDoc.h"

namespace zor::capi {

// Moves records between files and a C caller's flat arrays, in which channel ch starts at stride *
// ch. Both reading calls share LoadFile, which hands the loader a callback that picks the
// destination once the settings are known. Saving goes the other way through a temporary document,
// while the CSV export passes pointers into the caller's arrays. The exported functions check
// arguments before touching a file, and RecordStatus and CsvStatusOf turn the outcome into a code
// with a message.
int RecordStatus(RecordFileStatus status, const char* path, const std::error_code& reason) {
    std::string message = std::string(path) + ": " + RecordFileProblemText(status, true).toStdString();
    if (reason) message += " " + reason.message();
    switch (status) {
    case RecordFileStatus::Ok:
        return kOk;
    case RecordFileStatus::NotFound:
        return Fail(ZOR_E_FILE_NOT_FOUND, message);
    case RecordFileStatus::AccessDenied:
        return Fail(ZOR_E_FILE_ACCESS, message);
    case RecordFileStatus::BadFormat:
        return Fail(ZOR_E_FILE_FORMAT, message);
    // The message built above is worded with the flag true, as for a load; these two build their
    // own with it false.
    case RecordFileStatus::SaveFailed:
    case RecordFileStatus::NotConfirmed:  // replaced, but the folder's sync failed: the message says so
        return Fail(ZOR_E_FILE_WRITE, std::string(path) + ": " + RecordFileProblemText(status, false).toStdString() +
                                          (reason ? " " + reason.message() : std::string()));
    // There is no default, so a status not listed here also leaves the switch and is reported as a
    // read failure.
    case RecordFileStatus::OpenFailed:
    case RecordFileStatus::Cancelled:
        break;
    }
    return Fail(ZOR_E_FILE_READ, message);
}

zor_record_settings ToC(const RecordFileSettings& settings) {
    zor_record_settings out = {};
    out.interval = settings.interval;
    out.upper = settings.upper;
    out.lower = settings.lower;
    std::copy(std::begin(settings.controlVolt), std::end(settings.controlVolt), out.control_volts);
    out.count = settings.count;
    return out;
}

}  // namespace zor::capi

using namespace zor;
using namespace zor::capi;

namespace {

// Reads the file's settings, and its values when into gives them a place.
int LoadFile(const char* path, zor_record_settings* settings, const RecordDestination& into, std::size_t stride) {
    if (path == nullptr) return Fail(ZOR_E_NULL_ARGUMENT, "path is null");
    if (settings == nullptr) return Fail(ZOR_E_NULL_ARGUMENT, "settings is null");
    RecordFileSettings read;
    std::error_code reason;
    const RecordFileStatus status = LoadRecordFileInto(std::filesystem::path(path), &read, into, stride, &reason);
    // Cancelled is let through because it stands for a callback that gave no destination: the
    // settings have been read by then and are still passed on.
    if (status != RecordFileStatus::Ok && status != RecordFileStatus::Cancelled) return RecordStatus(status, path, reason);
    *settings = ToC(read);
    // Returned bare, without Fail, because only the caller knows whether this is an error:
    // zor_record_file_info counts it as success, zor_record_file_load adds the message.
    if (status == RecordFileStatus::Cancelled) return ZOR_E_BUFFER_TOO_SMALL;
    return kOk;
}

int CsvStatusOf(CsvStatus status, const char* path, const std::error_code& reason) {
    if (status == CsvStatus::Ok) return kOk;
    std::string message = std::string(path) + ": " + CsvProblemText(status).toStdString();
    if (reason) message += " " + reason.message();
    // These errno values mean the target may not be written, through permissions or a read-only
    // file system. Another reason, such as a full disk (ENOSPC), comes out as ZOR_E_FILE_WRITE.
    const bool denied = reason.value() == EACCES || reason.value() == EPERM || reason.value() == EROFS;
    return Fail(denied ? ZOR_E_FILE_ACCESS : ZOR_E_FILE_WRITE, message);
}

}  // namespace

extern "C" {

ZOR_API int zor_record_file_info(const char* path, zor_record_settings* settings) {
    return Guarded([&]() -> int {
        // The callback always declines a destination, so a good file ends in
        // ZOR_E_BUFFER_TOO_SMALL, which the next line turns into success. No values are stored, so
        // the stride of 0 does not matter.
        const int status = LoadFile(path, settings, [](const RecordFileSettings&) { return nullptr; }, 0);
        return status == ZOR_E_BUFFER_TOO_SMALL ? ZOR_OK : status;
    });
}

ZOR_API int zor_record_file_load(const char* path, zor_record_settings* settings, double* values, size_t stride) {
    return Guarded([&]() -> int {
        if (values == nullptr) return Fail(ZOR_E_NULL_ARGUMENT, "values is null");
        const int status = LoadFile(path, settings, [&](const RecordFileSettings& read) {
            // Decided before any value is stored: 1200 points fit a stride of 1200, but with 1000
            // the callback gives null and values is left alone. A negative count would turn into a
            // huge size_t and be refused as well.
            return static_cast<std::size_t>(read.count) <= stride ? values : nullptr;
        }, stride);
        if (status == ZOR_E_BUFFER_TOO_SMALL) {
            // settings is safe to read here: LoadFile returns this status only after filling it,
            // so the caller also finds the needed stride in settings->count.
            return Fail(status, std::string(path) + " holds " + std::to_string(settings->count) + " points a channel");
        }
        return status;
    });
}

ZOR_API int zor_record_file_save(const char* path, const zor_record_settings* settings, const double* values,
                                 size_t stride) {
    return Guarded([&]() -> int {
        if (path == nullptr || settings == nullptr) return Fail(ZOR_E_NULL_ARGUMENT, "path or settings is null");
        const int count = settings->count;
        // Negative counts must go first; cast to size_t for the stride check below, -1 would
        // become a huge number.
        if (count < 0 || count > ZOR_MAX_POINTS) return Fail(ZOR_E_OUT_OF_RANGE, "count is 0 to 1,000,000");
        if (count > 0 && values == nullptr) return Fail(ZOR_E_NULL_ARGUMENT, "values is null");
        // A shorter stride would make channels overlap: with count 4 and stride 3, the last point
        // of channel 0 would be the first of channel 1.
        if (static_cast<std::size_t>(count) > stride) return Fail(ZOR_E_OUT_OF_RANGE, "stride is less than count");
        // The record's memory is mapped lazily: only the points copied in are touched.
        auto doc = std::make_unique<CTestZorDoc>(CTestZorDoc::IntervalProfile::Untouched);
        if (!doc->IsAllocated()) return Fail(ZOR_E_NO_MEMORY);
        doc->m_dInterval = settings->interval;
        doc->m_dUpper = settings->upper;
        doc->m_dLower = settings->lower;
        std::copy(std::begin(settings->control_volts), std::end(settings->control_volts), doc->m_dControlVolt);
        for (int ch = 0; ch < ZOR_CHANNELS; ++ch) std::copy_n(values + stride * ch, count, doc->m_dValue[ch]);
        // The document now has the settings, values and count; its times are not filled in here.
        doc->m_nCount = count;
        std::error_code reason;
        const RecordFileStatus saved = SaveRecordFile(*doc, std::filesystem::path(path), &reason);
        return RecordStatus(saved, path, reason);
    });
}

ZOR_API int zor_record_stamps(int count, double interval, double* times) {
    return Guarded([&]() -> int {
        if (count < 0 || count > ZOR_MAX_POINTS) return Fail(ZOR_E_OUT_OF_RANGE, "count is 0 to 1,000,000");
        // times needs room for count elements; it may be null only when count is 0, and then
        // nothing is written.
        if (times == nullptr && count > 0) return Fail(ZOR_E_NULL_ARGUMENT, "times is null");
        const std::vector<double> stamps = StampsAsStored(count, interval);
        std::copy(stamps.begin(), stamps.end(), times);
        return kOk;
    });
}

ZOR_API int zor_csv_write(const char* path, const double* times, size_t times_stride, const double* values,
                          size_t stride, int count, const int* present, unsigned int flags) {
    return Guarded([&]() -> int {
        if (path == nullptr || present == nullptr) return Fail(ZOR_E_NULL_ARGUMENT, "path or present is null");
        if (count < 0 || count > ZOR_MAX_POINTS) return Fail(ZOR_E_OUT_OF_RANGE, "count is 0 to 1,000,000");
        if (count > 0 && (times == nullptr || values == nullptr)) return Fail(ZOR_E_NULL_ARGUMENT, "times or values is null");
        const auto points = static_cast<std::size_t>(count);
        // A times_stride of 0 is allowed and means one time column shared by the channels, so only
        // a nonzero one is measured against count.
        if (points > stride || (times_stride != 0 && points > times_stride)) {
            return Fail(ZOR_E_OUT_OF_RANGE, "a stride is less than count");
        }
        // An unknown bit is refused rather than ignored, so a caller never gets a file that
        // silently lacks an option it asked for.
        if ((flags & ~(ZOR_CSV_HEADER | ZOR_CSV_LF)) != 0) return Fail(ZOR_E_OUT_OF_RANGE, "unknown flags");
        CsvPoints csv;
        for (int ch = 0; ch < ZOR_CHANNELS; ++ch) {
            // Checked inside the loop but still before the file is written, so a value such as 2
            // leaves the target alone.
            if (present[ch] != 0 && present[ch] != 1) return Fail(ZOR_E_OUT_OF_RANGE, "present holds 0 or 1");
            csv.present[ch] = present[ch];
            // With stride 1000 and times_stride 0, channel 3 takes its values from element 3000
            // and its times from element 0. Null arrays get this far only when count is 0, and
            // stay null instead of being offset.
            csv.value[ch] = values != nullptr ? values + stride * ch : nullptr;
            csv.time[ch] = times != nullptr ? times + times_stride * ch : nullptr;
        }
        csv.count = count;
        const CsvLayout layout{(flags & ZOR_CSV_HEADER) != 0, (flags & ZOR_CSV_LF) != 0};
        std::error_code reason;
        const CsvStatus written = WriteCsvFile(std::filesystem::path(path), csv, &reason, {}, layout);
        return CsvStatusOf(written, path, reason);
    });
}

}  // extern "C"
