// Where a run's points go: streamed to standard output as each is stored (a CSV line as the form's export
// writes it, or a JSON object), and the files written when the run ends.
#ifndef ZOR_CLI_MEASUREOUTPUTS_H
#define ZOR_CLI_MEASUREOUTPUTS_H

#include <string>
#include <vector>

#include "CsvWriter.h"
#include "MeasurePlan.h"
#include "MonitorState.h"
#include "TestZorDoc.h"

namespace CLI {
class App;
}

namespace zor::cli {

// How standard output took the newest points.
enum class StreamWrite {
    Written,
    ReaderGone,  // the reading end of the pipe was closed (`| head -2`): nobody wants more points
    Failed,      // any other failure (a full disk behind a redirection)
};

class PointStream {
public:
    explicit PointStream(bool json, CsvLayout csv = {}) : m_json(json), m_csv(csv) {}
    // Writes and flushes one line per point from the last one written up to doc.m_nCount, after the CSV
    // header line on the first call when it was asked for.
    StreamWrite WriteNewPoints(const CTestZorDoc& doc, const int (&present)[kChannelCount]);

private:
    void BuildJsonLine(const CTestZorDoc& doc, const int (&present)[kChannelCount], int point);
    StreamWrite WriteLine();

    bool m_json;
    CsvLayout m_csv;
    bool m_started = false;
    int m_written = 0;
    std::string m_line;
};

// Writes every planned file (CSV files laid out as csv says); false after one error line per file that
// failed.
bool WriteRunFiles(const std::vector<PlannedOutput>& outputs, const CTestZorDoc& doc,
                   const int (&present)[kChannelCount], CsvLayout csv = {});

// The options that say how the CSV is laid out (--header, --lf), for every command that writes it.
void AddCsvLayoutOptions(CLI::App& app, CsvLayout& csv);
// --format csv|kelzord, for the commands that write either.
void AddFormatOption(CLI::App& app, std::string& format);

}  // namespace zor::cli

#endif  // ZOR_CLI_MEASUREOUTPUTS_H
