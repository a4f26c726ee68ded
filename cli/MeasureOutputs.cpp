/*
 * Turns a run's stored points into output, line by line while points are added and as whole files
 * from the finished record. WriteNewPoints builds each line in the shared m_line and WriteLine
 * sends it to stdout at once; m_written carries the next point's index between calls, so one
 * PointStream serves one record whose count only grows. WriteRunFiles works from the record alone
 * and needs nothing from the stream.
 */
#include "MeasureOutputs.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <CLI/CLI.hpp>

#include "ClassicNumber.h"
#include "CliSupport.h"
#include "CsvWriter.h"
#include "MonitorTexts.h"
#include "RecordFile.h"

namespace zor::cli {
namespace {

// The same digits as the CSV fields; a number JSON cannot carry is null.
void AppendJsonNumber(std::string& out, double value, int precision) {
    if (std::isfinite(value)) {
        AppendFixed(out, value, precision);
    } else {
        out += "null";
    }
}

}  // namespace

// The line's single time comes from the first present channel, whose turn also opens the outputs
// object. With only indexes 1 and 4 present, m_dTime[1][point] is written and m_dTime[4] is not
// read.
void PointStream::BuildJsonLine(const CTestZorDoc& doc, const int (&present)[kChannelCount], int point) {
    m_line = "{\"point\":" + std::to_string(point) + ",\"time\":";
    bool first = true;
    for (int ch = 0; ch < kChannelCount; ++ch) {
        if (!present[ch]) continue;
        if (first) {
            AppendJsonNumber(m_line, doc.m_dTime[ch][point], 2);
            m_line += ",\"outputs\":{";
        } else {
            m_line += ',';
        }
        first = false;
        m_line += '"' + std::to_string(OutputNumber(ch)) + "\":";
        AppendJsonNumber(m_line, doc.m_dValue[ch][point], 4);
    }
    // If first still holds, no channel was present, so the time and the empty object are filled in
    // here to keep the line valid JSON.
    m_line += first ? "null,\"outputs\":{}}\n" : "}}\n";
}

StreamWrite PointStream::WriteLine() {
    // A reader at the other end of a pipe sees each point as it is stored.
    errno = 0;
    // fwrite may only fill the buffer, so a closed pipe can first show in fflush. Clearing errno
    // beforehand keeps an earlier EPIPE from being taken for this write's.
    if (std::fwrite(m_line.data(), 1, m_line.size(), stdout) != m_line.size() || std::fflush(stdout) != 0) {
        return errno == EPIPE ? StreamWrite::ReaderGone : StreamWrite::Failed;
    }
    return StreamWrite::Written;
}

StreamWrite PointStream::WriteNewPoints(const CTestZorDoc& doc, const int (&present)[kChannelCount]) {
    if (!m_started) {
        // Set before the write, so a header that failed is not tried again.
        m_started = true;
        if (!m_json && m_csv.header) {
            m_line = CsvHeaderLine(present, m_csv.lf);
            if (const StreamWrite written = WriteLine(); written != StreamWrite::Written) return written;
        }
    }
    for (; m_written < doc.m_nCount; ++m_written) {
        if (m_json) {
            BuildJsonLine(doc, present, m_written);
        } else {
            BuildCsvLine(m_line, doc, present, m_written, m_csv.lf);
        }
        // Returning skips the increment: m_written still names the point that failed.
        if (const StreamWrite written = WriteLine(); written != StreamWrite::Written) return written;
    }
    return StreamWrite::Written;
}

bool WriteRunFiles(const std::vector<PlannedOutput>& outputs, const CTestZorDoc& doc,
                   const int (&present)[kChannelCount], CsvLayout csv) {
    bool allWritten = true;
    for (const PlannedOutput& output : outputs) {
        const std::filesystem::path path(output.path);  // the bytes given, not a text decoded from them
        std::error_code reason;
        if (output.kind == OutputKind::Csv) {
            const CsvStatus status = WriteCsvFile(path, doc, present, &reason, csv);
            if (status == CsvStatus::Ok) continue;
            FailCsvFile(status, path, reason);
        } else if (output.kind == OutputKind::Record) {
            const RecordFileStatus status = SaveRecordFile(doc, path, &reason);
            if (status == RecordFileStatus::Ok) continue;
            FailRecordFile(static_cast<int>(status), path, false, reason);
        } else {
            continue;
        }
        // Reached only after a failed file; the loop goes on, so one bad path does not cost the
        // other files.
        allWritten = false;
    }
    return allWritten;
}

void AddCsvLayoutOptions(CLI::App& app, CsvLayout& csv) {
    // CLI11 stores through this reference when it parses, so csv must live until then.
    app.add_flag("--header", csv.header,
                 Utf8(ZorCli::tr("Begin the CSV with a line naming each column, e.g. time 1 [s],output 1 [µA] "
                                 "(UTF-8). Without it the bytes are the form's export.")));
    app.add_flag("--lf", csv.lf, Utf8(ZorCli::tr("End the CSV lines with LF instead of the form's CR LF.")));
}

void AddFormatOption(CLI::App& app, std::string& format) {
    app.add_option("--format", format,
                   Utf8(ZorCli::tr("The format of every -o FILE whatever its name: csv or kelzord (default: from the "
                                   "name's ending).")))
        ->type_name("csv|kelzord");
}

}  // namespace zor::cli
