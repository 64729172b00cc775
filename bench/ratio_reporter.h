// A console reporter that keeps each benchmark's real time per iteration, so that a
// benchmark's main can print how the work compares with its floor measured in the same run.
// With repetitions it also keeps the median of each benchmark's repetitions, by its name
// and arguments ("BM_Load", "BM_Bare/15"): run with random interleaving, the work and its
// floor take turns, and the medians see the same load on the machine.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace ulvo::bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
                seconds[run.benchmark_name()] = run.real_accumulated_time / static_cast<double>(run.iterations);
                for (const auto& [name, counter] : run.counters) counters[run.benchmark_name()][name] = counter.value;
            }
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                const std::string& args = run.run_name.args;
                medians[run.run_name.function_name + (args.empty() ? "" : "/" + args)] =
                    run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            }
        }
    }
    std::map<std::string, double> seconds;  // by benchmark name
    std::map<std::string, double> medians;  // seconds, by function name and arguments
    std::map<std::string, std::map<std::string, double>> counters;  // by benchmark name

    // The counters of the benchmark whose name begins with prefix; empty when none ran.
    std::map<std::string, double> countersOf(const std::string& prefix) const {
        for (const auto& [name, values] : counters) {
            if (name.rfind(prefix, 0) == 0) return values;
        }
        return {};
    }
};

// benchmark::Initialize with the repetitions of all benchmarks taking turns in random
// order, unless the command line says otherwise.
inline void initializeInterleaved(int argc, char** argv) {
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    static std::vector<char*> args;
    args.assign(argv, argv + argc);
    args.insert(args.begin() + 1, interleave);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
}

}  // namespace ulvo::bench
