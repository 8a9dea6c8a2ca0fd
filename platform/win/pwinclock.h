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

// The processor's clock in MHz: the first processor's cpufreq maximum, else the first "cpu MHz" of
// /proc/cpuinfo; 0 when neither tells.
float PlatformProcessorMHz();
// The two sources' texts read: cpufreq's maximum in kHz, and the processor information. Each
// answers 0 for text that holds no positive clock.
float PlatformParseCpufreqMHz(const char* text);
float PlatformParseCpuinfoMHz(const char* text);

// Replacement sources; a null member keeps the real one. Pass null to restore all.
struct PlatformClockSource {
  std::int64_t (*counter)();
  long (*processClock)();
  void (*sleep)(unsigned milliseconds);
};
void PlatformSetClockSource(const PlatformClockSource* source);
