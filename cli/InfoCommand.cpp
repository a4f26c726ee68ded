// zor-cli info RECORD: what a record file holds, its settings and its point count; a file the form would
// refuse is refused with the form's message.
#include <CLI/CLI.hpp>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "ClassicNumber.h"
#include "CliSupport.h"
#include "RecordFile.h"

namespace zor::cli {
namespace {

struct InfoOptions {
    std::string record;
};

// The shortest text that reads back as the same double.
std::string Shortest(double value) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

int RunInfo(const InfoOptions& options) {
    CTestZorDoc doc(CTestZorDoc::IntervalProfile::Untouched);
    const std::filesystem::path record(options.record);  // the bytes given: the file named is the one read
    std::error_code reason;
    const RecordFileStatus loaded = LoadRecordFile(doc, record, &reason);
    if (loaded != RecordFileStatus::Ok) return FailRecordFile(static_cast<int>(loaded), record, true, reason);
    std::printf("interval %s s\n", Shortest(doc.m_dInterval).c_str());
    std::printf("points %d\n", doc.m_nCount);
    std::printf("upper %s\n", Shortest(doc.m_dUpper).c_str());
    std::printf("lower %s\n", Shortest(doc.m_dLower).c_str());
    for (int ch = 0; ch < CTestZorDoc::kChannels; ++ch) {
        std::printf("voltage %d %s V\n", OutputNumber(ch), FormatFixed(doc.m_dControlVolt[ch], 2).c_str());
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
    return {app, [options] { return RunInfo(*options); }};
}

}  // namespace zor::cli
