// Interleaved measurement for the benchmark programs. Every selected benchmark runs once per round, all
// of them in each round, so that a change in the machine's load in between touches every figure alike;
// the ratios the goals are about are taken within each round, and reported as their median and their
// spread (lowest to highest) over the rounds. Times are the benchmark thread's CPU time, which other
// programs sharing the processor disturb less than the wall clock, unless a ratio says it is about the
// wall clock; the other kind of ratio is printed beside it.
#ifndef ZOR_BENCH_ROUNDREPORT_H
#define ZOR_BENCH_ROUNDREPORT_H

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace zor::bench {

// numerator / denominator, with the goal the figure must meet: at most (or at least) limit; a limit of 0
// states no goal. Wall-clock ratios are for work spread over several threads or processes, whose time the
// benchmark thread's CPU time does not see.
struct Ratio {
    const char* what;
    std::string numerator;
    std::string denominator;
    double limit = 0.0;
    bool atMost = true;
    bool wall = false;
};

class RoundReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
            std::string name = run.run_name.function_name;
            if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
            Times& times = m_times[name];
            times.cpu.resize(m_round + 1, 0.0);
            times.wall.resize(m_round + 1, 0.0);
            const double seconds = benchmark::GetTimeUnitMultiplier(run.time_unit);
            times.cpu[m_round] = run.GetAdjustedCPUTime() / seconds;
            times.wall[m_round] = run.GetAdjustedRealTime() / seconds;
        }
    }

    void NextRound() { ++m_round; }

    // Prints every ratio and returns whether every goal is met.
    bool ReportRatios(const std::vector<Ratio>& ratios) const {
        bool met = true;
        std::printf("\n%-58s %9s %19s %9s  %s\n", "ratio (CPU time, within each round)", "median", "spread",
                    "other", "goal");
        for (const Ratio& ratio : ratios) {
            const std::vector<double> cpu = Quotients(ratio, &Times::cpu);
            const std::vector<double> wall = Quotients(ratio, &Times::wall);
            const std::vector<double>& judged = ratio.wall ? wall : cpu;
            const std::vector<double>& other = ratio.wall ? cpu : wall;
            if (judged.empty()) continue;
            const double median = Median(judged);
            const auto [low, high] = std::minmax_element(judged.begin(), judged.end());
            char goal[64] = "";
            if (ratio.limit > 0.0) {
                const bool ok = ratio.atMost ? median <= ratio.limit : median >= ratio.limit;
                std::snprintf(goal, sizeof goal, "%s %g: %s", ratio.atMost ? "at most" : "at least", ratio.limit,
                              ok ? "met" : "MISSED");
                met = met && ok;
            }
            const std::string what = std::string(ratio.what) + (ratio.wall ? " (wall)" : "");
            std::printf("%-58s %9.3f %8.3f - %8.3f %9.3f  %s\n", what.c_str(), median, *low, *high, Median(other), goal);
        }
        std::printf("(%zu rounds)\n", m_round);
        return met;
    }

private:
    struct Times {
        std::vector<double> cpu;
        std::vector<double> wall;
    };

    std::vector<double> Quotients(const Ratio& ratio, std::vector<double> Times::*which) const {
        const auto top = m_times.find(ratio.numerator);
        const auto bottom = m_times.find(ratio.denominator);
        std::vector<double> quotients;
        if (top == m_times.end() || bottom == m_times.end()) return quotients;
        const std::vector<double>& a = top->second.*which;
        const std::vector<double>& b = bottom->second.*which;
        for (std::size_t r = 0; r < std::min(a.size(), b.size()); ++r) {
            if (a[r] > 0.0 && b[r] > 0.0) quotients.push_back(a[r] / b[r]);
        }
        return quotients;
    }

    static double Median(std::vector<double> values) {
        if (values.empty()) return 0.0;
        std::sort(values.begin(), values.end());
        const std::size_t middle = values.size() / 2;
        return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
    }

    std::map<std::string, Times> m_times;
    std::size_t m_round = 0;
};

// Takes --rounds=N (default 5, at least 3) off the command line, runs the selected benchmarks round by
// round, each round in its own random order, and prints the ratios. Returns the program's exit status: 0
// when every goal is met, 2 otherwise.
inline int RunRounds(int argc, char** argv, const std::vector<Ratio>& ratios) {
    int rounds = 5;
    static char shuffle[] = "--benchmark_enable_random_interleaving=true";
    std::vector<char*> arguments{argv[0], shuffle};
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.rfind("--rounds=", 0) == 0) {
            rounds = std::max(3, std::atoi(argument.c_str() + 9));
        } else {
            arguments.push_back(argv[i]);
        }
    }
    int count = static_cast<int>(arguments.size());
    arguments.push_back(nullptr);
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) return 1;
    RoundReporter reporter;
    for (int round = 0; round < rounds; ++round) {
        std::printf("-- round %d of %d\n", round + 1, rounds);
        benchmark::RunSpecifiedBenchmarks(&reporter);
        reporter.NextRound();
    }
    const bool met = reporter.ReportRatios(ratios);
    benchmark::Shutdown();
    return met ? 0 : 2;
}

}  // namespace zor::bench

#endif  // ZOR_BENCH_ROUNDREPORT_H
