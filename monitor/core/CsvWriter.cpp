#include "CsvWriter.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>

#include "ClassicNumber.h"
#include "SafeFile.h"

namespace zor {
namespace {

// A field pair is at most a few dozen characters for any value the record can hold; this is plenty for
// eight of them, so the line buffer does not grow while writing.
constexpr std::size_t kLineReserve = 1024;

// The lines in order, each handed to write(data, size), which says whether it took them.
template <typename WriteBytes>
CsvStatus WriteLines(const CTestZorDoc& doc, const int (&present)[kChannelCount], CsvLayout layout, WriteBytes write) {
    std::string line;
    line.reserve(kLineReserve);
    if (layout.header) {
        line = CsvHeaderLine(present, layout.lf);
        if (!write(line.data(), line.size())) return CsvStatus::WriteFailed;
    }
    const int count = std::clamp(doc.m_nCount, 0, CTestZorDoc::kMaxPoints);
    for (int point = 0; point < count; ++point) {
        BuildCsvLine(line, doc, present, point, layout.lf);
        if (!write(line.data(), line.size())) return CsvStatus::WriteFailed;
    }
    return CsvStatus::Ok;
}

}  // namespace

void BuildCsvLine(std::string& line, const CTestZorDoc& doc, const int (&present)[kChannelCount], int point,
                  bool lf) {
    line.clear();
    // The channels of one point normally share one time stamp; its text is then copied, not formatted
    // again. The same bits always give the same text, so the output does not depend on this.
    std::uint64_t sharedTime = 0;
    std::size_t sharedStart = 0;
    std::size_t sharedLength = 0;
    for (int ch = 0; ch < kChannelCount; ++ch) {
        if (!present[ch]) continue;
        if (!line.empty()) line += ',';
        const double time = doc.m_dTime[ch][point];
        const auto timeBits = std::bit_cast<std::uint64_t>(time);
        if (sharedLength != 0 && timeBits == sharedTime) {
            line.append(line, sharedStart, sharedLength);
        } else {
            sharedStart = line.size();
            AppendFixed(line, time, 2);  // "%.2f,"
            sharedTime = timeBits;
            sharedLength = line.size() - sharedStart;
        }
        line += ',';
        AppendFixed(line, doc.m_dValue[ch][point], 4, 2);  // "%2.4f"
    }
    line += lf ? "\n" : "\r\n";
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

CsvStatus WriteCsvLines(std::FILE* file, const CTestZorDoc& doc, const int (&present)[kChannelCount],
                        CsvLayout layout) {
    return WriteLines(doc, present, layout, [file](const char* data, std::size_t size) {
        return std::fwrite(data, 1, size, file) == size;
    });
}

CsvStatus WriteCsvFile(const std::filesystem::path& path, const CTestZorDoc& doc,
                       const int (&present)[kChannelCount], std::error_code* reason, CsvLayout layout) {
    SafeFile file(path);
    CsvStatus status = CsvStatus::CreateFailed;
    if (file.Open()) {
        status = WriteLines(doc, present, layout, [&file](const char* data, std::size_t size) { return file.Write(data, size); });
        if (status == CsvStatus::Ok && !file.Commit()) {
            status = file.FailedAtRename() ? CsvStatus::RenameFailed : CsvStatus::CloseFailed;
        }
    }
    file.Discard();
    if (reason != nullptr) *reason = file.Error();
    return status;
}

}  // namespace zor
