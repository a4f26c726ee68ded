// zor-cli sync: delivers every run of the run journal that the central database does not hold whole, and
// says what it did, one line per run. The journal is the outbox; the database acknowledges each run before
// the journal marks it, so a sync cut anywhere is completed by the next one, and nothing is stored twice.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <memory>

#include "CliSupport.h"
#include "ConnectionText.h"
#include "DeliveryProfile.h"
#include "RunDelivery.h"
#include "RunJournal.h"

namespace zor::cli {
namespace {

// Filled by CLI11 during the parse, then read by RunSync and ChosenDatabase.
struct SyncOptions {
    std::string database;
    bool remember = false;
};

QString Text(const std::string& text) { return QString::fromStdString(text); }

// copied counts the points sent this time, points those the database now holds. A run continued by
// 200 points after 1000 reads "200 points delivered" and "holds 1200 points".
QString RunDeliveredLine(const delivery::RunDelivered& done) {
    const QString state = done.whole ? ZorCli::tr("the database holds the run whole (%1 points, %2)")
                                           .arg(done.points)
                                           .arg(QString::fromLatin1(RunEndName(done.ending)))
                                     : ZorCli::tr("the database holds %1 points; the run goes on").arg(done.points);
    return ZorCli::tr("run %1: %2 points delivered; %3").arg(done.run).arg(done.copied).arg(state);
}

// The connection string to use: the one given, or the profile's. Empty after the error line.
std::string ChosenDatabase(const SyncOptions& options, int* code) {
    *code = kExitUsage;
    // code already holds kExitUsage; RunSync reads it only when the returned string is empty, so a
    // usable string can leave it as it is.
    if (!options.database.empty()) {
        // Checked before anything is stored or opened, so a mistyped string ends as a usage error
        // and never reaches the profile.
        const delivery::ConnectionText text = delivery::ReadConnectionText(options.database);
        if (!text.understood) {
            Fail(kExitUsage, ZorCli::tr("--database: the connection string is not understood (%1)").arg(Text(text.problem)));
            return {};
        }
        if (options.remember) {
            std::string refusal;
            // A refusal stops the sync too: the user asked for the string to be kept, and going on
            // would hide that it was not.
            if (!delivery::StoreDeliveryDatabase(options.database, &refusal)) {
                Fail(kExitUsage, ZorCli::tr("--remember: not kept in the profile: %1").arg(Text(refusal)));
                return {};
            }
        } else if (text.hasPassword) {
            Warn(ZorCli::tr("a password on the command line can be seen by other users of this machine; "
                            "~/.pgpass (mode 0600) or PGPASSWORD keep it better"));
        }
        return options.database;
    }
    const delivery::DeliverySetting setting = delivery::DeliverySettingFromProfile();
    // Tested before the empty string below, so that a setting that is present but refused gets its
    // own reason instead of "no database".
    if (!setting.refusal.empty()) {
        Fail(kExitUsage, ZorCli::tr("the profile's database (Delivery/Database) is not used: %1").arg(Text(setting.refusal)));
        return {};
    }
    if (setting.conninfo.empty()) {
        Fail(kExitUsage, ZorCli::tr("no database: give --database CONNINFO, or set Delivery/Database in the profile"));
    }
    // After the error above this is the empty string, which tells RunSync to stop.
    return setting.conninfo;
}

int RunSync(const SyncOptions& options) {
    int code = kExitDone;
    const std::string conninfo = ChosenDatabase(options, &code);
    if (conninfo.empty()) return code;
    // Messages name the database by this form, since the raw string may carry a password.
    const QString shown = Text(delivery::ReadConnectionText(conninfo).shown);
    const std::filesystem::path path = RunJournal::DefaultPath();
    std::string error;
    bool missing = false;
    const std::unique_ptr<RunJournal> journal = RunJournal::OpenToDeliver(path, &error, &missing);
    // Must come before the null test: a journal that does not exist yet is a success with nothing
    // to do, not a file error.
    if (missing) {
        std::printf("%s\n", Utf8(ZorCli::tr("nothing to deliver: there is no run journal yet")).c_str());
        return kExitDone;
    }
    if (!journal) return Fail(kExitFile, Text(path.string() + ": " + error));
    delivery::DeliveryTarget target;
    // The label comes from the profile even when --database gave the connection string.
    if (!delivery::MakeDeliveryTarget(conninfo, delivery::DeliverySettingFromProfile().label, path, &target, &error)) {
        return Fail(kExitFile, Text(error));
    }
    delivery::RunDelivery delivery(std::move(target));
    std::int64_t runs = 0;
    std::int64_t points = 0;
    // DeliverAll calls this for the runs it reports. The totals are captured by reference, so they
    // still hold what was delivered before a failure.
    const delivery::DeliveryFailure failure = delivery.DeliverAll(*journal, [&](const delivery::RunDelivered& done) {
        ++runs;
        points += done.copied;
        std::printf("%s\n", Utf8(RunDeliveredLine(done)).c_str());
        // Output to a pipe or file is buffered in blocks; without this flush a long sync would
        // show no progress there.
        std::fflush(stdout);
    });
    if (failure) {
        // Asked of the journal again after the failure, so runs already marked as delivered in
        // this sync are not counted as waiting.
        const std::size_t waiting = journal->UndeliveredRuns(&error).size();
        // Scripts can tell the two sides apart: a journal failure gives kExitFile, any other kind
        // kExitDatabase.
        const int exit = failure.kind == delivery::FailureKind::Journal ? kExitFile : kExitDatabase;
        return Fail(exit, ZorCli::tr("delivery to %1 failed: %2; %3 runs wait for delivery, kept in the run journal")
                              .arg(shown, Text(failure.Sentence()))
                              .arg(waiting));
    }
    // shown is put in last, so a percent sign in it cannot be taken for the place of a later
    // argument. With 3 runs and 1200 points the line reads "delivered 3 runs, 1200 points, to" and
    // the database.
    const QString summary = runs == 0 ? ZorCli::tr("every run is in the database already (%1)").arg(shown)
                                      : ZorCli::tr("delivered %1 runs, %2 points, to %3").arg(runs).arg(points).arg(shown);
    std::printf("%s\n", Utf8(summary).c_str());
    // A failure here concerns the report alone; the runs stay delivered.
    if (std::fflush(stdout) != 0) return Fail(kExitFile, ZorCli::tr("writing the standard output failed"));
    return kExitDone;
}

}  // namespace

// The options live in a shared_ptr held by the returned lambda, since the parse and the run both
// come after this function returns.
Command AddSyncCommand(CLI::App& parent) {
    auto options = std::make_shared<SyncOptions>();
    CLI::App* app = parent.add_subcommand(
        "sync", Utf8(ZorCli::tr("Deliver every run the central PostgreSQL database does not hold whole yet.")));
    app->add_option("--database", options->database,
                    Utf8(ZorCli::tr("libpq connection string (host=... dbname=... user=...; no password: libpq reads "
                                    "~/.pgpass or PGPASSWORD). Default: Delivery/Database in the profile.")))
        ->type_name("CONNINFO");
    // Has an effect only together with --database; ChosenDatabase does not look at it when the
    // string comes from the profile.
    app->add_flag("--remember", options->remember,
                  Utf8(ZorCli::tr("Keep --database in the profile, for background delivery by Zor and measure.")));
    return {app, [options] { return RunSync(*options); }};
}

}  // namespace zor::cli
