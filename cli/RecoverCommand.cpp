// zor-cli recover RUN -o FILE: one journaled run as a record file or as the form's CSV of its points.
#include <CLI/CLI.hpp>

#include <memory>

#include "CliSupport.h"
#include "MeasureOutputs.h"
#include "MeasurePlan.h"
#include "RunControl.h"
#include "RunJournal.h"

namespace zor::cli {
namespace {

struct RecoverOptions {
    std::int64_t run = 0;
    std::string output;
    std::string format;
    CsvLayout csv;
};

// Points the journal lacked were never given a value: the CSV leaves them out, a record file (which has no
// time stamps to leave out with them) holds NaN. Either way the operator hears which, and the exit says so.
int SayGaps(const RunInfo& run, const RunGaps& gaps, int count, OutputKind kind) {
    if (gaps.Complete()) return kExitDone;
    const QString id = QString::number(run.id);
    if (gaps.missingPoints > 0) {
        const QString where = kind == OutputKind::Record ? ZorCli::tr("the record file holds NaN for them")
                                                         : ZorCli::tr("the CSV leaves them out");
        Warn(ZorCli::tr("run %1: %2 of its %3 points are not in the run journal (points %4); %5")
                    .arg(id)
                    .arg(gaps.missingPoints)
                    .arg(count)
                    .arg(QString::fromStdString(MissingRangesText(gaps)))
                    .arg(where));
    }
    if (gaps.damagedPoints > 0) {
        Warn(ZorCli::tr("run %1: the run journal is damaged: %2 points it wrote are gone").arg(id).arg(gaps.damagedPoints));
    }
    return kExitIncomplete;
}

int RunRecover(const RecoverOptions& options) {
    PlannedOutput output{OutputKind::Csv, options.output};
    int code = kExitDone;
    if (!OutputKindOf(options.output, options.format, &output.kind, &code)) return code;
    std::string error;
    const std::unique_ptr<RunJournal> journal = OpenJournalToRead();
    if (!journal) return kExitFile;
    // Its points are read below; counting them first would read them twice.
    const std::optional<RunInfo> run = journal->FindRun(options.run, &error, PointCount::NotCounted);
    if (!run) {
        // A journal that reads well but lacks the run was asked for the wrong number: a usage error.
        std::string readError;
        journal->ListRuns(&readError);
        if (readError.empty()) return Fail(kExitUsage, ZorCli::tr("run %1: the journal holds no such run").arg(options.run));
        return Fail(kExitFile, QString::fromStdString(journal->Path().string() + ": " + error));
    }
    CTestZorDoc doc(CTestZorDoc::IntervalProfile::Untouched);
    // A record file keeps no time stamps: filling them would only clear another 64 MB of fresh memory.
    const LoadTarget target = output.kind == OutputKind::Record ? LoadTarget::ScratchValues : LoadTarget::Scratch;
    // Ctrl+C stops the reading between two steps; nothing has been written then.
    CatchStopSignals();
    CountProgress shown(CountProgress::Work::Reading);
    const StepProgress progress = [&shown](std::int64_t done, std::int64_t total) {
        shown.Update(done, total);
        return !StopRequested();
    };
    RunGaps gaps;
    const bool loaded = journal->LoadRun(run->id, doc, nullptr, &error, target, progress, &gaps);
    shown.Finish();
    if (!loaded && StopRequested()) return Fail(kExitFile, ZorCli::tr("the recovery was stopped"));
    if (!loaded) return Fail(kExitFile, QString::fromStdString(journal->Path().string() + ": " + error));
    int present[kChannelCount] = {};
    for (int ch = 0; ch < kChannelCount; ++ch) present[ch] = run->settings.present[ch] ? 1 : 0;
    if (output.kind == OutputKind::Stream) {
        PointStream stream(false, options.csv);
        // A reader that closed the pipe early (`| head`) has what it wanted.
        if (stream.WriteNewPoints(doc, present) == StreamWrite::Failed) {
            return Fail(kExitFile, ZorCli::tr("writing the standard output failed"));
        }
        return SayGaps(*run, gaps, doc.m_nCount, output.kind);
    }
    if (!WriteRunFiles({output}, doc, present, options.csv)) return kExitFile;
    return SayGaps(*run, gaps, doc.m_nCount, output.kind);
}

}  // namespace

Command AddRecoverCommand(CLI::App& parent) {
    auto options = std::make_shared<RecoverOptions>();
    CLI::App* app = parent.add_subcommand(
        "recover", Utf8(ZorCli::tr("Write one journaled run as a record file (.kelzord) or as the form's CSV (.csv).")));
    app->add_option("run", options->run, Utf8(ZorCli::tr("The run's number, as zor-cli runs lists it.")))
        ->type_name("RUN")
        ->required();
    app->add_option("-o,--output", options->output, Utf8(ZorCli::tr("The file to write: .kelzord or .csv, or - to write the CSV to standard output.")))
        ->type_name("FILE")
        ->required();
    AddFormatOption(*app, options->format);
    AddCsvLayoutOptions(*app, options->csv);
    return {app, [options] { return RunRecover(*options); }};
}

}  // namespace zor::cli
