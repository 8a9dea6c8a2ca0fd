// Runs the registered benchmarks and then prints, for every pair named "<case>/engine" and
// "<case>/reference", how the engine's time compares with the reference's.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) m_times[run.benchmark_name()] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }

  void PrintRatios() const {
    const std::string suffix = "/engine";
    for (const auto& [name, time] : m_times) {
      if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix))
        continue;
      std::string base = name.substr(0, name.size() - suffix.size());
      auto reference = m_times.find(base + "/reference");
      if (reference == m_times.end() || reference->second <= 0) continue;
      printf("%-40s engine / reference = %.2f\n", base.c_str(), time / reference->second);
    }
  }

 private:
  std::map<std::string, double> m_times;
};

inline int RunWithRatios(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
