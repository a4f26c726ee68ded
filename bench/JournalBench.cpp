// The run journal. On the measuring thread: what journaling one stored point costs (the cycle reads the
// record's eight slots and hands them over; the tick also asks for notices), goal under 20 us. On the
// writer thread: a whole 1,000,000-point run of eight channels written as fast as the writer can, against
// the 10 points a second the shortest interval asks for, and one commit at the pace of a run (two points
// every 200 ms), whose sync bounds how busy the writer is. The journal lives in a temporary folder on the
// file system of $TMPDIR (default /tmp).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "JournalWriter.h"
#include "RunJournal.h"
#include "TestZorDoc.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRunPoints = 1000000;
constexpr double kGoalMicroseconds = 20.0;
constexpr double kRunPointsPerSecond = 10.0;  // interval 0.1 s

class TempJournal {
public:
    TempJournal() {
        std::string pattern = (fs::temp_directory_path() / "zor-journal-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        m_dir = pattern;
    }
    ~TempJournal() {
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }
    fs::path Path() const { return m_dir / "journal.sqlite3"; }

private:
    fs::path m_dir;
};

CTestZorDoc& Record() {
    static const std::unique_ptr<CTestZorDoc> doc = [] {
        auto made = std::make_unique<CTestZorDoc>();
        for (int ch = 0; ch < CTestZorDoc::kChannels; ++ch) {
            for (int k = 0; k < CTestZorDoc::kMaxPoints; ++k) made->m_dValue[ch][k] = 0.001 * k + ch;
        }
        return made;
    }();
    return *doc;
}

zor::RunSettings EightChannels() {
    zor::RunSettings run;
    run.interval = 0.1;
    for (int ch = 0; ch < zor::kJournalChannels; ++ch) {
        run.present[ch] = true;
        run.serial[ch] = "SERIAL-" + std::to_string(ch);
    }
    return run;
}

// What the cycle hands the writer per stored point.
inline void AddRecordPoint(zor::JournalWriter& writer, const CTestZorDoc& doc, int index) {
    double values[zor::kJournalChannels];
    for (int ch = 0; ch < zor::kJournalChannels; ++ch) values[ch] = doc.m_dValue[ch][index];
    writer.AddPoint(index, index * 0.1, values);
}

// The point, and the tick's question for notices.
inline void JournalOnePoint(zor::JournalWriter& writer, const CTestZorDoc& doc, int index) {
    AddRecordPoint(writer, doc, index);
    benchmark::DoNotOptimize(writer.TakeNotice());
}

void BM_JournalPointOnMeasuringThread(benchmark::State& state) {
    TempJournal dir;
    zor::JournalWriter writer(dir.Path());
    const CTestZorDoc& doc = Record();
    writer.BeginRun(EightChannels());
    int index = 0;
    for (auto _ : state) {
        JournalOnePoint(writer, doc, index);
        // Let the writer catch up now and then, outside the measurement, so no point is left out.
        if (++index % 4096 == 0) {
            state.PauseTiming();
            writer.Flush();
            if (index >= kRunPoints) index = 0;
            state.ResumeTiming();
        }
    }
    writer.Flush();
    if (writer.DroppedPoints() != 0) state.SkipWithError("points were left out: the measurement is not of a hand-over");
}
BENCHMARK(BM_JournalPointOnMeasuringThread)->Iterations(1000000);

void BM_WriterMillionPointRun(benchmark::State& state) {
    const CTestZorDoc& doc = Record();
    std::uintmax_t bytes = 0;
    for (auto _ : state) {
        TempJournal dir;
        zor::JournalWriter writer(dir.Path());
        writer.BeginRun(EightChannels());
        for (int index = 0; index < kRunPoints; ++index) {
            AddRecordPoint(writer, doc, index);
            if ((index + 1) % 4096 == 0) writer.Flush();  // the queue is never overrun
        }
        writer.EndRun(zor::RunEnd::Stopped);
        writer.Flush();
        state.PauseTiming();
        if (writer.DroppedPoints() != 0) state.SkipWithError("points were left out");
        std::error_code ignored;
        bytes = fs::file_size(dir.Path(), ignored) + fs::file_size(dir.Path().string() + "-wal", ignored);
        auto journal = zor::RunJournal::Open(dir.Path(), nullptr);
        if (!journal || journal->ListRuns().back().points != kRunPoints) state.SkipWithError("the run is incomplete");
        state.ResumeTiming();
    }
    state.counters["points_per_s"] = benchmark::Counter(double{kRunPoints} * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["bytes_per_point"] = static_cast<double>(bytes) / kRunPoints;
}
BENCHMARK(BM_WriterMillionPointRun)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// Two points and a commit, as at interval 0.1 s with a commit every 200 ms.
void BM_WriterCommitAtRunPace(benchmark::State& state) {
    TempJournal dir;
    zor::JournalWriter writer(dir.Path());
    const CTestZorDoc& doc = Record();
    writer.BeginRun(EightChannels());
    int index = 0;
    for (auto _ : state) {
        for (int k = 0; k < 2; ++k, ++index) AddRecordPoint(writer, doc, index);
        writer.Flush();
    }
}
BENCHMARK(BM_WriterCommitAtRunPace)->Unit(benchmark::kMillisecond)->Iterations(200)->UseRealTime();

class GoalReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) m_failed = true;
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median") {
                m_seconds[run.run_name.function_name] =
                    run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
                if (run.counters.count("points_per_s")) m_pointsPerSecond = run.counters.at("points_per_s");
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    bool ReportGoals() const {
        bool met = !m_failed;
        if (const double perPoint = Seconds("BM_JournalPointOnMeasuringThread") * 1e6; perPoint > 0) {
            std::printf("measuring thread per stored point: %.3f us (goal: under %.0f us)\n", perPoint, kGoalMicroseconds);
            met = met && perPoint < kGoalMicroseconds;
        }
        if (m_pointsPerSecond > 0) {
            std::printf("writer over a 1,000,000-point run of 8 channels: %.0f points/s, %.0f times the %.0f a run needs\n",
                        m_pointsPerSecond, m_pointsPerSecond / kRunPointsPerSecond, kRunPointsPerSecond);
            met = met && m_pointsPerSecond > kRunPointsPerSecond;
        }
        if (const double commit = Seconds("BM_WriterCommitAtRunPace"); commit > 0) {
            std::printf("one commit of two points, synced: %.2f ms, the writer busy %.1f %% of a run's time\n",
                        commit * 1e3, 100.0 * commit / 0.2);
        }
        return met;
    }

private:
    double Seconds(const std::string& name) const {
        const auto found = m_seconds.find(name);
        return found == m_seconds.end() ? 0.0 : found->second;
    }

    std::map<std::string, double> m_seconds;
    double m_pointsPerSecond = 0.0;
    bool m_failed = false;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    GoalReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const bool met = reporter.ReportGoals();
    benchmark::Shutdown();
    return met ? 0 : 2;
}
