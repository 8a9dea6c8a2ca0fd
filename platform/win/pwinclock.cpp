#include "platform/win/pwinclock.h"

#include <time.h>

#include <cerrno>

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
  g_source.counter = source && source->counter ? source->counter : MonotonicNanoseconds;
  g_source.processClock = source && source->processClock ? source->processClock : RealProcessClock;
  g_source.sleep = source && source->sleep ? source->sleep : RealSleep;
}
