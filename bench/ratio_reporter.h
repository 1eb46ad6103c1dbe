// The console report of a benchmark program that prints ratios of its results after the run,
// and the main that runs it.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <set>
#include <string>
#include <vector>

// Keeps each benchmark's real time per iteration, in the report's time unit, by name: the
// median when repetitions give one, else the single run.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    // Plain text: a reporter of one's own does not follow --benchmark_color.
    RatioReporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const std::string& name = run.run_name.function_name;
            if (run.run_type == Run::RT_Iteration && run.iterations > 0 &&
                medians_.count(name) == 0) {
                times_[name] = run.GetAdjustedRealTime();
            } else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                times_[name] = run.GetAdjustedRealTime();
                medians_.insert(name);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    const std::map<std::string, double>& times() const { return times_; }

  private:
    std::map<std::string, double> times_;
    std::set<std::string> medians_;
};

// Runs the benchmarks the command line selects, then print_ratios(times) with the times kept.
template <typename PrintRatios>
int run_with_ratios(int argc, char** argv, PrintRatios print_ratios) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    print_ratios(reporter.times());
    benchmark::Shutdown();
    return 0;
}
