#pragma once
// Keeps the time per iteration of every benchmark (the median when it is repeated), so that the
// ratios a benchmark prints come from this very run. Colours only on a terminal, as the output is
// often kept in files.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <exception>
#include <map>
#include <string>
#include <unistd.h>

class TRecordingReporter : public benchmark::ConsoleReporter {
public:
    TRecordingReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            if (run.error_occurred)
                continue;
            const std::string key = run.run_name.function_name + "/" + run.run_name.args;
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median")
                FTimes[key] = run.GetAdjustedRealTime();
        }
    }
    // Times by "function/args", e.g. "BM_Scan/keyed:1".
    const std::map<std::string, double>& Times() const { return FTimes; }

private:
    std::map<std::string, double> FTimes;
};

// Runs the benchmarks that the command line given to benchmark::Initialize names into the reporter;
// false, after saying why on stderr, when a benchmark threw.
inline bool RunBenchmarks(TRecordingReporter& reporter, const char* program) {
    try {
        benchmark::RunSpecifiedBenchmarks(&reporter);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", program, e.what());
        return false;
    }
    benchmark::Shutdown();
    return true;
}
