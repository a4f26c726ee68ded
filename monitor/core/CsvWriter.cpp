#include "CsvWriter.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "ClassicNumber.h"

namespace zor {
namespace {

// A field pair is at most a few dozen characters for any value the record can hold; this is plenty for
// eight of them, so the line buffer does not grow while writing.
constexpr std::size_t kLineReserve = 1024;
constexpr std::size_t kStreamBuffer = 1 << 16;

struct CloseFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, CloseFile>;

// Binary mode, so the CR LF we write is what lands on disk on every platform.
std::FILE* OpenForWriting(const std::filesystem::path& path) {
#if defined(_WIN32)
    return _wfopen(path.c_str(), L"wb");
#else
    return std::fopen(path.c_str(), "wb");
#endif
}

}  // namespace

void BuildCsvLine(std::string& line, const CTestZorDoc& doc, const int (&present)[kChannelCount], int point) {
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
    line += "\r\n";
}

CsvStatus WriteCsvLines(std::FILE* file, const CTestZorDoc& doc, const int (&present)[kChannelCount]) {
    std::string line;
    line.reserve(kLineReserve);
    const int count = std::clamp(doc.m_nCount, 0, CTestZorDoc::kMaxPoints);
    for (int point = 0; point < count; ++point) {
        BuildCsvLine(line, doc, present, point);
        if (std::fwrite(line.data(), 1, line.size(), file) != line.size()) return CsvStatus::WriteFailed;
    }
    return CsvStatus::Ok;
}

CsvStatus WriteCsvFile(const std::filesystem::path& path, const CTestZorDoc& doc,
                       const int (&present)[kChannelCount]) {
    FileHandle file(OpenForWriting(path));
    if (!file) return CsvStatus::CreateFailed;
    std::setvbuf(file.get(), nullptr, _IOFBF, kStreamBuffer);
    const CsvStatus written = WriteCsvLines(file.get(), doc, present);
    // Closing writes out the buffer; a failure there loses the last lines just like a failed write.
    const bool closed = std::fclose(file.release()) == 0;
    if (written != CsvStatus::Ok) return written;
    return closed ? CsvStatus::Ok : CsvStatus::CloseFailed;
}

}  // namespace zor
