// zor-cli measure: detection, the operator's settings, then the form's acquisition cycle at its 100 ms
// pace until the duration, the point count, a stop signal or a closed standard output ends it; the points
// go to files and standard output.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>
#include <thread>

#include "CliSupport.h"
#include "DeliveryProfile.h"
#include "DeliveryWorker.h"
#include "DeviceLoss.h"
#include "JournalProfile.h"
#include "JournalWriter.h"
#include "MeasuringSession.h"
#include "MeasureOutputs.h"
#include "MeasurePlan.h"
#include "MonitorTexts.h"
#include "OutputControls.h"
#include "RunControl.h"

namespace zor::cli {
namespace {

struct MeasureCommandOptions {
    MeasureOptions measure;
    SimulateOption simulate;
    bool noJournal = false;
};

// The journal's troubles, one line each per run; the measurement goes on and its exit code stays.
class JournalWarnings {
public:
    explicit JournalWarnings(std::string path) : m_path(QString::fromStdString(path)) {}
    void Watch(const JournalWriter* writer) { m_writer = writer; }
    void Report(JournalNotice notice) {
        if (notice == JournalNotice::SetAside && m_writer != nullptr) {
            Warn(ZorCli::tr("the run journal %1 was damaged: it is kept as %2, and a new one was started")
                     .arg(m_path, QString::fromStdString(m_writer->SetAsidePath().string())));
        } else if (notice == JournalNotice::Unwritable && !m_unwritable) {
            m_unwritable = true;
            Warn(ZorCli::tr("the run journal %1 cannot be written now; the measurement goes on, and its points go to "
                            "the journal once it can be written again")
                     .arg(m_path));
        } else if (notice == JournalNotice::KeptForDelivery) {
            Warn(ZorCli::tr("the run journal %1 is over its limits (Journal/MaxRuns, Journal/MaxMegabytes): runs the "
                            "database does not hold whole yet are kept until they are delivered (zor-cli sync)")
                     .arg(m_path));
        } else if (notice == JournalNotice::Behind && !m_behind) {
            m_behind = true;
            Warn(ZorCli::tr("the disk cannot keep up with the run journal %1: points are missing from it "
                            "(the files written keep them)")
                     .arg(m_path));
        }
    }

    void WatchDelivery(delivery::DeliveryWorker* worker) { m_delivery = worker; }
    delivery::DeliveryNotice TakeDeliveryNotice() { return m_delivery ? m_delivery->TakeNotice() : delivery::DeliveryNotice{}; }
    // Delivery's troubles and its recovery, each once as it happens.
    static void ReportDelivery(const delivery::DeliveryNotice& notice) {
        if (notice.kind == delivery::DeliveryNotice::Kind::Behind) {
            Warn(ZorCli::tr("delivery to the database is behind: %1; trying again in %2 s (the run journal keeps "
                            "every point meanwhile)")
                     .arg(QString::fromStdString(notice.why))
                     .arg(notice.retrySeconds));
        } else if (notice.kind == delivery::DeliveryNotice::Kind::CaughtUp) {
            Warn(ZorCli::tr("delivery to the database caught up"));
        }
    }

private:
    QString m_path;
    const JournalWriter* m_writer = nullptr;
    delivery::DeliveryWorker* m_delivery = nullptr;
    bool m_unwritable = false;
    bool m_behind = false;
};

// Every setting names a channel that detection found; false after the error line.
bool SettingsFindTheirDevices(const MeasurePlan& plan, const MonitorState& state) {
    const int ch = MeasuringSession::ChannelWithoutDevice(plan, state);
    if (ch < 0) return true;
    Fail(kExitDevice, ZorCli::tr("output %1: no device found there").arg(OutputNumber(ch)));
    return false;
}

enum class RunEnd { Limit, Stopped, RecordFull, StreamFailed, DeviceLost };

// How long the end waits for a device that is still in an exchange a tick gave up on, once the others are
// released: a device that hangs may hold its exchange for ten seconds.
constexpr auto kReleaseGrace = std::chrono::milliseconds(500);

struct RunOutcome {
    RunEnd end = RunEnd::Stopped;
    LostDevice lost;
};

// The points stored after the device stopped answering hold its failed readings (0.0) in their averages;
// they stay, as in the journal and the stream, and the line says how many they are.
int FailLostDevice(const LostDevice& lost, int stored) {
    const int tainted = stored - lost.firstFailedPoint;
    const QString what = tainted > 0 ? ZorCli::tr("output %1: the device stopped answering; the run ended there "
                                                  "(points stored: %2, the last %3 with its failed readings)")
                                           .arg(OutputNumber(lost.channel))
                                           .arg(stored)
                                           .arg(tainted)
                                     : ZorCli::tr("output %1: the device stopped answering; the run ended there "
                                                  "(points stored: %2)")
                                           .arg(OutputNumber(lost.channel))
                                           .arg(stored);
    return Fail(kExitDevice, what);
}

// A reader that closed the pipe (`| head -2`) has what it wanted: the run ends as Ctrl+C ends it. So does
// one whose terminal hung up while a stop signal was on its way.
RunEnd StreamEnd(StreamWrite written) {
    return written == StreamWrite::ReaderGone || StopRequested() ? RunEnd::Stopped : RunEnd::StreamFailed;
}

RunEnd EndOf(SessionEnd end) {
    switch (end) {
    case SessionEnd::Limit:
        return RunEnd::Limit;
    case SessionEnd::RecordFull:
        return RunEnd::RecordFull;
    case SessionEnd::DeviceLost:
        return RunEnd::DeviceLost;
    case SessionEnd::Stopped:
    case SessionEnd::TickDoneEnded:
        break;
    }
    return RunEnd::Stopped;
}

// The measuring session runs the cycle; each tick's points go to the stream and the progress line here.
RunOutcome RunCycle(const MeasurePlan& plan, DeviceSession& session, JournalWarnings& journal,
                    MeasuringSession& measuring) {
    PointStream stream(plan.jsonStream, plan.csv);
    const bool streaming = std::any_of(plan.outputs.begin(), plan.outputs.end(),
                                       [](const PlannedOutput& output) { return output.kind == OutputKind::Stream; });
    // A reader of the stream gets its header before the first point is due.
    if (streaming) {
        const StreamWrite written = stream.WriteNewPoints(session.doc, session.state.m_bPresent);
        if (written != StreamWrite::Written) return {StreamEnd(written), {}};
    }
    ProgressLine progress;
    CatchStopSignals();
    RunEnd streamEnd = RunEnd::Stopped;
    const auto tickDone = [&](const TickResult& tick, int points, std::chrono::steady_clock::duration elapsed) {
        const delivery::DeliveryNotice delivered = journal.TakeDeliveryNotice();
        if (tick.fellBehind || tick.journalNotice != JournalNotice::None ||
            delivered.kind != delivery::DeliveryNotice::Kind::None) {
            progress.Clear();
        }
        if (tick.fellBehind) Warn(FallingBehindText());
        journal.Report(tick.journalNotice);
        JournalWarnings::ReportDelivery(delivered);
        if (streaming) {
            const StreamWrite written = stream.WriteNewPoints(session.doc, session.state.m_bPresent);
            if (written != StreamWrite::Written) {
                streamEnd = StreamEnd(written);
                return false;
            }
        }
        progress.Update(tick, session.state, points, elapsed);
        return true;
    };
    const SessionOutcome outcome = measuring.Run(plan, StopRequested, tickDone);
    progress.Finish();
    return {outcome.end == SessionEnd::TickDoneEnded ? streamEnd : EndOf(outcome.end), outcome.lost};
}

// How long the end of a run waits for its last delivery: a server that answers takes well under a second; one
// that is away leaves the run in the journal for the next delivery (zor-cli sync, the next run, Zor).
constexpr std::chrono::seconds kLastDeliveryWait{15};

// With a database in the profile, the journal's runs are delivered while the run goes on. Null without one.
std::unique_ptr<delivery::DeliveryWorker> StartDelivery(const std::filesystem::path& journalPath) {
    const delivery::DeliverySetting setting = delivery::DeliverySettingFromProfile();
    if (!setting.refusal.empty()) {
        Warn(ZorCli::tr("the profile's database (Delivery/Database) is not used: %1").arg(QString::fromStdString(setting.refusal)));
    }
    if (setting.conninfo.empty()) return nullptr;
    delivery::DeliveryTarget target;
    std::string error;
    if (!delivery::MakeDeliveryTarget(setting.conninfo, setting.label, journalPath, &target, &error)) {
        Warn(ZorCli::tr("delivery to the database is off: the bench's id cannot be kept: %1").arg(QString::fromStdString(error)));
        return nullptr;
    }
    return std::make_unique<delivery::DeliveryWorker>(journalPath, std::move(target));
}

// The run's end goes to the database too, unless it is away: then the run waits in the journal.
void FinishDelivery(delivery::DeliveryWorker& worker) {
    const bool delivered = worker.DeliverNow(kLastDeliveryWait);
    for (delivery::DeliveryNotice notice; (notice = worker.TakeNotice()).kind != delivery::DeliveryNotice::Kind::None;) {
        if (delivered && notice.kind == delivery::DeliveryNotice::Kind::Behind) continue;  // past: it caught up
        JournalWarnings::ReportDelivery(notice);
    }
    if (!delivered) {
        Warn(ZorCli::tr("the run is not yet in the database: it waits in the run journal for the next delivery "
                        "(zor-cli sync, or the next run)"));
    }
}

int RunMeasure(const MeasureCommandOptions& options) {
    MeasurePlan plan;
    int code = kExitDone;
    if (!MakeMeasurePlan(options.measure, &plan, &code)) return code;
    if (!ApplySimulateOption(options.simulate, &code)) return code;

    DeviceSession session;
    if (!session.Detect()) return Fail(kExitDevice, NothingFoundText());
    if (!SettingsFindTheirDevices(plan, session.state)) return kExitDevice;
    // Every exchange of the run and after it goes through the session's lanes, so that a device that hangs
    // holds neither Ctrl+C, nor the other devices' readings, nor the files: they are written first, then
    // each device's LED and release wait their turn on its own lane.
    MeasuringSession measuring(session.devices, session.state, session.doc);
    measuring.ApplySettings(plan);
    const std::filesystem::path journalPath = RunJournal::DefaultPath();
    JournalWarnings warnings(journalPath.string());
    if (!options.noJournal) {
        // The profile's limits, as the program has them: both prune the same journal.
        measuring.JournalTo(journalPath, JournalLimitsFromProfile());
        warnings.Watch(measuring.Journal());
    }
    const std::unique_ptr<delivery::DeliveryWorker> delivery = options.noJournal ? nullptr : StartDelivery(journalPath);
    warnings.WatchDelivery(delivery.get());
    const RunOutcome run = RunCycle(plan, session, warnings, measuring);
    const RunEnd end = run.end;

    int present[kChannelCount];
    std::copy(std::begin(session.state.m_bPresent), std::end(session.state.m_bPresent), present);
    if (end == RunEnd::RecordFull) {
        Fail(kExitDone, ZorCli::tr("the record is full (1,000,000 points): the run ended there"));
    }
    // The files first: releasing a device that stopped answering and the journal's last commit on a slow
    // disk may take a while, and a kill that follows the stop signal after a grace period must not find
    // the files unwritten.
    const bool written = WriteRunFiles(plan.outputs, session.doc, present, plan.csv);
    const bool deviceInExchange = measuring.DeviceInExchange();
    measuring.PostEnd(true);
    // Everything committed before the process ends, so the journal holds the run complete.
    measuring.FinishJournal([&warnings](JournalNotice notice) { warnings.Report(notice); });
    // The run's last points go to the database before a hung device can end the program early.
    if (delivery) FinishDelivery(*delivery);
    code = written ? kExitDone : kExitFile;
    if (end == RunEnd::StreamFailed) code = Fail(kExitFile, ZorCli::tr("writing the standard output failed"));
    if (end == RunEnd::DeviceLost) code = FailLostDevice(run.lost, session.doc.m_nCount);
    // A device that still holds an exchange the run gave up on may hold it for its whole bound: everything
    // is written and said, so the program ends without it and the system releases it with the process.
    if (deviceInExchange && !measuring.Lanes().DrainUntil(std::chrono::steady_clock::now() + kReleaseGrace)) {
        std::fflush(nullptr);
        std::_Exit(code);
    }
    measuring.Lanes().Finish(nullptr);
    session.ReleasedElsewhere();
    return code;
}

}  // namespace

Command AddMeasureCommand(CLI::App& parent) {
    auto options = std::make_shared<MeasureCommandOptions>();
    MeasureOptions& measure = options->measure;
    CLI::App* app = parent.add_subcommand(
        "measure", Utf8(ZorCli::tr("Detect, apply the settings given, measure and write the points.")));
    app->add_option("--interval", measure.interval,
                    Utf8(ZorCli::tr("Display interval in seconds: one point per interval (0.1 to 999, default 1.0).")))
        ->type_name("S");
    app->add_option("--voltage", measure.voltages, Utf8(ZorCli::tr("Control voltage of module output CH (1 to 4), 0.5 to 1.0 V.")))
        ->type_name("CH=V")
        ->expected(1)
        ->take_all();
    app->add_option("--range", measure.ranges, Utf8(ZorCli::tr("Gain range of board output CH (5 to 8): x1, x10, x100, x1000 or x10000.")))
        ->type_name("CH=RANGE")
        ->expected(1)
        ->take_all();
    app->add_option("--led", measure.leds, Utf8(ZorCli::tr("Switch the LED of output CH (1 to 8) on or off.")))
        ->type_name("CH=on|off")
        ->expected(1)
        ->take_all();
    app->add_option("--duration", measure.duration, Utf8(ZorCli::tr("End the run after this time: 500ms, 1.5s, 90s, 10m, 2h, 1m30s.")))
        ->type_name("TIME");
    app->add_option("--points", measure.points, Utf8(ZorCli::tr("End the run after this many points (1 to 1000000).")))
        ->type_name("N")
        // The range is said in the description; CLI11 would add its own notation to the N.
        ->check(CLI::Range(1, CTestZorDoc::kMaxPoints).description(""));
    app->add_option("-o,--output", measure.outputs,
                    Utf8(ZorCli::tr("Where the points go: a .csv file (the form's export), a .kelzord record file, "
                                    "or - to stream one line per point to standard output. May be given more than once.")))
        ->type_name("FILE")
        ->expected(1)
        ->take_all();
    AddFormatOption(*app, measure.format);
    AddCsvLayoutOptions(*app, measure.csv);
    app->add_flag("--json", measure.json,
                  Utf8(ZorCli::tr("Stream JSON Lines: one JSON object per point, one per line, instead of a CSV line.")));
    app->add_flag("--no-journal", options->noJournal,
                  Utf8(ZorCli::tr("Keep this run out of the run journal (zor-cli runs, zor-cli recover).")));
    AddSimulateOption(*app, options->simulate);
    return {app, [options] { return RunMeasure(*options); }};
}

}  // namespace zor::cli
