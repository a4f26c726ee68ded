// The C interface against what it stands on: a full record (8 x 1,000,000 points) loaded through zor.h
// into the caller's arrays against one read() of the same file into memory (goal: at most 1.2x), and a
// session's run of 20 points against zor-cli measure's run of 20 points on the same bench (goal: the
// session no slower, wall clock). First checks that the load gives the file's bytes.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "RoundReport.h"
#include "RunProgram.h"
#include "zor.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kPoints = ZOR_MAX_POINTS;
constexpr std::size_t kValues = kPoints * ZOR_CHANNELS;
constexpr int kRunPoints = 20;

// The folder is made on the first call and its path kept for the rest of the program. The process
// id in the name keeps two benchmarks running at once out of each other's files.
const fs::path& Folder() {
    static const fs::path folder = [] {
        fs::path made = fs::temp_directory_path() / ("zor-capi-bench-" + std::to_string(::getpid()));
        fs::create_directories(made);
        return made;
    }();
    return folder;
}

std::string RecordPath() { return (Folder() / "full.kelzord").string(); }

// The caller's arrays, touched once before any measurement, as a program's own buffers would be.
std::vector<double>& Values() {
    static std::vector<double> values(kValues, 0.0);
    return values;
}

// Holds the whole file: 92 bytes of settings, then the values, so 92 + 8,000,000 * 8 = 64,000,092
// bytes for a full record. PlainRead takes its length from this buffer, so the 92 here and the one
// in LoadGivesTheFilesBytes must change together.
std::vector<char>& Bytes() {
    static std::vector<char> bytes(92 + kValues * sizeof(double), '\0');
    return bytes;
}

bool MakeRecord() {
    std::vector<double>& values = Values();
    // The values repeat only every 9973 steps, from 1/3 up to 9.972 + 1/3, so a block loaded to
    // the wrong place would hardly ever compare equal.
    for (std::size_t i = 0; i < kValues; ++i) values[i] = static_cast<double>(i % 9973) * 0.001 + 1.0 / 3.0;
    zor_record_settings settings = {0.1, 20.0, 0.0, {0.5, 0.6, 0.7, 0.8, 0.5, 0.5, 0.5, 0.5}, ZOR_MAX_POINTS};
    return zor_record_file_save(RecordPath().c_str(), &settings, values.data(), kPoints) == ZOR_OK;
}

bool PlainRead() {
    const int fd = ::open(RecordPath().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::vector<char>& bytes = Bytes();
    std::size_t done = 0;
    // One read() may return fewer bytes than asked for, so the loop goes on from where the last
    // one ended. End of file or an error leaves done short, and the final comparison turns that
    // into a failure.
    while (done < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
    }
    ::close(fd);
    return done == bytes.size();
}

bool CapiLoad() {
    zor_record_settings settings;
    return zor_record_file_load(RecordPath().c_str(), &settings, Values().data(), kPoints) == ZOR_OK &&
           settings.count == ZOR_MAX_POINTS;
}

// The loaded values are the file's bytes after its settings (a little-endian host).
bool LoadGivesTheFilesBytes() {
    // MakeRecord left the very values it saved in this array. Without the zeros, a load that
    // stored nothing would still pass the comparison.
    std::fill(Values().begin(), Values().end(), 0.0);
    return CapiLoad() && PlainRead() && std::memcmp(Bytes().data() + 92, Values().data(), kValues * sizeof(double)) == 0;
}

void BM_CapiLoadFullRecord(benchmark::State& state) {
    for (auto _ : state) {
        if (!CapiLoad()) {
            state.SkipWithError("zor_record_file_load failed");
            break;
        }
        benchmark::DoNotOptimize(Values().data());
    }
}

void BM_PlainReadOfTheFile(benchmark::State& state) {
    for (auto _ : state) {
        if (!PlainRead()) {
            state.SkipWithError("read() failed");
            break;
        }
        benchmark::DoNotOptimize(Bytes().data());
    }
}

zor_bench* Bench() {
    // Opened once and shared by all iterations of BM_SessionRun. The pointer starts as null, which
    // that benchmark checks before it starts a session.
    static zor_bench* bench = [] {
        zor_bench* opened = nullptr;
        zor_bench_open(ZOR_BACKEND_SIMULATED, ZOR_CAPI_BENCH_FILE, &opened);
        return opened;
    }();
    return bench;
}

void BM_SessionRun(benchmark::State& state) {
    zor_session_settings settings;
    zor_session_settings_init(&settings);
    // Interval, point limit and the missing journal mirror the options BM_ZorCliRun passes. Change
    // them in both places, or the ratio compares different runs.
    settings.interval = 0.1;
    settings.point_limit = kRunPoints;
    settings.journal = 0;
    for (auto _ : state) {
        zor_session* session = nullptr;
        if (Bench() == nullptr || zor_session_start(Bench(), &settings, &session) != ZOR_OK) {
            state.SkipWithError("the session did not start");
            break;
        }
        // Any status but ZOR_OK ends the loop below, whether the run is complete or has failed.
        // The count tells the two apart.
        int points = 0;
        zor_point point;
        while (zor_session_next_point(session, 5.0, &point) == ZOR_OK) ++points;
        // Released before the count is checked, so that the error path gives the session back too.
        zor_session_release(session);
        if (points != kRunPoints) {
            state.SkipWithError("the session stored another number of points");
            break;
        }
    }
}

void BM_ZorCliRun(benchmark::State& state) {
    const std::string output = (Folder() / "run.csv").string();
    for (auto _ : state) {
        const int status = zor::bench::RunProgram({ZOR_CLI_PROGRAM, "measure", "--simulate=" ZOR_CAPI_BENCH_FILE,
                                                   "--interval", "0.1", "--points", std::to_string(kRunPoints),
                                                   "--no-journal", "-o", output});
        if (status != 0) {
            state.SkipWithError("zor-cli measure failed");
            break;
        }
    }
}

BENCHMARK(BM_CapiLoadFullRecord)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PlainReadOfTheFile)->Unit(benchmark::kMillisecond)->Iterations(5);
// Wall clock, because a run mostly waits for its interval and zor-cli works in another process;
// this process's CPU time would show neither.
BENCHMARK(BM_SessionRun)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_ZorCliRun)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // The record must be saved before it can be loaded and compared.
    if (!MakeRecord() || !LoadGivesTheFilesBytes()) {
        std::fprintf(stderr, "capi_bench: the record loaded through zor.h differs from the file\n");
        return 1;
    }
    using zor::bench::Ratio;
    const std::vector<Ratio> ratios = {
        {"zor.h load of a full record / read() of the file", "BM_CapiLoadFullRecord", "BM_PlainReadOfTheFile", 1.2},
        {"session of 20 points / zor-cli measure of 20 points", "BM_SessionRun", "BM_ZorCliRun", 1.0, true, true},
    };
    const int status = zor::bench::RunRounds(argc, argv, ratios);
    // Removed only after the last round, since the load and read benchmarks use the record and
    // zor-cli writes its CSV here.
    fs::remove_all(Folder());
    return status;
}
