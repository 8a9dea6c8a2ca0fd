// Runs the registered benchmarks and then prints, for every pair named "<case>/engine" and
// "<case>/reference", how the engine's time compares with the reference's: wall time, or the CPU
// time of the benchmark's thread for single-threaded work on a shared machine, where other
// programs' load stretches the wall time of whichever side it happens to meet.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

enum class RatioTime { Wall, Cpu };

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit RatioReporter(RatioTime time = RatioTime::Wall) : m_time(time) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      m_times[run.benchmark_name()] =
          m_time == RatioTime::Cpu ? run.GetAdjustedCPUTime() : run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }

  // With repetitions the medians are compared, else the single runs.
  void PrintRatios() const {
    bool medians = false;
    for (const auto& entry : m_times) medians = medians || EndsWith(entry.first, "/engine_median");
    const std::string engine = medians ? "/engine_median" : "/engine";
    const std::string reference = medians ? "/reference_median" : "/reference";
    for (const auto& [name, time] : m_times) {
      if (name.size() <= engine.size() || !EndsWith(name, engine)) continue;
      std::string base = name.substr(0, name.size() - engine.size());
      auto found = m_times.find(base + reference);
      if (found == m_times.end() || found->second <= 0) continue;
      printf("%-40s engine / reference = %.2f%s\n", base.c_str(), time / found->second,
             medians ? " (medians)" : "");
    }
  }

 private:
  static bool EndsWith(const std::string& name, const std::string& suffix) {
    return name.size() >= suffix.size() &&
           name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
  }

  RatioTime m_time;
  std::map<std::string, double> m_times;
};

inline int RunWithRatios(int argc, char** argv, RatioTime time = RatioTime::Wall) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter(time);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
