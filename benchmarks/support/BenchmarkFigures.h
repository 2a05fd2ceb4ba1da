// BenchmarkFigures.h: what the benchmark programs share: the machine's load
// average to print beside the figures, and a reporter that keeps each
// benchmark's time per iteration for the closing table of figures.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

// The three figures of /proc/loadavg, "1.05 0.98 0.77".
inline std::string LoadAverage()
{
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// Keeps the real time per iteration of each benchmark measured in
// nanoseconds (the median when run with repetitions), by function name.
class FigureReporterBase : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.error_occurred || run.time_unit != benchmark::kNanosecond)
                continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (median || (run.run_type == Run::RT_Iteration && !m_medians.contains(run.run_name.function_name)))
                m_times[run.run_name.function_name] = run.GetAdjustedRealTime();
            if (median)
                m_medians[run.run_name.function_name] = true;
        }
    }

protected:
    const std::map<std::string, double> &Times() const { return m_times; }
    // 0 when the benchmark did not run.
    double Time(const std::string &name) const
    {
        const auto found = m_times.find(name);
        return found != m_times.end() ? found->second : 0;
    }

private:
    std::map<std::string, double> m_times;
    std::map<std::string, bool> m_medians;
};

// A benchmark program's main: the load average before and after the runs,
// the runs through `reporter`, then its closing table of figures. Exit
// status 0 when every figure is met, 1 when one is missed, 2 for arguments
// Google Benchmark does not know.
template <typename Reporter>
int RunWithFigures(int argc, char **argv, Reporter &reporter)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    std::printf("load average: %s\n", LoadAverage().c_str());
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::printf("load average at the end: %s\n", LoadAverage().c_str());
    return reporter.PrintFigures() ? 0 : 1;
}
