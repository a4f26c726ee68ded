// The points of the record as comma-separated text for other tools: per point one line with a time and a
// value field for each present channel, CR LF at every line end on every platform.
#ifndef ZOR_MONITOR_CSVWRITER_H
#define ZOR_MONITOR_CSVWRITER_H

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

#include "MonitorState.h"
#include "TestZorDoc.h"

namespace zor {

inline constexpr char kCsvFilter[] = "csv file(*.csv)";
inline constexpr char kCsvExtension[] = "csv";

// Options of the headless tools; the form writes neither: a first line naming the outputs and units of
// each column written, and LF line ends instead of CR LF.
struct CsvLayout {
    bool header = false;
    bool lf = false;
};

enum class CsvStatus {
    Ok,
    CreateFailed,  // the file could not be created or opened for writing
    WriteFailed,   // writing stopped part-way (a full disk)
    CloseFailed,   // the last lines could not be written out or synced
    RenameFailed,  // the complete new file could not be put in place of the old one
    NotConfirmed,  // the new file replaced the old one, but the system could not confirm it is on the disk
    Cancelled,     // the progress callback asked to stop; the old file is left as it was
};

// Where the lines' numbers come from: per channel its time stamps and its values, points 0 to count - 1.
// The record's own arrays (Of), or for a record file, which keeps no time stamps, one column of stamps
// shared by every channel.
struct CsvPoints {
    const double* time[kChannelCount] = {};
    const double* value[kChannelCount] = {};
    int present[kChannelCount] = {};
    int count = 0;

    static CsvPoints Of(const CTestZorDoc& doc, const int (&present)[kChannelCount]);
};

// Told the lines written so far and the number of all lines, now and then while a long export runs (from
// the calling thread); returning false stops the export.
using CsvProgress = std::function<bool(int written, int total)>;

// Writes lines 0 to doc.m_nCount - 1 with the channels present now; an existing file is replaced without
// asking, but only once the new one is complete: a failure leaves it byte for byte (see SafeFile.h).
// The caller reports every status but Ok to the operator; reason, when given, receives the system's one.
CsvStatus WriteCsvFile(const std::filesystem::path& path, const CTestZorDoc& doc,
                       const int (&present)[kChannelCount], std::error_code* reason = nullptr,
                       CsvLayout layout = {});
CsvStatus WriteCsvFile(const std::filesystem::path& path, const CsvPoints& points, std::error_code* reason = nullptr,
                       const CsvProgress& progress = {}, CsvLayout layout = {});

// The same text into an open stream; Ok, WriteFailed or Cancelled. For standard output and the measurements.
// reason, when given, receives the system's reason for a failed write (EPIPE: the reader went away).
CsvStatus WriteCsvLines(std::FILE* file, const CTestZorDoc& doc, const int (&present)[kChannelCount],
                        CsvLayout layout = {});
CsvStatus WriteCsvLines(std::FILE* file, const CsvPoints& points, const CsvProgress& progress = {},
                        CsvLayout layout = {}, std::error_code* reason = nullptr);

// One line into line (cleared first), CR LF (or LF) included; reused for every line so memory stays flat.
void BuildCsvLine(std::string& line, const CTestZorDoc& doc, const int (&present)[kChannelCount], int point,
                  bool lf = false);
// The same line appended to out.
void AppendCsvLine(std::string& out, const CsvPoints& points, int point, bool lf = false);

// "time 1 [s],output 1 [µA],time 5 [s],output 5 [µA]" (UTF-8) for the channels present, with the line end.
std::string CsvHeaderLine(const int (&present)[kChannelCount], bool lf = false);

}  // namespace zor

#endif  // ZOR_MONITOR_CSVWRITER_H
