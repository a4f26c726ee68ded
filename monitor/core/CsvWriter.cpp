#include "CsvWriter.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "ClassicNumber.h"
#include "OrderedChunks.h"
#include "SafeFile.h"

namespace zor {
namespace {

// Lines per chunk: enough that handing a chunk from thread to thread costs nothing beside making it,
// few enough that the chunks held at a time (two per core) stay small beside the record.
constexpr int kChunkLines = 4096;

// The lines in order, each chunk handed to write(data, size), which says whether it took it; the chunks
// are made on every core.
template <typename WriteBytes>
CsvStatus WriteLines(const CsvPoints& points, const CsvProgress& progress, CsvLayout layout, WriteBytes write) {
    if (layout.header) {
        const std::string header = CsvHeaderLine(points.present, layout.lf);
        if (!write(header.data(), header.size())) return CsvStatus::WriteFailed;
    }
    const int count = std::clamp(points.count, 0, CTestZorDoc::kMaxPoints);
    const int chunks = (count + kChunkLines - 1) / kChunkLines;
    const auto make = [&points, count, lf = layout.lf](int chunk, std::string& text) {
        const int end = std::min(count, (chunk + 1) * kChunkLines);
        for (int point = chunk * kChunkLines; point < end; ++point) AppendCsvLine(text, points, point, lf);
    };
    CsvStatus status = CsvStatus::Ok;
    const auto take = [&](int chunk, const std::string& text) {
        if (!write(text.data(), text.size())) {
            status = CsvStatus::WriteFailed;
            return false;
        }
        if (progress && !progress(std::min(count, (chunk + 1) * kChunkLines), count)) {
            status = CsvStatus::Cancelled;
            return false;
        }
        return true;
    };
    FormatInOrder(chunks, CoreCount(), make, take);
    return status;
}

}  // namespace

CsvPoints CsvPoints::Of(const CTestZorDoc& doc, const int (&present)[kChannelCount]) {
    CsvPoints points;
    for (int ch = 0; ch < kChannelCount; ++ch) {
        points.time[ch] = doc.m_dTime[ch];
        points.value[ch] = doc.m_dValue[ch];
        points.present[ch] = present[ch];
    }
    points.count = doc.m_nCount;
    return points;
}

namespace {

// A point that a restore or a recovery could not find in the run journal has no time stamp (NaN in every
// channel): it is left out rather than written as if it had been measured. Measured points always have one.
bool IsMissingPoint(const CsvPoints& points, int point) {
    bool any = false;
    for (int ch = 0; ch < kChannelCount; ++ch) {
        if (!points.present[ch]) continue;
        if (!std::isnan(points.time[ch][point])) return false;
        any = true;
    }
    return any;
}

}  // namespace

void AppendCsvLine(std::string& out, const CsvPoints& points, int point, bool lf) {
    if (IsMissingPoint(points, point)) return;
    // Built in place and appended once: two dozen small appends per line took a third of an export.
    char line[kChannelCount * (2 * kFixedMaxChars + 2) + 2];
    char* end = line;
    // The channels of one point normally share one time stamp; its text is then copied, not formatted
    // again. The same bits always give the same text, so the output does not depend on this.
    std::uint64_t sharedTime = 0;
    const char* sharedStart = nullptr;
    std::size_t sharedLength = 0;
    for (int ch = 0; ch < kChannelCount; ++ch) {
        if (!points.present[ch]) continue;
        if (end != line) *end++ = ',';
        const double time = points.time[ch][point];
        const auto timeBits = std::bit_cast<std::uint64_t>(time);
        if (sharedStart != nullptr && timeBits == sharedTime) {
            end = std::copy_n(sharedStart, sharedLength, end);
        } else {
            char* const start = end;
            end = WriteFixed(end, time, 2);  // "%.2f,"
            sharedStart = start;
            sharedTime = timeBits;
            sharedLength = static_cast<std::size_t>(end - start);
        }
        *end++ = ',';
        end = WriteFixed(end, points.value[ch][point], 4, 2);  // "%2.4f"
    }
    if (!lf) *end++ = '\r';
    *end++ = '\n';
    out.append(line, static_cast<std::size_t>(end - line));
}

void BuildCsvLine(std::string& line, const CTestZorDoc& doc, const int (&present)[kChannelCount], int point,
                  bool lf) {
    line.clear();
    AppendCsvLine(line, CsvPoints::Of(doc, present), point, lf);
}

std::string CsvHeaderLine(const int (&present)[kChannelCount], bool lf) {
    std::string line;
    for (int ch = 0; ch < kChannelCount; ++ch) {
        if (!present[ch]) continue;
        if (!line.empty()) line += ',';
        const std::string output = std::to_string(ch + 1);  // outputs as the operator numbers them
        line += "time " + output + " [s],output " + output + " [\u00B5A]";
    }
    line += lf ? "\n" : "\r\n";
    return line;
}

CsvStatus WriteCsvLines(std::FILE* file, const CsvPoints& points, const CsvProgress& progress, CsvLayout layout,
                        std::error_code* reason) {
    return WriteLines(points, progress, layout, [file, reason](const char* data, std::size_t size) {
        if (std::fwrite(data, 1, size, file) == size) return true;
        if (reason != nullptr) *reason = std::error_code(errno, std::generic_category());
        return false;
    });
}

CsvStatus WriteCsvLines(std::FILE* file, const CTestZorDoc& doc, const int (&present)[kChannelCount],
                        CsvLayout layout) {
    return WriteCsvLines(file, CsvPoints::Of(doc, present), {}, layout);
}

CsvStatus WriteCsvFile(const std::filesystem::path& path, const CsvPoints& points, std::error_code* reason,
                       const CsvProgress& progress, CsvLayout layout) {
    SafeFile file(path);
    CsvStatus status = CsvStatus::CreateFailed;
    if (file.Open()) {
        status = WriteLines(points, progress, layout,
                            [&file](const char* data, std::size_t size) { return file.Write(data, size); });
        if (status == CsvStatus::Ok && !file.Commit()) {
            status = file.NotConfirmed()     ? CsvStatus::NotConfirmed
                     : file.FailedAtRename() ? CsvStatus::RenameFailed
                                             : CsvStatus::CloseFailed;
        }
    }
    file.Discard();
    if (reason != nullptr) *reason = file.Error();
    return status;
}

CsvStatus WriteCsvFile(const std::filesystem::path& path, const CTestZorDoc& doc,
                       const int (&present)[kChannelCount], std::error_code* reason, CsvLayout layout) {
    return WriteCsvFile(path, CsvPoints::Of(doc, present), reason, {}, layout);
}

}  // namespace zor
