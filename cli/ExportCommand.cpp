// zor-cli export RECORD -o FILE: a saved record's points as the form's CSV export writes them, with the
// time stamps the run gave them (the record file keeps none).
#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <vector>

#include "AcquisitionCycle.h"
#include "CliSupport.h"
#include "CsvWriter.h"
#include "MeasureOutputs.h"
#include "MonitorTexts.h"
#include "RecordFile.h"
#include "RunControl.h"

namespace zor::cli {
namespace {

struct ExportOptions {
    std::string record;
    std::string output;
    std::string channels = "1,2,3,4,5,6,7,8";
    CsvLayout csv;
};

// "1,2,5": the outputs to write, as the form writes the channels present when it saves.
bool ChannelsFromText(const std::string& text, int (&present)[kChannelCount]) {
    std::istringstream items(text);
    std::string item;
    bool any = false;
    while (std::getline(items, item, ',')) {
        if (item.size() != 1 || item[0] < '1' || item[0] > '8') return false;
        present[item[0] - '1'] = 1;
        any = true;
    }
    return any;
}

int ExportStopped() { return Fail(kExitFile, ZorCli::tr("the export was stopped")); }

// A reader that closed the pipe early (`| head -1`) has what it wanted, as for recover.
int ExportToStandardOutput(const CsvPoints& points, const CsvProgress& progress, CsvLayout layout,
                           CountProgress& shown) {
    std::error_code reason;
    const CsvStatus status = WriteCsvLines(stdout, points, progress, layout, &reason);
    shown.Finish();
    if (status == CsvStatus::Cancelled) return ExportStopped();
    if (status == CsvStatus::Ok && std::fflush(stdout) != 0) reason = std::error_code(errno, std::generic_category());
    if ((status != CsvStatus::Ok || reason) && reason != std::errc::broken_pipe) {
        return Fail(kExitFile, ZorCli::tr("writing the standard output failed"));
    }
    return kExitDone;
}

int RunExport(const ExportOptions& options) {
    // Ctrl+C stops the reading of the record or the export between two chunks of lines and leaves an old
    // file as it was (zor-cli's start has caught the signals already).
    CatchStopSignals();
    int present[kChannelCount] = {};
    if (!ChannelsFromText(options.channels, present)) {
        return Fail(kExitUsage, QStringLiteral("--channels %1: ").arg(QString::fromStdString(options.channels)) +
                                    ZorCli::tr("expected output numbers from 1 to 8 separated by commas"));
    }
    CTestZorDoc doc(CTestZorDoc::IntervalProfile::Untouched);
    const std::filesystem::path record(options.record);  // the bytes given: the file named is the one read
    std::error_code reason;
    // A stop that came while the program started ends it before the record is read; one that comes while
    // it is read ends it there.
    if (StopRequested()) return ExportStopped();
    const StepProgress stopCheck = [](std::int64_t, std::int64_t) { return !StopRequested(); };
    // The record is this command's alone: a failed load may leave it part-filled, and the values need no copy.
    const RecordFileStatus loaded = LoadRecordFile(doc, record, &reason, stopCheck, LoadTarget::Scratch);
    if (loaded == RecordFileStatus::Cancelled) return ExportStopped();
    if (loaded != RecordFileStatus::Ok) return FailRecordFile(static_cast<int>(loaded), record, true, reason);
    const std::vector<double> stamps = StampsAsStored(doc.m_nCount, doc.m_dInterval);
    CsvPoints points = CsvPoints::Of(doc, present);
    for (const double*& time : points.time) time = stamps.data();
    CountProgress shown;
    const CsvProgress progress = [&shown](int written, int total) {
        shown.Update(written, total);
        return !StopRequested();
    };
    if (options.output == "-") return ExportToStandardOutput(points, progress, options.csv, shown);
    const CsvStatus written =
        WriteCsvFile(std::filesystem::path(options.output), points, &reason, progress, options.csv);
    shown.Finish();
    if (written != CsvStatus::Ok) return FailCsvFile(written, std::filesystem::path(options.output), reason);
    return kExitDone;
}

}  // namespace

Command AddExportCommand(CLI::App& parent) {
    auto options = std::make_shared<ExportOptions>();
    CLI::App* app = parent.add_subcommand(
        "export", Utf8(ZorCli::tr("Write a record file's points as CSV, as the form's export of that run writes them.")));
    app->add_option("record", options->record, Utf8(ZorCli::tr("The record file (*.kelzord).")))
        ->type_name("RECORD")
        ->required();
    app->add_option("-o,--output", options->output, Utf8(ZorCli::tr("The CSV file to write, or - for standard output.")))
        ->type_name("FILE")
        ->required();
    app->add_option("--channels", options->channels,
                    Utf8(ZorCli::tr("The outputs that were present in the run, e.g. 1,2,5 (default: all eight).")))
        ->type_name("LIST");
    AddCsvLayoutOptions(*app, options->csv);
    return {app, [options] { return RunExport(*options); }};
}

}  // namespace zor::cli
