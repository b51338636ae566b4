#pragma once
// What every benchmark program shares: the reporter that keeps the time per iteration of every
// benchmark (the median when it is repeated), so that the figures a program prints come from this
// very run; the short run the test suite makes of each program; and the figure lines.
#include <benchmark/benchmark.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

// Colours only on a terminal, as the output is often kept in files.
class TRecordingReporter : public benchmark::ConsoleReporter {
public:
    TRecordingReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            if (run.error_occurred) {
                FFailed = true;
                continue;
            }
            const std::string key = run.run_name.function_name + "/" + run.run_name.args;
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median")
                FTimes[key] = run.GetAdjustedRealTime();
        }
    }
    // Times by "function/args", e.g. "BM_Scan/keyed:1".
    const std::map<std::string, double>& Times() const { return FTimes; }
    // The time of one benchmark; negative when it did not run or failed.
    double Time(const std::string& key) const {
        const auto found = FTimes.find(key);
        return found == FTimes.end() ? -1.0 : found->second;
    }
    // True when a benchmark reported an error (its own check failed).
    bool Failed() const { return FFailed; }

private:
    std::map<std::string, double> FTimes;
    bool FFailed = false;
};

// Set by BenchmarkArguments: every benchmark once over small inputs, as the test suite runs each
// program to show that it still builds and runs; its figures mean nothing.
inline bool ShortBenchRun = false;

// The command line for benchmark::Initialize: "--short" taken off and turned into the shortest
// measuring time, and the given flags put in front, so that a flag on the command line still wins.
inline std::vector<char*> BenchmarkArguments(int argc, char** argv, std::vector<const char*> flags = {}) {
    static char shortest[] = "--benchmark_min_time=0.000001";
    std::vector<char*> args{argv[0]};
    for (const char* flag : flags)
        args.push_back(const_cast<char*>(flag));
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--short") == 0) {
            ShortBenchRun = true;
            args.insert(args.begin() + 1, shortest);
        } else {
            args.push_back(argv[i]);
        }
    }
    return args;
}

// Runs the benchmarks that the command line given to benchmark::Initialize names into the reporter;
// false, after saying why on stderr, when a benchmark threw or reported an error.
inline bool RunBenchmarks(TRecordingReporter& reporter, const char* program) {
    try {
        benchmark::RunSpecifiedBenchmarks(&reporter);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", program, e.what());
        return false;
    }
    benchmark::Shutdown();
    if (reporter.Failed()) {
        std::fprintf(stderr, "%s: a benchmark reported an error\n", program);
        return false;
    }
    return true;
}

// Prints one figure on a line of its own, after the benchmarks' table. With KAVREL_BENCH_FIGURES
// naming a file, the line is also appended there, so that one run of all programs can show every
// figure together at its end.
inline void PrintFigure(const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::printf("%s\n", line);
    if (const char* file = std::getenv("KAVREL_BENCH_FIGURES"); file && *file) {
        if (FILE* figures = std::fopen(file, "a")) {
            std::fprintf(figures, "%s\n", line);
            std::fclose(figures);
        }
    }
}
