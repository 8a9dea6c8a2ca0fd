// Timing stand-ins: the processor cycle counter, the performance counter, the process clock and
// sleeping. The cycle and performance counters are one monotonic nanosecond clock; the process
// clock counts wall milliseconds since the program started. Tests replace the sources.
#pragma once

#include <cstdint>

// The counter rate, in counts per second, of both counters.
constexpr std::int64_t PlatformCounterFrequency = 1000000000;

std::int64_t PlatformReadCycleCounter();
// False when there is no performance counter (never on this platform).
bool PlatformQueryPerformanceCounter(std::int64_t* out);
// Milliseconds since the program started.
long PlatformProcessClock();
void PlatformSleep(unsigned milliseconds);

// Replacement sources; a null member keeps the real one. Pass null to restore all.
struct PlatformClockSource {
  std::int64_t (*counter)();
  long (*processClock)();
  void (*sleep)(unsigned milliseconds);
};
void PlatformSetClockSource(const PlatformClockSource* source);
