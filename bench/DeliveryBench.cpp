// zor-cli sync of a journaled 1,000,000-point run into a PostgreSQL 15 server of the benchmark's own,
// against psql's \copy of the same rows from a CSV file into the same table: what the server itself needs
// to take the rows. Before anything is measured, the delivered rows must equal the journal's. Both run
// interleaved, in rounds (RoundReport.h), on the wall clock: the work is in other processes.
#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "JournalRun.h"
#include "PgTestServer.h"
#include "RoundReport.h"
#include "RunJournal.h"
#include "RunProgram.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRunPoints = 1000000;

double ValueOf(int ch, int index) { return 0.001 * index + ch + 1.0 / 3.0; }

zor::test::PgTestServer& Server() {
    static zor::test::PgTestServer server;
    return server;
}

fs::path StateFolder() { return Server().Folder() / "bench-state"; }
fs::path JournalPath() { return StateFolder() / "Zor" / "journal.sqlite3"; }
fs::path CsvPath() { return Server().Folder() / "points.csv"; }
std::string Conninfo() { return Server().Conninfo("zor"); }

std::string Number(double value) {
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

bool WriteJournal() { return zor::bench::WriteJournalRun(JournalPath(), kRunPoints, ValueOf); }

// The same rows as CSV, every number with the digits that give its bits back.
bool WriteCsv(const std::string& uid) {
    std::ofstream out(CsvPath());
    std::string line;
    for (int index = 0; index < kRunPoints; ++index) {
        line = uid + "," + std::to_string(index) + "," + Number(index * 0.1);
        for (int ch = 0; ch < zor::kJournalChannels; ++ch) line += "," + Number(ValueOf(ch, index));
        out << line << '\n';
    }
    return static_cast<bool>(out.flush());
}

bool ForgetDelivery() {
    sqlite3* db = nullptr;
    const bool ok = sqlite3_open(JournalPath().c_str(), &db) == SQLITE_OK &&
                    sqlite3_exec(db, "DELETE FROM delivery", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

bool EmptyPoints() { return Server().Admin("TRUNCATE points", "zor"); }

int SyncCommand() { return zor::bench::RunProgram({ZOR_CLI_PROGRAM, "sync", "--database", Conninfo()}); }

int PsqlCopy() {
    return zor::bench::RunProgram({"/usr/bin/psql", "-X", "-q", "-h", Server().Folder().string(), "-U", "bench", "-d", "zor",
                                   "-c", "\\copy points FROM '" + CsvPath().string() + "' CSV"});
}

// The server, the journal, the CSV, and a first delivery whose rows must be the journal's.
bool Prepared() {
    static const bool prepared = [] {
        const auto failed = [](const char* what) {
            std::fprintf(stderr, "delivery_bench: %s\n", what);
            return false;
        };
        if (!Server().Problem().empty() || !Server().CreateDatabase("zor")) return failed("the server did not start");
        ::setenv("XDG_STATE_HOME", StateFolder().c_str(), 1);
        ::setenv("PGPASSFILE", Server().Passfile().c_str(), 1);
        if (!WriteJournal()) return failed("the journal could not be written");
        if (SyncCommand() != 0) return failed("zor-cli sync failed");
        std::string error;
        const auto journal = zor::RunJournal::OpenForReading(JournalPath(), &error);
        if (!journal) return failed("the journal cannot be read");
        const std::string uid = journal->ListRuns().at(0).uid;
        if (!WriteCsv(uid)) return failed("the CSV could not be written");
        // Every value's exact text, in index order (a sum would depend on the order parallel workers add in).
        const std::string sum = "SELECT count(*), md5(string_agg(concat_ws(',', idx, time_s, current_1, current_2,"
                                " current_3, current_4, current_5, current_6, current_7, current_8), ';' ORDER BY idx))"
                                " FROM points";
        const auto delivered = Server().Rows(sum, "zor");
        if (!EmptyPoints() || PsqlCopy() != 0) return failed("psql \\copy failed");
        const auto copied = Server().Rows(sum, "zor");
        if (delivered.empty() || delivered != copied || delivered[0][0] != std::to_string(kRunPoints)) {
            return failed("the delivered rows differ from the CSV's");
        }
        return true;
    }();
    return prepared;
}

void BM_ZorCliSync(benchmark::State& state) {
    if (!Prepared()) {
        state.SkipWithError("the server could not be started, or zor-cli sync does not deliver the run as psql copies it");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        const bool ready = EmptyPoints() && ForgetDelivery();
        state.ResumeTiming();
        if (!ready || SyncCommand() != 0) {
            state.SkipWithError("zor-cli sync failed");
            break;
        }
    }
}

void BM_PsqlCopyCsv(benchmark::State& state) {
    if (!Prepared()) {
        state.SkipWithError("the server could not be started");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        const bool ready = EmptyPoints();
        state.ResumeTiming();
        if (!ready || PsqlCopy() != 0) {
            state.SkipWithError("psql \\copy failed");
            break;
        }
    }
}

BENCHMARK(BM_ZorCliSync)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_PsqlCopyCsv)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    using zor::bench::Ratio;
    const std::vector<Ratio> ratios = {
        {"zor-cli sync of 1,000,000 points / psql \\copy of their CSV", "BM_ZorCliSync", "BM_PsqlCopyCsv", 1.5, true,
         true},
    };
    return zor::bench::RunRounds(argc, argv, ratios);
}
