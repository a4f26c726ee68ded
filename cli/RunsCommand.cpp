// zor-cli runs: the runs the run journal holds, oldest first, one line each (start, interval, points and
// how many of the run's points the journal lacks, how it ended, and whether it is kept until Zor's restore
// question is answered). A run whose row says it wrote more points than the journal holds is damaged.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "CliSupport.h"
#include "DeliveryProfile.h"
#include "RunJournal.h"

namespace zor::cli {
namespace {

struct RunsOptions {
    bool json = false;
};

// How much of the run the central database holds: "whole", "partly" or "none".
const char* DeliveryWord(const RunInfo& run) {
    if (run.deliveredWhole) return "whole";
    return run.deliveredPoints >= 0 ? "partly" : "none";
}

std::string DeliveryText(const RunInfo& run) {
    const std::string word = DeliveryWord(run);
    if (word == "whole") return "  delivered";
    if (word == "partly") return "  partly delivered (" + std::to_string(std::max<std::int64_t>(run.deliveredPoints, 0)) + " points)";
    return "  not delivered";
}

std::string RunLine(const RunInfo& run, bool json, bool delivering) {
    const std::string id = std::to_string(run.id);
    const std::string points = std::to_string(run.points);
    const std::string missing = std::to_string(run.missing);
    const bool kept = run.AwaitsAnswer();
    if (json) {
        return "{\"run\":" + id + ",\"started\":\"" + run.started + "\",\"interval\":" +
               ShortestNumber(run.settings.interval) + ",\"points\":" + points + ",\"end\":\"" + RunEndName(run.end) +
               "\",\"kept\":" + (kept ? "true" : "false") + ",\"simulated\":" +
               (run.settings.simulated ? "true" : "false") + ",\"missing\":" + missing + ",\"damaged\":" +
               (run.damaged > 0 ? "true" : "false") + ",\"delivery\":\"" + DeliveryWord(run) + "\",\"delivered\":" +
               std::to_string(std::max<std::int64_t>(run.deliveredPoints, 0)) + "}";
    }
    // A run on the simulated bench says so, so that nobody takes its points for a measurement; a run the
    // journal holds only in part says how much is missing, so that nobody takes it for whole.
    return id + "  " + run.started + "  interval " + ShortestNumber(run.settings.interval) + " s  " + points +
           " points" + (run.missing > 0 ? " (" + missing + " missing)" : "") + "  " + RunEndName(run.end) +
           (run.damaged > 0 ? "  damaged" : "") + (run.settings.simulated ? "  simulated" : "") +
           (kept ? "  kept until restored or declined" : "") +
           (delivering || run.deliveredPoints >= 0 ? DeliveryText(run) : "");
}

int RunRuns(const RunsOptions& options) {
    std::string error;
    bool missing = false;
    const std::unique_ptr<RunJournal> journal = OpenJournalToRead(&missing);
    if (missing) return kExitDone;  // no journal yet: no runs
    if (!journal) return kExitFile;
    const std::vector<RunInfo> runs = journal->ListRuns(&error);
    if (!error.empty()) return Fail(kExitFile, QString::fromStdString(journal->Path().string() + ": " + error));
    std::int64_t damaged = 0;
    // Where runs go to a database, each says how much of it is there; elsewhere the words would be noise.
    const bool delivering = !delivery::DeliverySettingFromProfile().conninfo.empty();
    for (const RunInfo& run : runs) {
        std::printf("%s\n", RunLine(run, options.json, delivering).c_str());
        damaged += run.damaged;
    }
    if (std::fflush(stdout) != 0) return Fail(kExitFile, ZorCli::tr("writing the standard output failed"));
    if (damaged > 0) {
        return Fail(kExitFile, ZorCli::tr("%1: the run journal is damaged: %2 points its runs wrote are gone")
                                   .arg(QString::fromStdString(journal->Path().string()))
                                   .arg(damaged));
    }
    return kExitDone;
}

}  // namespace

Command AddRunsCommand(CLI::App& parent) {
    auto options = std::make_shared<RunsOptions>();
    CLI::App* app = parent.add_subcommand(
        "runs", Utf8(ZorCli::tr("List the runs the run journal keeps: start, interval, points, how each ended.")));
    app->add_flag("--json", options->json, Utf8(ZorCli::tr("Write JSON Lines: one JSON object per run, one per line.")));
    return {app, [options] { return RunRuns(*options); }};
}

}  // namespace zor::cli
