// Runs the registered benchmarks and then prints, for every pair named "<case>/engine" and
// "<case>/reference", how the engine's time compares with the reference's.
//
// The machine is shared: each case runs several times (5 unless --benchmark_repetitions says
// otherwise), engine and reference interleaved in random order, and the ratio is taken between the
// medians of their CPU times, so other programs' load weighs on both sides alike.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      if (run.run_type == Run::RT_Iteration) m_times[run.run_name.str()].push_back(run.GetAdjustedCPUTime());
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
        m_medians[run.run_name.str()] = run.GetAdjustedCPUTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // The median time of a case, 0 when it did not run.
  double Median(const std::string& name) const {
    if (auto median = m_medians.find(name); median != m_medians.end()) return median->second;
    auto found = m_times.find(name);
    if (found == m_times.end() || found->second.empty()) return 0.0;
    std::vector<double> times = found->second;
    std::sort(times.begin(), times.end());
    size_t n = times.size();
    return n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
  }

  void PrintRatios() const {
    const std::string suffix = "/engine";
    std::map<std::string, double> names = m_medians;
    for (const auto& entry : m_times) names[entry.first] = 0;
    for (const auto& entry : names) {
      const std::string& name = entry.first;
      if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix))
        continue;
      std::string base = name.substr(0, name.size() - suffix.size());
      double engine = Median(name), reference = Median(base + "/reference");
      if (reference <= 0) continue;
      printf("%-40s engine / reference = %.2f\n", base.c_str(), engine / reference);
    }
  }

 private:
  std::map<std::string, std::vector<double>> m_times;
  std::map<std::string, double> m_medians;
};

// after, when given, prints more from the medians once the ratios are out.
inline int RunWithRatios(int argc, char** argv, const std::function<void(const RatioReporter&)>& after = {}) {
  std::vector<char*> args(argv, argv + argc);
  bool repetitionsGiven = false;
  for (int i = 1; i < argc; ++i) repetitionsGiven |= strncmp(argv[i], "--benchmark_repetitions", 23) == 0;
  char repetitions[] = "--benchmark_repetitions=5";
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  char aggregates[] = "--benchmark_display_aggregates_only=true";
  if (!repetitionsGiven) args.insert(args.begin() + 1, {repetitions, interleave, aggregates});
  int count = int(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  if (after) after(reporter);
  benchmark::Shutdown();
  return 0;
}
