// zor-cli info RECORD: what a record file holds, its settings and its point count, as lines of text or
// as one JSON document with each output's times and value range; a file the form would refuse is refused
// with the form's message.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "AcquisitionCycle.h"
#include "ClassicNumber.h"
#include "CliSupport.h"
#include "RecordFile.h"

namespace zor::cli {
namespace {

struct InfoOptions {
    std::string record;
    bool json = false;
};

void PrintText(const CTestZorDoc& doc) {
    std::printf("interval %s s\n", ShortestNumber(doc.m_dInterval).c_str());
    std::printf("points %d\n", doc.m_nCount);
    std::printf("upper %s\n", ShortestNumber(doc.m_dUpper).c_str());
    std::printf("lower %s\n", ShortestNumber(doc.m_dLower).c_str());
    for (int ch = 0; ch < CTestZorDoc::kChannels; ++ch) {
        std::printf("voltage %d %s V\n", OutputNumber(ch), FormatFixed(doc.m_dControlVolt[ch], 2).c_str());
    }
}

// A record file keeps all eight outputs whether they were measured or not; one that was not holds the
// 0.0 of a fresh record in every point, so that is what "in_use": false says.
std::string OutputJson(const CTestZorDoc& doc, int ch, const std::vector<double>& stamps) {
    const int count = doc.m_nCount;
    const double* values = doc.m_dValue[ch];
    const bool inUse = std::any_of(values, values + count, [](double value) { return value != 0.0; });
    std::string json = "{\"output\":" + std::to_string(OutputNumber(ch)) + ",\"in_use\":" + (inUse ? "true" : "false") +
                       ",\"control_volts\":" + JsonNumber(doc.m_dControlVolt[ch]);
    if (count == 0) return json + ",\"first_time\":null,\"last_time\":null,\"min\":null,\"max\":null}";
    // Times with the CSV export's digits (they are sums of the interval); values exactly as stored.
    json += ",\"first_time\":";
    AppendFixed(json, stamps.front(), 2);
    json += ",\"last_time\":";
    AppendFixed(json, stamps.back(), 2);
    const auto [low, high] = std::minmax_element(values, values + count);
    return json + ",\"min\":" + JsonNumber(*low) + ",\"max\":" + JsonNumber(*high) + '}';
}

void PrintJson(const CTestZorDoc& doc, const QString& path) {
    const std::vector<double> stamps = StampsAsStored(doc.m_nCount, doc.m_dInterval);
    std::string json = "{\"file\":" + Quoted(path) + ",\"interval\":" + JsonNumber(doc.m_dInterval) +
                       ",\"upper\":" + JsonNumber(doc.m_dUpper) + ",\"lower\":" + JsonNumber(doc.m_dLower) +
                       ",\"points\":" + std::to_string(doc.m_nCount) + ",\"outputs\":[";
    for (int ch = 0; ch < CTestZorDoc::kChannels; ++ch) json += (ch == 0 ? "" : ",") + OutputJson(doc, ch, stamps);
    json += "]}\n";
    std::fputs(json.c_str(), stdout);
}

int RunInfo(const InfoOptions& options) {
    CTestZorDoc doc(CTestZorDoc::IntervalProfile::Untouched);
    const std::filesystem::path record(options.record);  // the bytes given: the file named is the one read
    std::error_code reason;
    // The record is this command's alone: a failed load may leave it part-filled, and the values need no copy.
    const RecordFileStatus loaded = LoadRecordFile(doc, record, &reason, {}, LoadTarget::Scratch);
    if (loaded != RecordFileStatus::Ok) return FailRecordFile(static_cast<int>(loaded), record, true, reason);
    if (options.json) {
        PrintJson(doc, RecordPathText(record));
    } else {
        PrintText(doc);
    }
    if (std::fflush(stdout) != 0) return Fail(kExitFile, ZorCli::tr("writing the standard output failed"));
    return kExitDone;
}

}  // namespace

Command AddInfoCommand(CLI::App& parent) {
    auto options = std::make_shared<InfoOptions>();
    CLI::App* app =
        parent.add_subcommand("info", Utf8(ZorCli::tr("Show a record file's settings and point count.")));
    app->add_option("record", options->record, Utf8(ZorCli::tr("The record file (*.kelzord).")))
        ->type_name("RECORD")
        ->required();
    app->add_flag("--json", options->json,
                  Utf8(ZorCli::tr("Write one JSON document: the settings, the point count and per output whether "
                                  "it holds data, its control voltage, first and last time, least and greatest value.")));
    return {app, [options] { return RunInfo(*options); }};
}

}  // namespace zor::cli
