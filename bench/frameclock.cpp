// The frame clock's per-frame cost (UpdateTime: one counter read and the smoothing) against the
// reference of reading the monotonic clock alone.
#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>

#include "engine/system/_wintel/zsyscomwintel.h"
#include "engine/system/_wintel/zsysmemwintel.h"
#include "engine/system/zsysinterface.h"
#include "platform/win/pwinclock.h"

namespace {

// The portable system interface on the platform's clocks, without a window.
class ClockOnly : public ZSysInterfacePack {
 public:
  bool Initialise() override { return true; }
  void RunMain(const char*) override {}
  s64 ReadCycleCounter(const char*, int) override { return PlatformReadCycleCounter(); }

 protected:
  bool ReadPerformanceCounter(s64* value) override { return PlatformQueryPerformanceCounter(value); }
  long ReadProcessClock() override { return PlatformProcessClock(); }
  s64 CycleCounterFrequency() override { return PlatformCounterFrequency; }
};

double g_referenceNanoseconds = 0.0;

double NanosecondsPerIteration(const std::chrono::steady_clock::time_point& start, benchmark::State& state) {
  std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
  return state.iterations() ? elapsed.count() / double(state.iterations()) : 0.0;
}

void ReferenceClockRead(benchmark::State& state) {
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    benchmark::DoNotOptimize(now);
  }
  g_referenceNanoseconds = NanosecondsPerIteration(start, state);
}

void UpdateTime(benchmark::State& state) {
  ZSysComWintel log;
  ZSysMemWintel memory(0, -1, 0);
  ClockOnly system;
  system.MeasureCpuSpeed();
  system.ResetTime();
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    system.UpdateTime();
    benchmark::DoNotOptimize(system.GetEngineTime());
  }
  // How many clock reads one frame's time update costs.
  if (g_referenceNanoseconds > 0.0) {
    state.counters["x_reference"] = NanosecondsPerIteration(start, state) / g_referenceNanoseconds;
  }
}

}  // namespace

BENCHMARK(ReferenceClockRead);
BENCHMARK(UpdateTime);
BENCHMARK_MAIN();
