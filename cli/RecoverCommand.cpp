// zor-cli recover RUN -o FILE: one journaled run as a record file or as the form's CSV of its points.
#include <CLI/CLI.hpp>

#include <filesystem>
#include <memory>

#include "CliSupport.h"
#include "CsvWriter.h"
#include "MonitorTexts.h"
#include "RecordFile.h"
#include "RunJournal.h"

namespace zor::cli {
namespace {

struct RecoverOptions {
    std::int64_t run = 0;
    std::string output;
};

int RunRecover(const RecoverOptions& options) {
    const QString output = QString::fromStdString(options.output);
    const bool record = output.endsWith(QLatin1String(kRecordFileExtension), Qt::CaseInsensitive);
    if (!record && !output.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive)) {
        return Fail(kExitUsage, QStringLiteral("-o %1: ").arg(output) +
                                    ZorCli::tr("the file name must end in .csv or .kelzord"));
    }
    std::string error;
    const std::unique_ptr<RunJournal> journal = RunJournal::Open(RunJournal::DefaultPath(), &error);
    if (!journal) {
        return Fail(kExitFile, QString::fromStdString(RunJournal::DefaultPath().string() + ": " + error));
    }
    const std::optional<RunInfo> run = journal->FindRun(options.run, &error);
    if (!run) {
        // A journal that reads well but lacks the run was asked for the wrong number: a usage error.
        std::string readError;
        journal->ListRuns(&readError);
        if (readError.empty()) return Fail(kExitUsage, ZorCli::tr("run %1: the journal holds no such run").arg(options.run));
        return Fail(kExitFile, QString::fromStdString(journal->Path().string() + ": " + error));
    }
    CTestZorDoc doc(CTestZorDoc::IntervalProfile::Untouched);
    if (!journal->LoadRun(run->id, doc, nullptr, &error)) {
        return Fail(kExitFile, QString::fromStdString(journal->Path().string() + ": " + error));
    }
    if (record) {
        std::error_code reason;
        const RecordFileStatus saved = SaveRecordFile(doc, output, &reason);
        return saved == RecordFileStatus::Ok ? kExitDone : FailRecordFile(static_cast<int>(saved), output, false, reason);
    }
    int present[kChannelCount] = {};
    for (int ch = 0; ch < kChannelCount; ++ch) present[ch] = run->settings.present[ch] ? 1 : 0;
    std::error_code reason;
    const CsvStatus written = WriteCsvFile(std::filesystem::path(options.output), doc, present, &reason);
    return written == CsvStatus::Ok ? kExitDone : FailCsvFile(written, output, reason);
}

}  // namespace

Command AddRecoverCommand(CLI::App& parent) {
    auto options = std::make_shared<RecoverOptions>();
    CLI::App* app = parent.add_subcommand(
        "recover", Utf8(ZorCli::tr("Write one journaled run as a record file (.kelzord) or as the form's CSV (.csv).")));
    app->add_option("run", options->run, Utf8(ZorCli::tr("The run's number, as zor-cli runs lists it.")))
        ->type_name("RUN")
        ->required();
    app->add_option("-o,--output", options->output, Utf8(ZorCli::tr("The file to write: .kelzord or .csv.")))
        ->type_name("FILE")
        ->required();
    return {app, [options] { return RunRecover(*options); }};
}

}  // namespace zor::cli
