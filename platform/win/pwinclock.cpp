/*
 * Supplies time through a table of three replaceable functions and works out the processor's speed
 * from system text files. Every public clock or sleep call goes through the table, which starts
 * with the real monotonic clock and nanosleep. The speed query does not use the table; it feeds
 * file contents to two parsers that also work on text alone.
 */
#include "platform/win/pwinclock.h"

#include <time.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::int64_t MonotonicNanoseconds() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Taken by a static initialiser, so the process clock starts near the program's start.
const std::int64_t StartNanoseconds = MonotonicNanoseconds();

long RealProcessClock() { return long((MonotonicNanoseconds() - StartNanoseconds) / 1000000); }

void RealSleep(unsigned milliseconds) {
  // Split because nanosleep rejects a nanosecond part of a full second or more: 1500 ms becomes 1
  // s and 500000000 ns.
  timespec wait{time_t(milliseconds / 1000), long(milliseconds % 1000) * 1000000};
  // A signal (the quit request among them) cuts the sleep short; sleep out the rest.
  while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
  }
}

PlatformClockSource g_source = {MonotonicNanoseconds, RealProcessClock, RealSleep};

}  // namespace

std::int64_t PlatformReadCycleCounter() { return g_source.counter(); }

bool PlatformQueryPerformanceCounter(std::int64_t* out) {
  *out = g_source.counter();
  return true;
}

long PlatformProcessClock() { return g_source.processClock(); }

void PlatformSleep(unsigned milliseconds) { g_source.sleep(milliseconds); }

void PlatformSetClockSource(const PlatformClockSource* source) {
  // Each member falls back on its own, so a source may replace just the sleep and keep the real
  // clocks.
  g_source.counter = source && source->counter ? source->counter : MonotonicNanoseconds;
  g_source.processClock = source && source->processClock ? source->processClock : RealProcessClock;
  g_source.sleep = source && source->sleep ? source->sleep : RealSleep;
}

// Processor clock ------------------------------------------------------------------------------

namespace {

std::string ReadSmallFile(const char* path) {
  std::ifstream file(path);
  std::ostringstream text;
  // A file that cannot be opened yields an empty string, which both parsers turn into 0.
  if (file) text << file.rdbuf();
  return text.str();
}

float Positive(double value) { return std::isfinite(value) && value > 0.0 ? float(value) : 0.0f; }

}  // namespace

float PlatformParseCpufreqMHz(const char* text) {
  if (!text) return 0.0f;
  char* end = nullptr;
  const double kHz = std::strtod(text, &end);
  // No digits leave end at text; otherwise kHz become MHz, so "3600000" gives 3600.
  return end == text ? 0.0f : Positive(kHz / 1000.0);
}

float PlatformParseCpuinfoMHz(const char* text) {
  for (const char* line = text; line && *line;) {
    const char* next = std::strchr(line, '\n');
    if (std::strncmp(line, "cpu MHz", 7) == 0) {
      const char* colon = std::strchr(line, ':');
      // The colon must lie before the line's end, or a later line's value would be read as this
      // one's.
      if (colon && (!next || colon < next)) {
        char* end = nullptr;
        const double mhz = std::strtod(colon + 1, &end);
        if (end != colon + 1) return Positive(mhz);
      }
    }
    line = next ? next + 1 : nullptr;
  }
  return 0.0f;
}

float PlatformProcessorMHz() {
  const float cpufreq =
      PlatformParseCpufreqMHz(ReadSmallFile("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq").c_str());
  return cpufreq > 0.0f ? cpufreq : PlatformParseCpuinfoMHz(ReadSmallFile("/proc/cpuinfo").c_str());
}
