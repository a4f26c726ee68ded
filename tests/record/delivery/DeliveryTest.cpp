// Delivery of the run journal to a real PostgreSQL server started for each test: a run delivered equals
// the journal's bit for bit, a run going on arrives in parts and each point once, a delivery cut by a killed
// server or a killed zor-cli is completed by the next without duplicates, two benches delivering at once,
// the refusals (connection string, password, rights, no server) with their sentences and exit codes, and
// measure delivering in the background while the server is there and while it is away.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QSettings>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "DeliveryProfile.h"
#include "DeliveryWorker.h"
#include "JournalWriter.h"
#include "PgTestServer.h"
#include "Profile.h"
#include "RunDelivery.h"
#include "RunJournal.h"
#include "ZorCliProcess.h"

namespace zor::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A value per channel and index that covers what a double can hold; the journal keeps a NaN as NaN.
double Value(int index, int ch) {
    switch ((index + ch) % 7) {
    case 0: return 0.0;
    case 1: return 1.0 / 3.0 + index;
    case 2: return 4.9e-324;  // the smallest subnormal
    case 3: return std::numeric_limits<double>::infinity();
    case 4: return std::numeric_limits<double>::quiet_NaN();
    case 5: return -1234.56789e-7 * (index + 1);
    default: return 50.0;
    }
}

bool SameBits(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return std::memcmp(&a, &b, sizeof a) == 0;
}

double ServerDouble(const std::string& text) {
    if (text == "NaN") return std::numeric_limits<double>::quiet_NaN();
    if (text == "Infinity") return std::numeric_limits<double>::infinity();
    if (text == "-Infinity") return -std::numeric_limits<double>::infinity();
    return std::strtod(text.c_str(), nullptr);
}

RunSettings Settings(double interval) {
    RunSettings run;
    run.interval = interval;
    run.upper = 40.0;
    run.lower = -2.5;
    for (int ch = 0; ch < kJournalChannels; ++ch) {
        run.controlVolt[ch] = 0.5 + 0.05 * ch;
        run.recordVolt[ch] = 0.5 + 0.01 * ch;
    }
    run.present[0] = run.present[4] = true;
    run.serial[0] = "M0001";
    run.serial[4] = "KB-1'; DROP TABLE runs; --\xff";  // data, bound like any value; a byte that is no UTF-8
    run.simulated = true;
    return run;
}

void AddPoints(JournalWriter& writer, int from, int to, double interval) {
    for (int index = from; index < to; ++index) {
        double values[kJournalChannels];
        for (int ch = 0; ch < kJournalChannels; ++ch) values[ch] = Value(index, ch);
        writer.AddPoint(index, index * interval, values);
        if ((index + 1) % 4096 == 0) writer.Flush();  // a test never overruns the queue
    }
}

// One bench: its own state folder (journal, bench id) and profile, as zor-cli's environment says.
struct Bench {
    fs::path folder;
    fs::path Journal() const { return folder / "state" / "Zor" / "journal.sqlite3"; }
    std::vector<std::string> Environment(const PgTestServer& server) const {
        return {"XDG_STATE_HOME=" + (folder / "state").string(), "XDG_CONFIG_HOME=" + (folder / "config").string(),
                "PGPASSFILE=" + server.Passfile(), "LANG=C.UTF-8", "LC_ALL", "LANGUAGE", "PGPASSWORD"};
    }
    // Writes a finished run of points into the bench's journal.
    void WriteRun(int points, RunEnd end = RunEnd::Stopped) const {
        JournalWriter writer(Journal());
        writer.BeginRun(Settings(0.1));
        AddPoints(writer, 0, points, 0.1);
        writer.EndRun(end);
        writer.Flush();
    }
    void SetProfile(const char* key, const std::string& value) const {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, (folder / "config").c_str());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, (folder / "config").c_str());
        QSettings profile(kProfileOrganization, kProfileApplication);
        profile.setValue(QString::fromLatin1(key), QString::fromStdString(value));
        profile.sync();
    }
};

class Delivery : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(server->Problem(), "") << server->Log();
        ASSERT_TRUE(server->CreateDatabase("zor"));
        ::setenv("PGPASSFILE", server->Passfile().c_str(), 1);
        ::unsetenv("PGPASSWORD");
    }
    Bench NewBench(const std::string& name) const {
        Bench bench{server->Folder() / name};
        fs::create_directories(bench.folder);
        return bench;
    }
    std::unique_ptr<delivery::RunDelivery> DeliveryFor(const Bench& bench, const std::string& conninfo) const {
        delivery::DeliveryTarget target;
        std::string error;
        EXPECT_TRUE(delivery::MakeDeliveryTarget(conninfo, "bench " + bench.folder.filename().string(), bench.Journal(),
                                                 &target, &error))
            << error;
        return std::make_unique<delivery::RunDelivery>(std::move(target));
    }
    std::int64_t ServerPoints(const std::string& database = "zor") const {
        return server->Number("SELECT count(*) FROM points", database);
    }
    // Points whose run and index the server holds more than once: none, whatever happened.
    std::int64_t Duplicates() const {
        return server->Number("SELECT count(*) FROM (SELECT run, idx FROM points GROUP BY run, idx HAVING count(*) > 1) d",
                              "zor");
    }
    // Waits until the server is in the middle of a COPY of points, past its first 20,000 rows.
    bool CopyUnderWay(ZorCliProcess& process) const {
        const auto until = Clock::now() + std::chrono::seconds(60);
        while (Clock::now() < until && process.Running()) {
            if (server->Number("SELECT count(*) FROM pg_stat_progress_copy WHERE tuples_processed > 20000", "zor") > 0) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    std::unique_ptr<PgTestServer> server = std::make_unique<PgTestServer>();
};

int Sync(const Bench& bench, const PgTestServer& server, const std::string& conninfo, std::string* out, std::string* err,
         const std::vector<std::string>& more = {}) {
    // A variable given here replaces the bench's of the same name.
    std::vector<std::string> environment = more;
    for (const std::string& entry : bench.Environment(server)) {
        const std::string name = entry.substr(0, entry.find('='));
        if (std::none_of(more.begin(), more.end(), [&](const std::string& m) { return m.substr(0, m.find('=')) == name; })) {
            environment.push_back(entry);
        }
    }
    return RunZorCli({"sync", "--database", conninfo}, environment, out, err);
}

TEST_F(Delivery, DeliveredRunEqualsTheJournalsRunBitForBit) {
    const Bench bench = NewBench("a");
    bench.WriteRun(1000);
    auto delivery = DeliveryFor(bench, server->Conninfo("zor"));
    std::string error;
    auto journal = RunJournal::OpenToDeliver(bench.Journal(), &error);
    ASSERT_TRUE(journal) << error;
    std::vector<delivery::RunDelivered> done;
    const delivery::DeliveryFailure failure =
        delivery->DeliverAll(*journal, [&](const delivery::RunDelivered& run) { done.push_back(run); });
    ASSERT_FALSE(failure) << failure.Sentence();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].copied, 1000);
    EXPECT_EQ(done[0].points, 1000);
    EXPECT_TRUE(done[0].whole);

    const RunInfo run = journal->ListRuns().at(0);
    EXPECT_TRUE(run.deliveredWhole);
    EXPECT_EQ(run.deliveredPoints, 1000);
    const auto points = server->Rows("SELECT idx, time_s, current_1, current_2, current_3, current_4, current_5,"
                                     " current_6, current_7, current_8 FROM points WHERE run = $1 ORDER BY idx",
                                     "zor", {run.uid});
    ASSERT_EQ(points.size(), 1000u);
    for (int index = 0; index < 1000; ++index) {
        const auto& row = points[static_cast<std::size_t>(index)];
        ASSERT_EQ(row[0], std::to_string(index));
        ASSERT_TRUE(SameBits(ServerDouble(row[1]), index * 0.1)) << row[1];
        for (int ch = 0; ch < kJournalChannels; ++ch) {
            ASSERT_TRUE(SameBits(ServerDouble(row[2 + ch]), Value(index, ch))) << "point " << index << " output " << ch + 1;
        }
    }
    const auto runs = server->Rows("SELECT runs.ending, runs.interval_s, runs.simulated, runs.started = $2::timestamptz,"
                                   " runs.ended = $3::timestamptz, benches.label, benches.host <> '' FROM runs"
                                   " JOIN benches ON benches.id = runs.bench WHERE runs.id = $1",
                                   "zor", {run.uid, run.started, run.ended});
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0], (std::vector<std::string>{"stop", "0.1", "t", "t", "t", "bench a", "t"}));
    const auto outputs = server->Rows("SELECT output, present, serial, control_volt FROM run_outputs WHERE run = $1"
                                      " AND present ORDER BY output", "zor", {run.uid});
    EXPECT_EQ(outputs, (std::vector<std::vector<std::string>>{{"1", "t", "M0001", "0.5"},
                                                              {"5", "t", "KB-1'; DROP TABLE runs; --\\xFF", "0.7"}}));
}

// A run going on is delivered as far as it goes, its end later; marks forgotten by the journal (a program
// killed between the server's commit and the journal's mark) deliver nothing twice; a run the database
// lost while it went on is delivered again from its start.
TEST_F(Delivery, RunGoingOnIsDeliveredInPartsAndEachPointOnce) {
    const Bench bench = NewBench("a");
    auto delivery = DeliveryFor(bench, server->Conninfo("zor"));
    JournalWriter writer(bench.Journal());
    writer.BeginRun(Settings(0.1));
    AddPoints(writer, 0, 300, 0.1);
    writer.Flush();
    std::string error;
    auto journal = RunJournal::OpenToDeliver(bench.Journal(), &error);
    ASSERT_TRUE(journal) << error;
    ASSERT_FALSE(delivery->DeliverAll(*journal));
    RunInfo run = journal->ListRuns().at(0);
    EXPECT_FALSE(run.deliveredWhole);
    EXPECT_EQ(run.deliveredPoints, 300);
    EXPECT_EQ(server->Number("SELECT count(*) FROM runs WHERE ending = 'open'", "zor"), 1);
    // A database that lost the run (rebuilt from an older backup) gets it again whole, its outputs too.
    ASSERT_TRUE(server->Admin("DELETE FROM runs", "zor"));

    AddPoints(writer, 300, 700, 0.1);
    writer.EndRun(RunEnd::Stopped);
    writer.Flush();
    ASSERT_FALSE(delivery->DeliverAll(*journal));
    run = journal->ListRuns().at(0);
    EXPECT_TRUE(run.deliveredWhole);
    EXPECT_EQ(run.deliveredPoints, 700);
    EXPECT_EQ(journal->UndeliveredRuns().size(), 0u);
    EXPECT_EQ(server->Number("SELECT count(*) FROM runs WHERE ending = 'stop'", "zor"), 1);

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(bench.Journal().c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "DELETE FROM delivery", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    std::vector<delivery::RunDelivered> done;
    ASSERT_FALSE(delivery->DeliverAll(*journal, [&](const delivery::RunDelivered& r) { done.push_back(r); }));
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].copied, 0);
    EXPECT_EQ(done[0].points, 700);
    EXPECT_TRUE(done[0].whole);
    EXPECT_EQ(ServerPoints(), 700);
    EXPECT_EQ(server->Number("SELECT count(*) FROM run_outputs", "zor"), kJournalChannels);
}

// The delivery thread beside the journal's writer, as in Zor: the database follows the run a few seconds
// behind, and the run's end arrives when asked for. Then the server goes away and comes back: delivery says
// it is behind and why, and that it caught up.
TEST_F(Delivery, WorkerFollowsTheRunAndSaysWhenItFallsBehindAndCatchesUp) {
    const Bench bench = NewBench("a");
    JournalWriter writer(bench.Journal());
    delivery::DeliveryTarget target;
    std::string error;
    ASSERT_TRUE(delivery::MakeDeliveryTarget(server->Conninfo("zor"), "", bench.Journal(), &target, &error)) << error;
    delivery::DeliveryWorker worker(bench.Journal(), std::move(target));
    writer.BeginRun(Settings(0.1));
    const auto arrives = [&](std::int64_t points) {
        const auto until = Clock::now() + std::chrono::seconds(15);
        while (Clock::now() < until && ServerPoints() < points) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return ServerPoints() >= points;
    };
    for (int part = 0; part < 3; ++part) {
        AddPoints(writer, part * 1000, (part + 1) * 1000, 0.1);
        EXPECT_TRUE(arrives((part + 1) * 1000)) << ServerPoints();
    }
    writer.EndRun(RunEnd::Stopped);
    writer.Flush();
    EXPECT_TRUE(worker.DeliverNow(std::chrono::seconds(30)));
    EXPECT_EQ(server->Number("SELECT count(*) FROM runs WHERE ending = 'stop'", "zor"), 1);
    EXPECT_EQ(worker.TakeNotice().kind, delivery::DeliveryNotice::Kind::None);

    ASSERT_TRUE(server->Stop());
    writer.BeginRun(Settings(0.1));
    AddPoints(writer, 0, 10, 0.1);
    writer.EndRun(RunEnd::Stopped);
    writer.Flush();
    // The connection it kept is gone first; then there is no server to connect to. Each is said once.
    EXPECT_FALSE(worker.DeliverNow(std::chrono::seconds(30)));
    const delivery::DeliveryNotice lost = worker.TakeNotice();
    EXPECT_EQ(lost.kind, delivery::DeliveryNotice::Kind::Behind);
    EXPECT_NE(lost.why.find("the connection to the database server was lost"), std::string::npos) << lost.why;
    EXPECT_GE(lost.retrySeconds, 4);
    EXPECT_FALSE(worker.DeliverNow(std::chrono::seconds(30)));
    const delivery::DeliveryNotice away = worker.TakeNotice();
    EXPECT_EQ(away.kind, delivery::DeliveryNotice::Kind::Behind);
    EXPECT_NE(away.why.find("the database server cannot be reached"), std::string::npos) << away.why;
    EXPECT_GT(away.retrySeconds, lost.retrySeconds);
    EXPECT_FALSE(worker.DeliverNow(std::chrono::seconds(30)));
    EXPECT_EQ(worker.TakeNotice().kind, delivery::DeliveryNotice::Kind::None);
    ASSERT_TRUE(server->Start()) << server->Log();
    EXPECT_TRUE(worker.DeliverNow(std::chrono::seconds(30)));
    EXPECT_EQ(worker.TakeNotice().kind, delivery::DeliveryNotice::Kind::CaughtUp);
    EXPECT_EQ(ServerPoints(), 3010);
}

TEST_F(Delivery, ServerKilledMidDeliveryAndRestartedStoresEveryPointOnce) {
    const Bench bench = NewBench("a");
    bench.WriteRun(400000);
    ZorCliProcess sync({"sync", "--database", server->Conninfo("zor")}, bench.Environment(*server));
    ASSERT_TRUE(CopyUnderWay(sync)) << sync.Stderr();
    server->Kill();
    EXPECT_EQ(sync.Wait(), 5);
    EXPECT_NE(sync.Stderr().find("1 runs wait for delivery"), std::string::npos) << sync.Stderr();
    ASSERT_TRUE(server->Start()) << server->Log();
    const std::int64_t before = ServerPoints();
    EXPECT_EQ(before, 0);  // the cut transaction left nothing
    std::string out;
    std::string err;
    ASSERT_EQ(Sync(bench, *server, server->Conninfo("zor"), &out, &err), 0) << err;
    EXPECT_NE(out.find("run 1: 400000 points delivered; the database holds the run whole (400000 points, stop)"),
              std::string::npos)
        << out;
    EXPECT_EQ(ServerPoints(), 400000);
    EXPECT_EQ(Duplicates(), 0);
    ASSERT_EQ(Sync(bench, *server, server->Conninfo("zor"), &out, &err), 0) << err;
    EXPECT_NE(out.find("every run is in the database already"), std::string::npos) << out;
}

TEST_F(Delivery, SyncKilledMidDeliveryIsCompletedByTheNextWithoutDuplicates) {
    const Bench bench = NewBench("a");
    bench.WriteRun(50);
    bench.WriteRun(400000);
    {
        ZorCliProcess sync({"sync", "--database", server->Conninfo("zor")}, bench.Environment(*server));
        ASSERT_TRUE(CopyUnderWay(sync)) << sync.Stderr();
        sync.Signal(SIGKILL);
        EXPECT_EQ(sync.Wait(), 128 + SIGKILL);
        EXPECT_NE(sync.Stdout().find("run 1: 50 points delivered"), std::string::npos) << sync.Stdout();
    }
    std::string out;
    std::string err;
    ASSERT_EQ(RunZorCli({"runs", "--json"}, bench.Environment(*server), &out, &err), 0) << err;
    EXPECT_NE(out.find("\"delivery\":\"whole\",\"delivered\":50}"), std::string::npos) << out;
    EXPECT_NE(out.find("\"delivery\":\"none\",\"delivered\":0}"), std::string::npos) << out;
    ASSERT_EQ(Sync(bench, *server, server->Conninfo("zor"), &out, &err), 0) << err;
    EXPECT_EQ(out.find("run 1:"), std::string::npos) << out;
    EXPECT_NE(out.find("run 2: 400000 points delivered"), std::string::npos) << out;
    EXPECT_EQ(ServerPoints(), 400050);
    EXPECT_EQ(Duplicates(), 0);
}

TEST_F(Delivery, TwoBenchesDeliveringAtOnceBothArriveWhole) {
    const Bench first = NewBench("a");
    const Bench second = NewBench("b");
    first.WriteRun(150000);
    second.WriteRun(150000);
    // Into a database without tables: both set them up at once.
    ZorCliProcess one({"sync", "--database", server->Conninfo("zor")}, first.Environment(*server));
    ZorCliProcess two({"sync", "--database", server->Conninfo("zor")}, second.Environment(*server));
    EXPECT_EQ(one.Wait(), 0) << one.Stderr();
    EXPECT_EQ(two.Wait(), 0) << two.Stderr();
    EXPECT_EQ(one.Stderr() + two.Stderr(), "");  // neither hears the server's notices of the other's tables
    EXPECT_EQ(server->Number("SELECT count(*) FROM zor_schema", "zor"), 1);
    EXPECT_EQ(server->Number("SELECT count(DISTINCT bench) FROM runs", "zor"), 2);
    EXPECT_EQ(server->Number("SELECT count(*) FROM points GROUP BY run ORDER BY 1 LIMIT 1", "zor"), 150000);
    EXPECT_EQ(ServerPoints(), 300000);
}

// Each refusal says why in one sentence, exits non-zero, and leaves the runs undelivered in the journal,
// where the next sync that can deliver them finds them.
TEST_F(Delivery, RefusalsSayWhyAndLoseNothing) {
    const Bench bench = NewBench("a");
    bench.WriteRun(20);
    ASSERT_TRUE(server->Admin("REVOKE CONNECT ON DATABASE zor FROM PUBLIC", "postgres"));
    ASSERT_TRUE(server->CreateDatabase("open_to_all"));
    struct Case {
        const char* what;
        std::string conninfo;
        std::vector<std::string> environment;
        int exit;
        const char* says;
    };
    const std::string absent = "host=" + (server->Folder() / "nowhere").string() + " dbname=zor user=bench";
    const Case cases[] = {
        {"bad connection string", "host=" + server->Folder().string() + " dbname='zor", {}, 2, "--database: the connection string is not understood ("},
        {"unknown keyword", "host=x colour=blue", {}, 2, "invalid connection option \"colour\""},
        {"wrong password", server->Conninfo("zor"), {"PGPASSWORD=wrong"}, 5, "the database server refused the login (connection to server on socket"},
        {"no password", server->Conninfo("zor"), {"PGPASSFILE=/nonexistent"}, 5, "the database server refused the login (no password for this user"},
        {"no such user", server->Conninfo("zor", "nobody_here"), {}, 5, "the database server refused the login"},
        {"no right to connect", server->Conninfo("zor", "outsider"), {}, 5, "lacks the rights"},
        {"no right to create tables", server->Conninfo("open_to_all", "outsider"), {}, 5, "the database user lacks the rights to create or write the tables (ERROR: permission denied for schema public"},
        {"server absent", absent, {}, 5, "the database server cannot be reached (connection to server on socket"},
    };
    for (const Case& c : cases) {
        std::string out;
        std::string err;
        EXPECT_EQ(Sync(bench, *server, c.conninfo, &out, &err, c.environment), c.exit) << c.what << ": " << err;
        EXPECT_NE(err.find(c.says), std::string::npos) << c.what << ": " << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.what << ": " << err;
        if (c.exit == 5) {
            EXPECT_NE(err.find("1 runs wait for delivery"), std::string::npos) << c.what << ": " << err;
        }
    }
    EXPECT_EQ(ServerPoints("open_to_all"), -1);  // no tables: nothing was created
    std::string out;
    std::string err;
    ASSERT_EQ(RunZorCli({"runs"}, bench.Environment(*server), &out, &err), 0) << err;
    EXPECT_EQ(out.find("delivered"), std::string::npos) << out;  // no database in the profile, none delivered

    // The tables there, the outsider may still not write them.
    ASSERT_EQ(Sync(bench, *server, server->Conninfo("open_to_all"), &out, &err), 0) << err;
    EXPECT_EQ(ServerPoints("open_to_all"), 20);
    bench.WriteRun(5);
    EXPECT_EQ(Sync(bench, *server, server->Conninfo("open_to_all", "outsider"), &out, &err), 5);
    EXPECT_NE(err.find("lacks the rights to create or write the tables (ERROR: permission denied for table"),
              std::string::npos) << err;
    EXPECT_EQ(ServerPoints("open_to_all"), 20);
}

// A password is never shown and never kept in the profile; the profile's connection string without one is
// used by sync, and one with a password in it is refused with the reason.
TEST_F(Delivery, PasswordsAreNeverShownNorKept) {
    const Bench bench = NewBench("a");
    bench.WriteRun(3);
    std::string out;
    std::string err;
    const std::string withPassword = server->Conninfo("zor") + " password=bench-secret";
    EXPECT_EQ(RunZorCli({"sync", "--database", withPassword, "--remember"}, bench.Environment(*server), &out, &err), 2);
    EXPECT_NE(err.find("not kept in the profile: the connection string holds a password"), std::string::npos) << err;
    const std::string uri = "postgresql://bench:s3cret-word@localhost/zor?host=" + (server->Folder() / "nowhere").string();
    EXPECT_EQ(RunZorCli({"sync", "--database", uri}, bench.Environment(*server), &out, &err), 5);
    EXPECT_NE(err.find("password=********"), std::string::npos) << err;
    EXPECT_EQ(err.find("s3cret-word"), std::string::npos) << err;
    EXPECT_EQ(out.find("s3cret-word"), std::string::npos) << out;

    bench.SetProfile("Delivery/Database", withPassword);
    EXPECT_EQ(RunZorCli({"sync"}, bench.Environment(*server), &out, &err), 2);
    EXPECT_NE(err.find("Delivery/Database) is not used: the connection string holds a password"), std::string::npos) << err;
    EXPECT_EQ(err.find("bench-secret"), std::string::npos) << err;

    ASSERT_EQ(RunZorCli({"sync", "--database", server->Conninfo("zor"), "--remember"}, bench.Environment(*server), &out, &err),
              0)
        << err;
    EXPECT_EQ(out.find("password"), std::string::npos) << out;
    ASSERT_EQ(RunZorCli({"runs"}, bench.Environment(*server), &out, &err), 0) << err;
    EXPECT_NE(out.find("3 points  stop  simulated  delivered\n"), std::string::npos) << out;
    EXPECT_EQ(RunZorCli({"sync"}, bench.Environment(*server), &out, &err), 0) << err;
    EXPECT_NE(out.find("every run is in the database already (user=bench dbname=zor host="), std::string::npos) << out;
}

// measure delivers while the run goes on and at its end; with the server away it measures as ever, says
// that delivery is behind and why, keeps every point in the journal, and the next sync delivers them.
TEST_F(Delivery, MeasureDeliversInTheBackgroundAndLosesNothingWhileTheServerIsAway) {
    const Bench bench = NewBench("a");
    const std::vector<std::string> measure = {"measure", "--simulate", "--interval", "0.1", "--points", "30",
                                              "-o", (bench.folder / "run.csv").string()};
    bench.SetProfile("Delivery/Database", "host=" + (server->Folder() / "nowhere").string() + " dbname=zor user=bench");
    std::string out;
    std::string err;
    ASSERT_EQ(RunZorCli(measure, bench.Environment(*server), &out, &err), 0) << err;
    EXPECT_NE(err.find("delivery to the database is behind: the database server cannot be reached"), std::string::npos)
        << err;
    EXPECT_NE(err.find("the run is not yet in the database"), std::string::npos) << err;
    std::string csv;
    ASSERT_EQ(RunCommand({"/usr/bin/wc", "-l", (bench.folder / "run.csv").string()}, &csv), 0);
    EXPECT_EQ(csv.substr(0, csv.find(' ')), "30");
    ASSERT_EQ(RunZorCli({"runs"}, bench.Environment(*server), &out, &err), 0) << err;
    EXPECT_NE(out.find("30 points  stop  simulated  not delivered\n"), std::string::npos) << out;

    bench.SetProfile("Delivery/Database", server->Conninfo("zor"));
    ASSERT_EQ(RunZorCli(measure, bench.Environment(*server), &out, &err), 0) << err;
    EXPECT_EQ(err.find("delivery"), std::string::npos) << err;
    // The run measured now is there at its end; the one measured while the server was away is there too,
    // delivered by this run's background delivery.
    EXPECT_EQ(server->Number("SELECT count(*) FROM runs WHERE ending = 'stop'", "zor"), 2);
    EXPECT_EQ(ServerPoints(), 60);
    ASSERT_EQ(RunZorCli({"runs"}, bench.Environment(*server), &out, &err), 0) << err;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2) << out;
    EXPECT_EQ(out.find("not delivered"), std::string::npos) << out;
}

}  // namespace
}  // namespace zor::test
