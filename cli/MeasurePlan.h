// zor-cli measure: the settings and outputs of a run, checked as a whole before any device is touched.
#ifndef ZOR_CLI_MEASUREPLAN_H
#define ZOR_CLI_MEASUREPLAN_H

#include <string>
#include <vector>

#include "CsvWriter.h"
#include "MeasuringSession.h"
#include "MonitorState.h"

namespace zor::cli {

// What the command line says, as typed.
struct MeasureOptions {
    std::string interval = "1.0";
    std::vector<std::string> voltages;  // CH=V
    std::vector<std::string> ranges;    // CH=x1|x10|x100|x1000|x10000
    std::vector<std::string> leds;      // CH=on|off
    std::string duration;               // 90s, 10m, 2h; empty: no limit
    int points = 0;                     // 0: no limit
    std::vector<std::string> outputs;   // files (.csv, .kelzord) and "-" for standard output
    std::string format;                 // csv, kelzord; empty: from each file's name
    bool json = false;
    CsvLayout csv;
};

enum class OutputKind { Csv, Record, Stream };

struct PlannedOutput {
    OutputKind kind;
    std::string path;  // empty for the stream
};

// The run's settings as the measuring session takes them, and where its points go.
struct MeasurePlan : SessionSettings {
    double interval = 0.0;
    std::vector<PlannedOutput> outputs;
    bool jsonStream = false;
    CsvLayout csv;
};

// False after the error line, with the exit code in *code: a usage error for a refused setting (with the
// form's own message where the form has one), a file error for an output that cannot be created.
bool MakeMeasurePlan(const MeasureOptions& options, MeasurePlan* plan, int* code);

// An output's kind: "-" is the stream; a file's kind is format when given (csv or kelzord), otherwise
// its name's ending (.csv or .kelzord, in any case). False after the usage error line, with the exit code
// in *code.
bool OutputKindOf(const std::string& path, const std::string& format, OutputKind* kind, int* code);

// "500ms", "1.5s", "90s", "10m", "2h", "1m30s" (units from the largest down, each once) or plain seconds,
// as a count of 100 ms ticks (at least 1); 0 when not understood.
long long DurationTicks(const std::string& text);

}  // namespace zor::cli

#endif  // ZOR_CLI_MEASUREPLAN_H
