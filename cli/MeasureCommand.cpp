// zor-cli measure: detection, the operator's settings, then the form's acquisition cycle at its 100 ms
// pace until the duration, the point count, a stop signal or a closed standard output ends it; the points
// go to files and standard output.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>

#include "CliSupport.h"
#include "DeliveryProfile.h"
#include "DeliveryWorker.h"
#include "DeviceLoss.h"
#include "DeviceThread.h"
#include "JournalProfile.h"
#include "JournalWriter.h"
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
    for (int ch = 0; ch < kChannelCount; ++ch) {
        const bool named = plan.hasVoltage[ch] || plan.rangeSelection[ch] >= 0 || plan.led[ch] >= 0;
        if (named && !state.m_bPresent[ch]) {
            Fail(kExitDevice, ZorCli::tr("output %1: no device found there").arg(OutputNumber(ch)));
            return false;
        }
    }
    return true;
}

// In the form's order of controls: LED boxes, Set buttons, range lists.
void ApplySettings(const MeasurePlan& plan, DeviceSession& session) {
    MeasuringDevices& devices = session.devices;
    for (int ch = 0; ch < kChannelCount; ++ch) {
        if (plan.led[ch] >= 0) ApplyLed(ch, plan.led[ch] == 1, devices.modules, devices.boards);
    }
    for (int ch = 0; ch < kModuleChannels; ++ch) {
        if (plan.hasVoltage[ch]) ApplyControlVoltage(ch, plan.voltageText[ch], session.doc, devices.modules);
    }
    for (int ch = kModuleChannels; ch < kChannelCount; ++ch) {
        if (plan.rangeSelection[ch] >= 0) {
            ApplyRangeSelection(ch - kModuleChannels, plan.rangeSelection[ch], devices.boards);
        }
    }
}

bool LimitReached(const MeasurePlan& plan, long long ticks, int points) {
    return (plan.tickLimit > 0 && ticks >= plan.tickLimit) || (plan.pointLimit > 0 && points >= plan.pointLimit);
}

enum class RunEnd { Limit, Stopped, RecordFull, StreamFailed, DeviceLost };

// How often Ctrl+C is looked at while a reading is awaited.
constexpr auto kStopCheckPeriod = std::chrono::milliseconds(50);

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

// The tick's readings come from the device thread; Ctrl+C is looked at while they are awaited, so a device
// that holds its exchange for its whole bound does not hold the end of the run. False: asked to stop, with
// the reading still in flight (its outcome is dropped, as the form drops a reading in flight at Stop).
bool AwaitTickReadings(DeviceThread& deviceThread, AcquisitionCycle& cycle, const Presence& presence,
                       TickReadings* readings) {
    struct Read {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        TickReadings readings;
    };
    auto read = std::make_shared<Read>();
    deviceThread.Post(-1, [read, &cycle, presence] {
        TickReadings taken = cycle.ReadTick(presence);
        const std::lock_guard lock(read->mutex);
        read->readings = taken;
        read->finished = true;
        read->done.notify_one();
    });
    std::unique_lock lock(read->mutex);
    while (!read->done.wait_for(lock, kStopCheckPeriod, [&read] { return read->finished; })) {
        if (StopRequested()) return false;
    }
    *readings = read->readings;
    return true;
}

RunOutcome RunCycle(const MeasurePlan& plan, DeviceSession& session, JournalWarnings& journal,
                    DeviceThread& deviceThread) {
    PointStream stream(plan.jsonStream, plan.csv);
    const bool streaming = std::any_of(plan.outputs.begin(), plan.outputs.end(),
                                       [](const PlannedOutput& output) { return output.kind == OutputKind::Stream; });
    // A reader of the stream gets its header before the first point is due.
    if (streaming) {
        const StreamWrite written = stream.WriteNewPoints(session.doc, session.state.m_bPresent);
        if (written != StreamWrite::Written) return {StreamEnd(written), {}};
    }
    ProgressLine progress;
    DeviceLossWatch loss;
    const std::string unit = MicroampUnitText().toStdString();
    CatchStopSignals();
    AcquisitionCycle& cycle = session.devices.cycle;
    cycle.SetPointLimit(plan.pointLimit);
    cycle.Start(plan.intervalText);
    const Presence presence = PresenceOf(session.state);
    // The cycle keeps the run's schedule, as for the form: each tick says how long to wait for the next.
    const auto started = std::chrono::steady_clock::now();
    std::chrono::milliseconds wait{kTickMilliseconds};
    RunOutcome outcome;
    RunEnd& end = outcome.end;
    for (long long ticks = 1;; ++ticks) {
        std::this_thread::sleep_for(wait);
        if (StopRequested()) break;
        const int pointOfThisTick = session.doc.m_nCount;
        TickReadings readings;
        if (cycle.TickReads() && !AwaitTickReadings(deviceThread, cycle, presence, &readings)) break;
        const TickResult& tick = cycle.FinishTick(readings, unit);
        wait = tick.wait;
        const delivery::DeliveryNotice delivered = journal.TakeDeliveryNotice();
        if (tick.fellBehind || tick.journalNotice != JournalNotice::None ||
            delivered.kind != delivery::DeliveryNotice::Kind::None) {
            progress.Clear();
        }
        if (tick.fellBehind) Warn(FallingBehindText());
        journal.Report(tick.journalNotice);
        JournalWarnings::ReportDelivery(delivered);
        const int points = session.doc.m_nCount;
        if (streaming) {
            const StreamWrite written = stream.WriteNewPoints(session.doc, session.state.m_bPresent);
            if (written != StreamWrite::Written) {
                end = StreamEnd(written);
                break;
            }
        }
        progress.Update(tick, session.state, points, std::chrono::steady_clock::now() - started);
        outcome.lost = loss.Check(session.devices.reader, session.state, pointOfThisTick);
        if (outcome.lost.channel >= 0) {
            end = RunEnd::DeviceLost;
            break;
        }
        if (tick.recordFull) {
            end = RunEnd::RecordFull;
            break;
        }
        if (LimitReached(plan, ticks, points)) {
            end = RunEnd::Limit;
            break;
        }
    }
    // The board LEDs go off with the release, after any reading still in flight.
    cycle.EndRun();
    progress.Finish();
    return outcome;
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
    ApplySettings(plan, session);
    // The run goes to the journal as the form's runs do, so that a run cut short by a kill or a power cut
    // can still be recovered; the cycle's Stop ends the journal's run however the loop ends.
    const std::filesystem::path journalPath = RunJournal::DefaultPath();
    JournalWarnings warnings(journalPath.string());
    std::unique_ptr<JournalWriter> journal;
    if (!options.noJournal) {
        // The profile's limits, as the program has them: both prune the same journal.
        journal = std::make_unique<JournalWriter>(journalPath, JournalLimitsFromProfile());
        warnings.Watch(journal.get());
        session.devices.cycle.SetRunLog(journal.get());
    }
    const std::unique_ptr<delivery::DeliveryWorker> delivery = options.noJournal ? nullptr : StartDelivery(journalPath);
    warnings.WatchDelivery(delivery.get());
    // The record file says what the modules measured with: their control voltages as Start reads them.
    session.devices.cycle.SetRecordReadVoltages(true);
    // Every exchange of the run and after it goes through this thread, so that a device that hangs holds
    // neither Ctrl+C nor the files: they are written first, then the LEDs and the release wait their turn.
    DeviceThread deviceThread;
    const RunOutcome run = RunCycle(plan, session, warnings, deviceThread);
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
    // The board LEDs go off and the devices are released after any reading still in flight.
    deviceThread.Finish([&session] {
        session.devices.cycle.SwitchLedsOff();
        session.Release();
    });
    if (journal) {
        // Everything committed before the process ends, so the journal holds the run complete.
        journal->Flush();
        for (JournalNotice notice; (notice = journal->TakeNotice()) != JournalNotice::None;) warnings.Report(notice);
        session.devices.cycle.SetRunLog(nullptr);
        journal.reset();
    }
    if (delivery) FinishDelivery(*delivery);
    if (end == RunEnd::StreamFailed) return Fail(kExitFile, ZorCli::tr("writing the standard output failed"));
    if (end == RunEnd::DeviceLost) return FailLostDevice(run.lost, session.doc.m_nCount);
    return written ? kExitDone : kExitFile;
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
    app->add_option("--points", measure.points, Utf8(ZorCli::tr("End the run after this many points.")))
        ->type_name("N")
        ->check(CLI::Range(1, CTestZorDoc::kMaxPoints));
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
