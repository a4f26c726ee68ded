// zor-cli recover RUN -o FILE: one journaled run as a record file or as the form's CSV of its points.
#include <CLI/CLI.hpp>

#include <memory>

#include "CliSupport.h"
#include "MeasureOutputs.h"
#include "MeasurePlan.h"
#include "RunJournal.h"

namespace zor::cli {
namespace {

struct RecoverOptions {
    std::int64_t run = 0;
    std::string output;
};

int RunRecover(const RecoverOptions& options) {
    PlannedOutput output{OutputKind::Csv, options.output};
    int code = kExitDone;
    if (!FileOutputKind(options.output, &output.kind, &code)) return code;
    std::string error;
    const std::unique_ptr<RunJournal> journal = OpenJournalToRead();
    if (!journal) return kExitFile;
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
    int present[kChannelCount] = {};
    for (int ch = 0; ch < kChannelCount; ++ch) present[ch] = run->settings.present[ch] ? 1 : 0;
    return WriteRunFiles({output}, doc, present) ? kExitDone : kExitFile;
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
