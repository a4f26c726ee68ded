// zor-cli recover of a journaled 1,000,000-point run of eight channels to a record file, against what the
// job cannot do without: SQLite reading every value of the run (a sum over them) and writing and syncing
// the record file's 64 MB. The recovered file must hold the run's values before anything is measured.
// All run interleaved, in rounds (RoundReport.h), on the wall clock: the command is another process.
#include <benchmark/benchmark.h>

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "FileWrites.h"
#include "JournalRun.h"
#include "RecordFile.h"
#include "RoundReport.h"
#include "RunJournal.h"
#include "RunProgram.h"
#include "TestZorDoc.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRunPoints = CTestZorDoc::kMaxPoints;

double ValueOf(int ch, int index) { return 0.001 * index + ch; }

const fs::path& Folder() {
    static const fs::path folder = [] {
        std::string pattern = (fs::temp_directory_path() / "zor-recover-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(Folder(), ignored);
        });
        return fs::path(pattern);
    }();
    return folder;
}

// The journal of zor-cli and Zor under the bench's own state folder, holding run 1.
fs::path JournalPath() { return Folder() / "state" / "Zor" / "journal.sqlite3"; }

bool WriteJournal() { return zor::bench::WriteJournalRun(JournalPath(), kRunPoints, ValueOf); }

int RecoverCommand(const fs::path& output) {
    return zor::bench::RunProgram({ZOR_CLI_PROGRAM, "recover", "1", "-o", output.string()});
}

// The journal is written once, and zor-cli's recovered record must hold every value of the run.
bool Prepared() {
    static const bool prepared = [] {
        ::setenv("XDG_STATE_HOME", (Folder() / "state").c_str(), 1);
        if (!WriteJournal()) return false;
        const fs::path output = Folder() / "check.kelzord";
        if (RecoverCommand(output) != 0) return false;
        CTestZorDoc doc(CTestZorDoc::IntervalProfile::Untouched);
        if (zor::LoadRecordFile(doc, output) != zor::RecordFileStatus::Ok || doc.m_nCount != kRunPoints) return false;
        for (int ch = 0; ch < CTestZorDoc::kChannels; ++ch) {
            for (int index = 0; index < kRunPoints; index += 997) {
                if (doc.m_dValue[ch][index] != ValueOf(ch, index)) return false;
            }
        }
        fs::remove(output);
        return true;
    }();
    return prepared;
}

void BM_RecoverCommand(benchmark::State& state) {
    if (!Prepared()) {
        state.SkipWithError("the journal could not be written or zor-cli recover does not give its run back");
        return;
    }
    const fs::path output = Folder() / "recovered.kelzord";
    for (auto _ : state) {
        if (RecoverCommand(output) != 0) {
            state.SkipWithError("zor-cli recover failed");
            break;
        }
    }
    fs::remove(output);
}

// Every value of the run, read by SQLite itself.
bool SumRun(double* sum) {
    sqlite3* db = nullptr;
    bool ok = sqlite3_open_v2(JournalPath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
    sqlite3_stmt* query = nullptr;
    ok = ok && sqlite3_prepare_v2(db, "SELECT total(time + v0 + v1 + v2 + v3 + v4 + v5 + v6 + v7) FROM point WHERE run = 1",
                                  -1, &query, nullptr) == SQLITE_OK;
    ok = ok && sqlite3_step(query) == SQLITE_ROW;
    if (ok) *sum = sqlite3_column_double(query, 0);
    sqlite3_finalize(query);
    sqlite3_close(db);
    return ok;
}

void BM_SqliteSumAndWriteSync(benchmark::State& state) {
    if (!Prepared()) {
        state.SkipWithError("the journal could not be written");
        return;
    }
    const std::vector<char> bytes(std::size_t{kRunPoints} * CTestZorDoc::kChannels * sizeof(double), '\1');
    const fs::path output = Folder() / "synced.bin";
    for (auto _ : state) {
        double sum = 0.0;
        if (!SumRun(&sum) || !zor::bench::WriteFile(output, bytes.data(), bytes.size(), zor::bench::Sync::Yes)) {
            state.SkipWithError("reading the journal or writing the file failed");
            break;
        }
        benchmark::DoNotOptimize(sum);
    }
    fs::remove(output);
}

BENCHMARK(BM_RecoverCommand)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_SqliteSumAndWriteSync)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    using zor::bench::Ratio;
    const std::vector<Ratio> ratios = {
        {"zor-cli recover / SQLite sum of the run + writing and syncing 64 MB", "BM_RecoverCommand",
         "BM_SqliteSumAndWriteSync", 2.0, true, true},
    };
    return zor::bench::RunRounds(argc, argv, ratios);
}
