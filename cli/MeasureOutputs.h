// Where a run's points go: streamed to standard output as each is stored (a CSV line as the form's export
// writes it, or a JSON object), and the files written when the run ends.
#ifndef ZOR_CLI_MEASUREOUTPUTS_H
#define ZOR_CLI_MEASUREOUTPUTS_H

#include <string>
#include <vector>

#include "MeasurePlan.h"
#include "MonitorState.h"
#include "TestZorDoc.h"

namespace zor::cli {

// How standard output took the newest points.
enum class StreamWrite {
    Written,
    ReaderGone,  // the reading end of the pipe was closed (`| head -2`): nobody wants more points
    Failed,      // any other failure (a full disk behind a redirection)
};

class PointStream {
public:
    explicit PointStream(bool json) : m_json(json) {}
    // Writes and flushes one line per point from the last one written up to doc.m_nCount.
    StreamWrite WriteNewPoints(const CTestZorDoc& doc, const int (&present)[kChannelCount]);

private:
    void BuildJsonLine(const CTestZorDoc& doc, const int (&present)[kChannelCount], int point);

    bool m_json;
    int m_written = 0;
    std::string m_line;
};

// Writes every planned file; false after one error line per file that failed.
bool WriteRunFiles(const std::vector<PlannedOutput>& outputs, const CTestZorDoc& doc,
                   const int (&present)[kChannelCount]);

}  // namespace zor::cli

#endif  // ZOR_CLI_MEASUREOUTPUTS_H
