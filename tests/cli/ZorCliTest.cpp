// zor-cli through its real process on the simulated bench: what scan prints, a run's CSV and record,
// points streamed while the run goes on, Ctrl+C mid-run, the export of a record the form's code wrote,
// and the refusals with their exit codes.
#include <gtest/gtest.h>

#include <csignal>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include <QDateTime>
#include <QString>

#include <sqlite3.h>

#include "AcquisitionCycle.h"
#include "AcquisitionLibraryDevices.h"
#include "CsvWriter.h"
#include "MeasuringDevices.h"
#include "RecordFile.h"
#include "ZorCliFixture.h"
#include "ZorCliProcess.h"

namespace zor::test {
namespace {

// Runs SQL on a journal with SQLite itself; the first column of the first row as text, or "<error>".
std::string Sql(const fs::path& journal, const std::string& sql) {
    sqlite3* db = nullptr;
    std::string result = "<error>";
    if (sqlite3_open(journal.c_str(), &db) == SQLITE_OK) {
        sqlite3_stmt* query = nullptr;
        const char* tail = sql.c_str();
        while (sqlite3_prepare_v2(db, tail, -1, &query, &tail) == SQLITE_OK && query != nullptr) {
            const int step = sqlite3_step(query);
            if (step == SQLITE_ROW) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(query, 0));
                result = text ? text : "";
            } else if (step == SQLITE_DONE) {
                result = "";
            }
            sqlite3_finalize(query);
        }
    }
    sqlite3_close(db);
    return result;
}

TEST_F(ZorCli, ScanListsEveryDeviceAsTextAndJson) {
    std::string out;
    ASSERT_EQ(RunZorCli({"scan", "--simulate=" + kFixedBench}, {}, &out, nullptr), 0);
    EXPECT_EQ(out,
              "output 1  module 0  serial \"M0001\"  name \"ZOR-M100\"  sensor \"R-PMT\"  version \"1.00\"  LED on  voltage 0.75 V\n"
              "output 2  module 1  serial \"M0002\"  name \"ZOR-M100\"  sensor \"R-PMT\"  version \"1.00\"  LED off  voltage 0.80 V\n"
              "output 5  board 0  serial \"A0001\"  firmware 1.32.3  range x1  LED off\n");
    ASSERT_EQ(RunZorCli({"scan", "--json"}, {"KEL_DEVICE_BACKEND=sim", "KEL_SIM_BENCH=" + kFixedBench}, &out, nullptr), 0);
    EXPECT_EQ(out,
              "{\"output\":1,\"kind\":\"module\",\"index\":0,\"serial\":\"M0001\",\"name\":\"ZOR-M100\",\"sensor\":\"R-PMT\","
              "\"version\":\"1.00\",\"led\":true,\"control_volts\":0.75}\n"
              "{\"output\":2,\"kind\":\"module\",\"index\":1,\"serial\":\"M0002\",\"name\":\"ZOR-M100\",\"sensor\":\"R-PMT\","
              "\"version\":\"1.00\",\"led\":false,\"control_volts\":0.80}\n"
              "{\"output\":5,\"kind\":\"board\",\"index\":0,\"serial\":\"A0001\",\"firmware\":\"1.32.3\",\"range\":\"x1\","
              "\"led\":false}\n");
}

// Module readings are fixed in the bench, so every point is the reading itself and the time stamps step
// by the interval from 0.
TEST_F(ZorCli, MeasureWritesTheBenchsReadingsAsCsvAndRecord) {
    std::string err;
    ASSERT_EQ(RunZorCli({"measure", "--simulate=" + kModulesBench, "--interval", "0.2", "--points", "4", "--voltage",
                         "1=0.90", "--voltage", "2=0.70", "-o", In("run.csv"), "-o", In("run.kelzord")},
                        {}, nullptr, &err),
              0)
        << err;
    EXPECT_EQ(err, "");
    EXPECT_EQ(ReadFile(dir / "run.csv"),
              "0.00,12.3400,0.00,0.5000\r\n"
              "0.20,12.3400,0.20,0.5000\r\n"
              "0.40,12.3400,0.40,0.5000\r\n"
              "0.60,12.3400,0.60,0.5000\r\n");
    CTestZorDoc doc(CTestZorDoc::IntervalProfile::Untouched);
    ASSERT_EQ(LoadRecordFile(doc, QString::fromStdString(In("run.kelzord"))), RecordFileStatus::Ok);
    EXPECT_EQ(doc.m_nCount, 4);
    EXPECT_EQ(doc.m_dInterval, 0.2);
    // What the modules measured with, as Start read it back: the millivolts typed, not the ones below
    // them that single precision truncates to (899 and 699 mV).
    EXPECT_EQ(doc.m_dControlVolt[0], 0.9);
    EXPECT_EQ(doc.m_dControlVolt[1], 0.7);
    EXPECT_EQ(doc.m_dControlVolt[2], 0.5);  // no module there: the record's own
    EXPECT_EQ(doc.m_dValue[0][3], 12.34);
}

// Boards whose clocks drift against the PC's: a tick finds no record of the slow one now and then and two
// of the fast one, yet every point reads each board's steady current. The runs are long enough for both
// to happen: 25 ticks of 100 ms hold at most 24 records of 105 ms and at least 26 of 95 ms.
TEST_F(ZorCli, BoardsWithDriftingClocksReadTheirCurrentInEveryPoint) {
    const struct {
        const char* interval;
        double seconds;
        int points;
    } runs[] = {{"0.1", 0.1, 25}, {"1.0", 1.0, 3}};
    for (const auto& run : runs) {
        SCOPED_TRACE(run.interval);
        std::string err;
        ASSERT_EQ(RunZorCli({"measure", "--simulate=" + kDriftingBench, "--interval", run.interval, "--points",
                             std::to_string(run.points), "--no-journal", "-o", In("run.csv")},
                            {}, nullptr, &err),
                  0)
            << err;
        std::string expected;
        for (int point = 0; point < run.points; ++point) {
            char line[64];
            const double time = point * run.seconds;
            std::snprintf(line, sizeof line, "%.2f,2.5000,%.2f,54.3210\r\n", time, time);
            expected += line;
        }
        EXPECT_EQ(ReadFile(dir / "run.csv"), expected);
    }
}

// The test reads each point while the run goes on, then ends the run with Ctrl+C: the file holds every
// point streamed, and the run ends as a finished one, in the journal too.
TEST_F(ZorCli, StreamsPointsWhileRunningAndCtrlCStillWritesTheFile) {
    ZorCliProcess run({"measure", "--simulate=" + kModulesBench, "--interval", "0.1", "-o", In("run.csv"), "-o", "-"});
    std::vector<std::string> streamed;
    std::string line;
    while (streamed.size() < 3 && run.ReadLine(&line)) streamed.push_back(line);
    ASSERT_EQ(streamed.size(), 3u);
    EXPECT_EQ(streamed[0], "0.00,12.3400,0.00,0.5000");
    EXPECT_EQ(streamed[2], "0.20,12.3400,0.20,0.5000");
    EXPECT_TRUE(run.Running());  // no limit: only the signal ends it

    run.Signal(SIGINT);
    EXPECT_EQ(run.Wait(), 0) << run.Stderr();
    const std::string file = ReadFile(dir / "run.csv");
    std::string expected;
    for (const std::string& point : streamed) expected += point + "\r\n";
    EXPECT_EQ(file.substr(0, expected.size()), expected);
    // Whatever was streamed after the first three lines is in the file as well.
    std::string rest;
    while (run.ReadLine(&line)) rest += line + "\r\n";
    EXPECT_EQ(file, expected + rest);
    // The journal holds the run complete and ended, as a run ended by its limit.
    std::string runs;
    ASSERT_EQ(RunZorCli({"runs"}, {}, &runs, nullptr), 0);
    const std::string points = std::to_string(std::count(file.begin(), file.end(), '\n'));
    EXPECT_TRUE(runs.ends_with("  " + points + " points  stop  simulated\n")) << runs;
}

// Whatever ends a run from outside, it ends as Ctrl+C ends it: a reader that closes the pipe after two
// lines (`| head -2`), or a stop signal sent again and again until the program is gone, as timeout(1) sends
// it twice and a closing terminal sends SIGHUP to the whole group. Each time the files hold every point
// stored, the journal lists the run as stopped with those points, and the exit status is 0. The point
// limit only keeps a broken program from running for ever: it is never reached.
TEST_F(ZorCli, ARunEndedFromOutsideWritesItsFilesAndEndsItsJournalRun) {
    struct Case {
        const char* name;
        int signal;  // 0: the reader closes standard output instead
    };
    const Case cases[] = {{"closed pipe", 0}, {"SIGINT", SIGINT}, {"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}};
    for (const Case& ending : cases) {
        SCOPED_TRACE(ending.name);
        const std::string csv = In((std::string(ending.name) + ".csv").c_str());
        const std::string record = In((std::string(ending.name) + ".kelzord").c_str());
        ZorCliProcess run({"measure", "--simulate=" + kModulesBench, "--interval", "0.1", "--points", "600", "-o", "-",
                           "-o", csv, "-o", record});
        std::string streamed;
        std::string line;
        for (int i = 0; i < 2 && run.ReadLine(&line); ++i) streamed += line + "\r\n";
        ASSERT_EQ(streamed, "0.00,12.3400,0.00,0.5000\r\n0.10,12.3400,0.10,0.5000\r\n");
        if (ending.signal == 0) {
            run.CloseStdout();
        } else {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (run.Running() && std::chrono::steady_clock::now() < deadline) {
                run.Signal(ending.signal);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        EXPECT_EQ(run.Wait(), 0) << run.Stderr();
        EXPECT_EQ(run.Stderr(), "");

        const std::string file = ReadFile(csv);
        const auto points = std::count(file.begin(), file.end(), '\n');
        EXPECT_EQ(file.substr(0, streamed.size()), streamed);
        EXPECT_LT(points, 600);
        if (ending.signal != 0) {
            // Everything streamed after the first two lines is in the file as well.
            std::string rest;
            while (run.ReadLine(&line)) rest += line + "\r\n";
            EXPECT_EQ(file, streamed + rest);
        }
        CTestZorDoc doc(CTestZorDoc::IntervalProfile::Untouched);
        ASSERT_EQ(LoadRecordFile(doc, QString::fromStdString(record)), RecordFileStatus::Ok);
        EXPECT_EQ(doc.m_nCount, points);

        std::string runs;
        ASSERT_EQ(RunZorCli({"runs"}, {}, &runs, nullptr), 0);
        EXPECT_TRUE(runs.ends_with("  " + std::to_string(points) + " points  stop  simulated\n")) << runs;
    }
}

// A board that stops answering holds each reading for its 10 s bound; Ctrl+C in the middle of one still
// ends the run at once and writes the file with every point streamed. (The program itself ends after the
// exchange in flight; the test does not wait for that.)
TEST_F(ZorCli, CtrlCDuringAHungExchangeWritesTheFilesAtOnce) {
    const std::string kHangingBoardBench = ZOR_TEST_DATA "/hanging_board_bench.txt";
    ZorCliProcess run({"measure", "--simulate=" + kHangingBoardBench, "--interval", "0.1", "-o", In("run.csv"), "-o",
                       "-", "--no-journal"});
    std::vector<std::string> streamed;
    std::string line;
    while (streamed.size() < 3 && run.ReadLine(&line)) streamed.push_back(line);
    ASSERT_EQ(streamed.size(), 3u);
    EXPECT_TRUE(streamed[0].starts_with("0.00,12.3400,0.00,")) << streamed[0];
    // The board hangs 1.5 s after the bench starts; a little later a reading is in flight for it, and the
    // run would end of itself a second after the board stopped answering.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    ASSERT_TRUE(run.Running());
    run.Signal(SIGINT);
    // Far below the board's bound: a program that waited for the board could not meet it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!fs::exists(dir / "run.csv") && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(fs::exists(dir / "run.csv")) << "not written while the board held its exchange";
    const std::string file = ReadFile(dir / "run.csv");
    std::string expected;
    for (const std::string& point : streamed) expected += point + "\r\n";
    EXPECT_EQ(file.substr(0, expected.size()), expected);
}

// The fields of a streamed CSV line.
std::vector<std::string> CsvFields(const std::string& line) {
    std::vector<std::string> fields(1);
    for (const char c : line) {
        if (c == ',') {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

// A device that hangs mid-run costs only its own output: the other outputs read their exact currents in
// every point, each point comes when its time stamp says, and the run ends on time: one second after the
// device stopped answering (exit 1, the device named, the file written), or at its duration, measured by the
// clock, when that comes first.
TEST_F(ZorCli, AHungDeviceCostsOnlyItsOwnOutputAndTheRunEndsOnTime) {
    const struct Case {
        const char* name;
        const char* bench;
        std::vector<std::string> extra;
        int exitCode;
        double endsAt;                                    // seconds after the start, about
        std::vector<std::pair<std::size_t, std::string>> healthy;  // value field, its text in every line
        const char* named;                                // the error line, when the run ends for the device
    } cases[] = {
        {"module hangs at 2 s", "/hanging_module_bench.txt", {}, 1, 3.0, {{3, "3.2100"}, {5, "2.5000"}},
         "zor-cli: output 1: the device stopped answering"},
        {"board hangs at 2 s", "/hanging_second_board_bench.txt", {}, 1, 3.0, {{1, "12.3400"}, {5, "0.7500"}},
         "zor-cli: output 5: the device stopped answering"},
        {"duration ends before the loss", "/hanging_module_bench.txt", {"--duration", "2.5s"}, 0, 2.5,
         {{3, "3.2100"}, {5, "2.5000"}}, nullptr},
    };
    using Clock = std::chrono::steady_clock;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(dir / "run.csv");
        std::vector<std::string> arguments = {"measure", "--simulate=" + std::string(ZOR_TEST_DATA) + c.bench,
                                              "--interval", "0.1", "-o", In("run.csv"), "-o", "-", "--no-journal"};
        arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
        const auto started = Clock::now();
        ZorCliProcess run(arguments);
        std::vector<std::string> lines;
        std::vector<double> arrivals;
        for (std::string line; run.ReadLine(&line);) {
            arrivals.push_back(std::chrono::duration<double>(Clock::now() - started).count());
            lines.push_back(line);
        }
        const int code = run.Wait();
        const double ended = std::chrono::duration<double>(Clock::now() - started).count();
        EXPECT_EQ(code, c.exitCode) << run.Stderr();
        ASSERT_FALSE(arrivals.empty());
        // From the first point, a tick or two after the bench started, to the program's end.
        const double lasted = ended - arrivals.front();
        EXPECT_GT(lasted, c.endsAt - 0.5);
        EXPECT_LT(lasted, c.endsAt + 1.0) << "the run or the program waited for the hung device";
        if (c.named != nullptr) {
            EXPECT_TRUE(run.Stderr().starts_with(c.named)) << run.Stderr();
        }
        ASSERT_GE(lines.size(), 20u);
        if (c.exitCode == 0) {
            EXPECT_EQ(lines.size(), 25u) << "the duration by the clock";
        }

        // Point j is stamped j × 0.1 s and arrives when its interval has ended: every point's lateness
        // against its stamp lies within one tick of the earliest one's.
        double earliest = 1e9;
        double latest = -1e9;
        for (std::size_t j = 0; j < lines.size(); ++j) {
            const std::vector<std::string> fields = CsvFields(lines[j]);
            ASSERT_EQ(fields.size(), 6u) << lines[j];
            const double stamp = std::stod(fields[0]);
            EXPECT_NEAR(stamp, 0.1 * static_cast<double>(j), 1e-9) << lines[j];
            for (const auto& [field, text] : c.healthy) EXPECT_EQ(fields[field], text) << "point " << j << ": " << lines[j];
            const double lateness = arrivals[j] - stamp;
            earliest = std::min(earliest, lateness);
            latest = std::max(latest, lateness);
        }
        EXPECT_LT(latest - earliest, 0.2) << "points held up behind the hung device";
        std::string expected;
        for (const std::string& line : lines) expected += line + "\r\n";
        EXPECT_EQ(ReadFile(dir / "run.csv"), expected);
    }
}

// A run by the form's own cycle over the library, saved as the form saves it; exporting the record
// gives the bytes of the form's CSV export of that run.
TEST_F(ZorCli, ExportOfARecordEqualsTheFormsCsv) {
    setenv("KEL_DEVICE_BACKEND", "sim", 1);
    setenv("KEL_SIM_BENCH", kModulesBench.c_str(), 1);
    KelDeviceCtrl::CZorCtrl zor;
    CPdaCtrlEx pda;
    MonitorState state;
    CTestZorDoc doc(CTestZorDoc::IntervalProfile::Untouched);
    const DeviceObjects objects{&zor, &pda};
    MeasuringDevices devices(objects, state, doc);
    DetectChannels(state, devices.modules, devices.boards);
    ASSERT_EQ(devices.cycle.Start("0.1"), StartResult::Started);
    for (int tick = 0; tick < 1234; ++tick) devices.cycle.Tick("uA");  // time stamps summed up 1234 times
    devices.cycle.Stop();
    const int present[kChannelCount] = {1, 1, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(WriteCsvFile(dir / "form.csv", doc, present), CsvStatus::Ok);
    ASSERT_EQ(SaveRecordFile(doc, QString::fromStdString(In("run.kelzord"))), RecordFileStatus::Ok);
    ReleaseChannels(state, devices.modules, devices.boards);

    std::string err;
    ASSERT_EQ(RunZorCli({"export", In("run.kelzord"), "-o", In("cli.csv"), "--channels", "1,2"}, {}, nullptr, &err), 0)
        << err;
    const std::string form = ReadFile(dir / "form.csv");
    EXPECT_EQ(std::count(form.begin(), form.end(), '\n'), 1234);
    EXPECT_EQ(ReadFile(dir / "cli.csv"), form);
}

// A measure run goes to the run journal of XDG_STATE_HOME as the form's runs do: runs lists it as
// stopped, and recovering it gives the run's own CSV again, directly or through a record file. Without a
// journal the run still measures.
TEST_F(ZorCli, MeasureJournalsItsRunForRunsAndRecover) {
    std::string out;
    std::string err;
    ASSERT_EQ(RunZorCli({"measure", "--simulate=" + kFixedBench, "--interval", "0.1", "--points", "5", "-o", In("a.csv")},
                        {}, nullptr, &err),
              0)
        << err;
    EXPECT_EQ(err, "");
    ASSERT_EQ(RunZorCli({"runs"}, {}, &out, &err), 0) << err;
    // The start is the clock's: only its form is fixed.
    const std::string started = "2026-12-15T08:00:50.123Z";
    // The bench was the simulated one, and the listing says so.
    ASSERT_EQ(out.size(), started.size() + 47) << out;
    EXPECT_EQ(out.substr(0, 3) + out.substr(3 + started.size()), "1    interval 0.1 s  5 points  stop  simulated\n");
    EXPECT_TRUE(QDateTime::fromString(QString::fromStdString(out.substr(3, started.size())), Qt::ISODateWithMs).isValid())
        << out;

    ASSERT_EQ(RunZorCli({"recover", "1", "-o", In("b.csv")}, {}, nullptr, &err), 0) << err;
    ASSERT_EQ(RunZorCli({"recover", "1", "-o", In("r.kelzord")}, {}, nullptr, &err), 0) << err;
    ASSERT_EQ(RunZorCli({"export", In("r.kelzord"), "--channels", "1,2,5", "-o", In("c.csv")}, {}, nullptr, &err), 0)
        << err;
    const std::string measured = ReadFile(dir / "a.csv");
    EXPECT_EQ(std::count(measured.begin(), measured.end(), '\n'), 5);
    EXPECT_EQ(ReadFile(dir / "b.csv"), measured);
    EXPECT_EQ(ReadFile(dir / "c.csv"), measured);
    // On a terminal, recover tells how far its reading is, and ends the line.
    ZorCliProcess shown({"recover", "1", "-o", In("t.csv")}, {}, 80);
    ASSERT_EQ(shown.Wait(), 0) << shown.Stderr();
    EXPECT_EQ(shown.Stderr(), "\r5 of about 5 points read (100 %)\x1b[K\r\n");

    EXPECT_EQ(RunZorCli({"recover", "2", "-o", In("x.csv")}, {}, &out, &err), 2);
    EXPECT_EQ(err, "zor-cli: run 2: the journal holds no such run\n");

    // A journal whose folder is a file cannot be opened: one warning, and the run is measured as before.
    std::ofstream(dir / "not-a-folder") << "";
    const std::string blocked = In("not-a-folder") + "/Zor/journal.sqlite3";
    ASSERT_EQ(RunZorCli({"measure", "--simulate=" + kFixedBench, "--interval", "0.1", "--points", "5", "-o", In("d.csv")},
                        {"XDG_STATE_HOME=" + In("not-a-folder")}, nullptr, &err),
              0);
    EXPECT_EQ(err, "zor-cli: the run journal " + blocked +
                       " cannot be written now; the measurement goes on, and its points go to the journal once it "
                       "can be written again\n");
    EXPECT_EQ(ReadFile(dir / "d.csv"), measured);
}

// A device pulled out mid-run ends the run with the device error; the points stored until then are
// written, and the line names the output and counts the points that averaged its failed readings: a
// board is gone at once, a module after a second without an answer. Without the loss the run would go on
// for a minute. A module that truly reads zero (what a failed reading also gives) is not taken for lost.
TEST_F(ZorCli, ADeviceLostMidRunEndsTheRunWithItsOutputAndKeepsThePoints) {
    struct Case {
        const char* bench;
        int exitCode;
        const char* lostOutput;
        int pointsWithFailedReadings;
    };
    const Case cases[] = {
        {"[module]\nreading = +001.00uA\nunplug_s = 1\n[board]\n", 1, "output 1: ", 10},
        {"[module]\nreading = +001.00uA\n[board]\nunplug_s = 1\n", 1, "output 5: ", 1},
        {"[module]\nreading = +000.00uA\n[board]\nrecords_per_tick = 0\n", 0, nullptr, 0},
    };
    for (const Case& lost : cases) {
        SCOPED_TRACE(lost.bench);
        std::ofstream(dir / "bench.txt") << lost.bench;
        std::string err;
        const std::string limit = lost.lostOutput != nullptr ? "60s" : "3s";
        EXPECT_EQ(RunZorCli({"measure", "--simulate=" + In("bench.txt"), "--interval", "0.1", "--duration", limit,
                             "--no-journal", "-o", In("run.csv")},
                            {}, nullptr, &err),
                  lost.exitCode);
        const std::string csv = ReadFile(dir / "run.csv");
        const auto points = std::count(csv.begin(), csv.end(), '\n');
        EXPECT_GT(points, 0);
        EXPECT_EQ(csv.substr(0, 5), "0.00,");
        if (lost.lostOutput == nullptr) {
            EXPECT_EQ(points, 30);
            EXPECT_EQ(err, "");
            continue;
        }
        EXPECT_EQ(err, "zor-cli: " + std::string(lost.lostOutput) +
                           "the device stopped answering; the run ended there (points stored: " +
                           std::to_string(points) + ", the last " + std::to_string(lost.pointsWithFailedReadings) +
                           " with its failed readings)\n");
    }
}

struct RefusalCase {
    const char* name;
    std::vector<std::string> arguments;
    int exitCode;
    std::string message;  // the one line on standard error
};

// The bench is empty: a command that reached the devices would end with "No module or board was found"
// (exit 1), so a refusal with its own code shows that the settings were checked first.
TEST_F(ZorCli, RefusalsGiveTheirExitCodesAndOneLine) {
    std::ofstream(dir / "short.kelzord") << "not a record";
    const std::string folder = In("no-such-folder");
    const RefusalCase cases[] = {
        {"interval", {"measure", "--interval", "0.05", "-o", "-"}, 2,
         "zor-cli: --interval 0.05: Input error: Setting range 0.1～999"},
        {"voltage", {"measure", "--voltage", "1=1.2", "-o", "-"}, 2,
         "zor-cli: --voltage 1=1.2: Input error: Setting range 0.5～1.0"},
        {"voltage on a board", {"measure", "--voltage", "5=0.8", "-o", "-"}, 2,
         "zor-cli: --voltage 5=0.8: expected CH=V with CH an output from 1 to 4 (a module)"},
        {"range", {"measure", "--range", "5=x3", "-o", "-"}, 2,
         "zor-cli: --range 5=x3: expected CH=x1, x10, x100, x1000 or x10000 with CH an output from 5 to 8 (a board port)"},
        {"led", {"measure", "--led", "9=on", "-o", "-"}, 2,
         "zor-cli: --led 9=on: expected CH=on or CH=off with CH an output from 1 to 8"},
        {"duration", {"measure", "--duration", "10q", "-o", "-"}, 2,
         "zor-cli: --duration 10q: expected a time such as 500ms, 1.5s, 90s, 10m, 2h or 1m30s"},
        {"duration, units out of order", {"measure", "--duration", "1s30m", "-o", "-"}, 2,
         "zor-cli: --duration 1s30m: expected a time such as 500ms, 1.5s, 90s, 10m, 2h or 1m30s"},
        {"output kind", {"measure", "-o", "run.txt"}, 2,
         "zor-cli: -o run.txt: the file name must end in .csv or .kelzord, or --format must say which"},
        {"format", {"measure", "--format", "txt", "-o", "run.txt"}, 2, "zor-cli: --format txt: expected csv or kelzord"},
        {"record to the stream", {"recover", "1", "--format", "kelzord", "-o", "-"}, 2,
         "zor-cli: -o -: standard output takes CSV; name a file for a record (e.g. -o /dev/stdout)"},
        {"unknown command", {"bogus", "--json"}, 2,
         "zor-cli: unknown command 'bogus'\nRun zor-cli --help for the commands and their options."},
        {"no output", {"measure"}, 2, "zor-cli: -o FILE is needed: a .csv or .kelzord file, or - for standard output"},
        {"json to a file", {"measure", "--json", "-o", In("run.csv")}, 2,
         "zor-cli: --json applies to the points streamed to standard output (-o -)"},
        {"output folder", {"measure", "-o", folder + "/run.csv"}, 3, "zor-cli: " + folder + "/run.csv: no such folder"},
        {"no device", {"measure", "--points", "1", "-o", "-"}, 1, "zor-cli: No module or board was found. kel-usb-diag tells what it sees and why."},
        {"scan, no device", {"scan"}, 1, "zor-cli: No module or board was found. kel-usb-diag tells what it sees and why."},
        {"missing record", {"info", In("gone.kelzord")}, 3,
         "zor-cli: " + In("gone.kelzord") + ": Cannot find this file."},
        {"damaged record", {"export", In("short.kelzord"), "-o", "-"}, 3,
         "zor-cli: " + In("short.kelzord") + ": Unexpected file format."},
        {"record is a folder", {"info", dir.string()}, 3,
         "zor-cli: " + dir.string() + ": Failed to open document. Is a directory"},
        {"missing bench file", {"scan", "--simulate=" + In("no-bench.txt")}, 3,
         "zor-cli: " + In("no-bench.txt") + ": cannot be read: No such file or directory"},
    };
    for (const RefusalCase& refusal : cases) {
        std::string out;
        std::string err;
        const int code =
            RunZorCli(refusal.arguments, {"KEL_DEVICE_BACKEND=sim", "KEL_SIM_BENCH=" + kEmptyBench}, &out, &err);
        EXPECT_EQ(code, refusal.exitCode) << refusal.name;
        EXPECT_EQ(err, refusal.message + "\n") << refusal.name;
        EXPECT_EQ(out, "") << refusal.name;
    }
}

// zor-cli keeps the journal as the program does: the profile's limits, a damaged journal said once and
// set aside, and the modules' control voltages as Start read them (in the journal and the record file).
TEST_F(ZorCli, MeasureKeepsTheJournalWithTheProgramsLimitsVoltagesAndDamageCheck) {
    const fs::path config = dir / "config" / "Zor Module Test Program";
    fs::create_directories(config);
    std::ofstream(config / "ZORT.conf") << "[Journal]\nMaxRuns=2\n";
    const std::vector<std::string> profile = {"XDG_CONFIG_HOME=" + In("config")};
    const std::vector<std::string> measure = {"measure", "--simulate=" + kFixedBench, "--interval", "0.1",
                                              "--points", "2", "-o", In("r.kelzord")};
    std::string out;
    std::string err;
    for (int run = 0; run < 3; ++run) ASSERT_EQ(RunZorCli(measure, profile, nullptr, &err), 0) << err;
    ASSERT_EQ(RunZorCli({"runs", "--json"}, profile, &out, &err), 0) << err;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2) << out;
    EXPECT_EQ(out.substr(0, 8), "{\"run\":2") << out;

    // The fixed bench's first module has 0.75 V; the record's own voltage is 0.5 until Start reads it.
    const fs::path journal = dir / "state" / "Zor" / "journal.sqlite3";
    EXPECT_EQ(Sql(journal, "SELECT control_volt FROM run_channel WHERE run = 3 AND ch = 0"), "0.75");
    EXPECT_EQ(Sql(journal, "SELECT record_volt FROM run_channel WHERE run = 3 AND ch = 0"), "0.75");
    ASSERT_EQ(RunZorCli({"info", In("r.kelzord")}, {}, &out, &err), 0) << err;
    EXPECT_NE(out.find("voltage 1 0.75 V\n"), std::string::npos) << out;

    // 40 bytes into the header: the next run says so once, keeps the damaged file and starts a new journal.
    {
        std::fstream file(journal, std::ios::in | std::ios::out | std::ios::binary);
        file.write("0123456789012345678901234567890123456789", 40);
    }
    ASSERT_EQ(RunZorCli(measure, profile, nullptr, &err), 0) << err;
    std::string aside;
    for (const auto& entry : fs::directory_iterator(journal.parent_path())) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("journal.damaged-", 0) == 0) aside = entry.path().string();
    }
    ASSERT_FALSE(aside.empty());
    EXPECT_EQ(err, "zor-cli: the run journal " + journal.string() + " was damaged: it is kept as " + aside +
                       ", and a new one was started\n");
    ASSERT_EQ(RunZorCli({"runs"}, profile, &out, &err), 0) << err;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    EXPECT_EQ(err, "");
}

// runs and recover only read the journal: a missing one is not created and is said with its path once; a
// run numbered 0 (a damaged journal's) is recovered as runs lists it; a run that did not end and was never
// answered is marked as kept.
TEST_F(ZorCli, RunsAndRecoverReadTheJournalAsItIs) {
    const fs::path journal = dir / "state" / "Zor" / "journal.sqlite3";
    std::string out;
    std::string err;
    EXPECT_EQ(RunZorCli({"runs"}, {}, &out, &err), 0);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "");
    EXPECT_EQ(RunZorCli({"recover", "1", "-o", In("x.csv")}, {}, &out, &err), 3);
    EXPECT_EQ(err, "zor-cli: " + journal.string() + ": there is no run journal yet\n");
    EXPECT_FALSE(fs::exists(dir / "state"));

    ASSERT_EQ(RunZorCli({"measure", "--simulate=" + kFixedBench, "--interval", "0.1", "--points", "3", "-o",
                         In("a.csv")},
                        {}, nullptr, &err),
              0)
        << err;
    ASSERT_EQ(Sql(journal, "UPDATE run SET id = 0, ending = 'open', ended = NULL; UPDATE run_channel SET run = 0;"
                           " UPDATE point SET run = 0"),
              "");
    ASSERT_EQ(RunZorCli({"runs"}, {}, &out, &err), 0) << err;
    EXPECT_EQ(out.substr(0, 3), "0  ") << out;
    EXPECT_NE(out.find("3 points  open  simulated  kept until restored or declined\n"), std::string::npos) << out;
    ASSERT_EQ(RunZorCli({"runs", "--json"}, {}, &out, &err), 0) << err;
    EXPECT_NE(out.find("\"end\":\"open\",\"kept\":true,\"simulated\":true,"), std::string::npos) << out;
    ASSERT_EQ(RunZorCli({"recover", "0", "-o", In("b.csv")}, {}, &out, &err), 0) << err;
    EXPECT_EQ(ReadFile(dir / "b.csv"), ReadFile(dir / "a.csv"));
}

// Points the journal lacks are never written as measured: runs says how many, recover leaves them out of
// a CSV and stores NaN in a record file, names them, and exits 4. A run that lost points it had written
// (damage SQLite did not notice) makes runs exit 3.
TEST_F(ZorCli, RunsAndRecoverSayWhichPointsTheJournalLacks) {
    const fs::path journal = dir / "state" / "Zor" / "journal.sqlite3";
    std::string out;
    std::string err;
    ASSERT_EQ(RunZorCli({"measure", "--simulate=" + kFixedBench, "--interval", "0.1", "--points", "10", "-o",
                         In("a.csv")},
                        {}, nullptr, &err),
              0)
        << err;
    const std::string measured = ReadFile(dir / "a.csv");
    std::string expected;  // a.csv without its lines 4 to 6
    for (std::size_t line = 0, at = 0; at < measured.size(); ++line) {
        const std::size_t end = measured.find('\n', at) + 1;
        if (line < 3 || line > 5) expected += measured.substr(at, end - at);
        at = end;
    }
    struct Case {
        const char* name;
        const char* sql;
        int runsExit;
        const char* runsSays;
        const char* recoverSays;
    };
    const Case cases[] = {
        {"a gap the writer knew of", "DELETE FROM point WHERE idx BETWEEN 3 AND 5; UPDATE run SET points_written = 7", 0,
         "7 points (3 missing)  stop  simulated\n",
         "zor-cli: run 1: 3 of its 10 points are not in the run journal (points 4-6); the CSV leaves them out\n"},
        {"points lost to damage", "DELETE FROM point WHERE idx BETWEEN 3 AND 5", 3,
         "7 points (3 missing)  stop  damaged  simulated\n",
         "zor-cli: run 1: 3 of its 10 points are not in the run journal (points 4-6); the CSV leaves them out\n"
         "zor-cli: run 1: the run journal is damaged: 3 points it wrote are gone\n"},
    };
    const std::string pristine = ReadFile(journal);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Sql(journal, c.sql), "");
        EXPECT_EQ(RunZorCli({"runs"}, {}, &out, &err), c.runsExit) << err;
        EXPECT_TRUE(out.ends_with(c.runsSays)) << out;
        ASSERT_EQ(RunZorCli({"recover", "1", "-o", In("b.csv")}, {}, &out, &err), 4);
        EXPECT_EQ(err, c.recoverSays);
        EXPECT_EQ(ReadFile(dir / "b.csv"), expected);
        ASSERT_EQ(RunZorCli({"recover", "1", "-o", In("b.kelzord")}, {}, &out, &err), 4);
        EXPECT_NE(err.find("(points 4-6); the record file holds NaN for them\n"), std::string::npos) << err;
        const std::string record = ReadFile(dir / "b.kelzord");
        ASSERT_EQ(record.size(), 92u + 8 * 8 * 10);
        for (int point = 0; point < 10; ++point) {
            double value = 0.0;
            std::memcpy(&value, record.data() + 92 + 8 * point, sizeof value);  // output 1's values come first
            EXPECT_EQ(std::isnan(value), point >= 3 && point <= 5) << point;
        }
        // Back to the whole run for the next case.
        std::ofstream(journal, std::ios::binary | std::ios::trunc) << pristine;
    }
}

// Seen: "-o n$'\\xff'.kelzord" wrote n\xEF\xBF\xBD.kelzord (the replacement character's UTF-8), and info
// of a missing name read that other file.
TEST_F(ZorCli, RecordNamesKeepTheirBytes) {
    const std::string written = In("n\xff.kelzord");
    std::string err;
    ASSERT_EQ(RunZorCli({"measure", "--simulate=" + kModulesBench, "--interval", "0.1", "--points", "2", "-o", written,
                         "-o", In("n\xfe.csv")},
                        {}, nullptr, &err),
              0)
        << err;
    EXPECT_TRUE(fs::is_regular_file(written));
    EXPECT_TRUE(fs::is_regular_file(In("n\xfe.csv")));
    EXPECT_FALSE(fs::exists(In("n\xef\xbf\xbd.kelzord")));
    std::string out;
    ASSERT_EQ(RunZorCli({"info", written}, {}, &out, &err), 0) << err;
    EXPECT_NE(out.find("points 2\n"), std::string::npos) << out;

    // The decoded name of a missing file names another one that exists; that one is not read.
    fs::copy_file(written, In("m\xef\xbf\xbd.kelzord"));
    EXPECT_EQ(RunZorCli({"info", In("m\xff.kelzord")}, {}, &out, &err), 3);
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "zor-cli: " + In("m\xef\xbf\xbd.kelzord") + ": Cannot find this file.\n");
}

// Seen: a run with "-o fifo.csv" and nothing reading the pipe never ended. It ends now with the run's
// other files written and the pipe named with the reason.
TEST_F(ZorCli, APipeThatNothingReadsIsRefusedAtTheEndOfTheRun) {
    ASSERT_EQ(mkfifo(In("fifo.csv").c_str(), 0600), 0);
    std::string err;
    EXPECT_EQ(RunZorCli({"measure", "--simulate=" + kModulesBench, "--interval", "0.1", "--points", "1", "-o",
                         In("fifo.csv"), "-o", In("run.csv")},
                        {}, nullptr, &err),
              3);
    EXPECT_EQ(err, "zor-cli: " + In("fifo.csv") +
                       ": Cannot create this file. No program reads from this pipe, or the device is not there\n");
    EXPECT_EQ(ReadFile(dir / "run.csv"), "0.00,12.3400,0.00,0.5000\r\n");
}

}  // namespace
}  // namespace zor::test
