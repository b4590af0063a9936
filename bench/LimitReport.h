#pragma once

// Runs the registered Google Benchmark cases and prints each figure beside the
// physical limit measured in the same run, with their ratio. The comparison
// uses the median of many short repetitions run in random order, so that a
// busy spell of a shared machine falls on figure and limit alike. The target
// is judged on wall-clock time; the ratio of CPU time (the process's own work,
// which other load barely moves) is shown beside it as a check.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace bench {

// A figure of the program, the benchmark that measures its limit, and the
// ratio it must stay within (0 for a figure shown for information only).
struct Times {
    double real = -1;
    double cpu = -1;
};

struct Comparison {
    std::string figure;
    std::string limit;
    double target;
    std::string label;
};

class MedianCollector final : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                m_median[run.run_name.function_name] = times(run);
            else if (run.run_type == Run::RT_Iteration)
                m_single[run.run_name.function_name] = times(run);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // The median, or the single repetition when only one was asked for.
    Times value(const std::string &name) const
    {
        if (auto it = m_median.find(name); it != m_median.end())
            return it->second;
        if (auto it = m_single.find(name); it != m_single.end())
            return it->second;
        return {};
    }

private:
    static Times times(const Run &run)
    {
        const double unit = benchmark::GetTimeUnitMultiplier(run.time_unit);
        return {run.GetAdjustedRealTime() / unit, run.GetAdjustedCPUTime() / unit};
    }
    std::map<std::string, Times> m_median;
    std::map<std::string, Times> m_single;
};

inline std::string formatTime(double seconds)
{
    char text[32];
    if (seconds >= 1)
        std::snprintf(text, sizeof text, "%.3f s", seconds);
    else if (seconds >= 1e-3)
        std::snprintf(text, sizeof text, "%.3f ms", seconds * 1e3);
    else
        std::snprintf(text, sizeof text, "%.1f us", seconds * 1e6);
    return text;
}

// One "RESULT" line per figure, tab-separated, for scripts/bench.sh to gather:
// label, figure, limit, ratio, target, met, CPU-time ratio.
inline void printResult(const std::string &label, const std::string &figure,
                        const std::string &limit, double ratio, const std::string &target,
                        const std::string &met, const std::string &cpuRatio)
{
    std::printf("RESULT\t%s\t%s\t%s\t%.3fx\t%s\t%s\t%s\n", label.c_str(), figure.c_str(),
                limit.c_str(), ratio, target.c_str(), met.c_str(), cpuRatio.c_str());
}

// Default flags: repetitions interleaved at random, so that a slow spell of
// the machine falls on figure and limit alike. Command-line flags still win.
inline int runAndCompare(int argc, char **argv, const std::vector<Comparison> &comparisons)
{
    std::vector<char *> args{argv[0]};
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    std::string repetitions = "--benchmark_repetitions=25";
    std::string minTime = "--benchmark_min_time=0.1";
    args.push_back(interleave.data());
    args.push_back(repetitions.data());
    args.push_back(minTime.data());
    for (int i = 1; i < argc; ++i)
        args.push_back(argv[i]);
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 2;

    MedianCollector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();

    std::printf("\n%-30s %12s %12s %8s %8s %4s %10s\n", "figure (median, wall)", "time", "limit",
                "ratio", "target", "met", "CPU ratio");
    for (const Comparison &c : comparisons) {
        const Times figure = collector.value(c.figure);
        const Times limit = collector.value(c.limit);
        if (figure.real < 0 || limit.real <= 0)
            continue; // filtered out on the command line
        const double ratio = figure.real / limit.real;
        char cpuRatio[16];
        std::snprintf(cpuRatio, sizeof cpuRatio, "%.3fx", figure.cpu / limit.cpu);
        char target[16] = "-";
        if (c.target > 0)
            std::snprintf(target, sizeof target, "<=%.1fx", c.target);
        const std::string met = c.target > 0 ? (ratio <= c.target ? "yes" : "no") : "-";
        std::printf("%-30s %12s %12s %7.3fx %8s %4s %10s\n", c.figure.c_str(),
                    formatTime(figure.real).c_str(), formatTime(limit.real).c_str(), ratio, target,
                    met.c_str(), cpuRatio);
        printResult(c.label, formatTime(figure.real), formatTime(limit.real), ratio, target, met,
                    cpuRatio);
    }
    std::fflush(stdout);
    return 0; // a missed target is a finding to report, not a failed build step
}

} // namespace bench
