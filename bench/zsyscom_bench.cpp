// The log channel's formatter (ZSysCom::FormatBounded, behind every Printf) against snprintf, on
// the same formats and arguments: messages of texts and integers as the engine logs them, and
// messages with floating-point values.
#include <cstdarg>
#include <cstdio>

#include "bench/benchratio.h"
#include "engine/system/zsyscom.h"

namespace {

using FormatFn = int (*)(char*, size_t, const char*, ...);

// Times two printf-style formatters over identical calls. This adapter packs its variable
// arguments into the va_list that FormatBounded takes, which gives the engine's formatter the same
// signature as snprintf. Text and Numbers take either one as a template argument, so each body is
// written once and both arms run the same formats.
int EngineFormat(char* buffer, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = ZSysCom::FormatBounded(buffer, size, format, args);
  va_end(args);
  return n;
}

template <FormatFn Format>
void Text(benchmark::State& state) {
  char buffer[ZSysCom::MessageSize];
  for (auto _ : state) {
    // The returned lengths are summed and handed to DoNotOptimize, so the calls' results count as
    // used.
    int n = Format(buffer, sizeof buffer, "(%s:%d)", "zenginedatabase.cpp", 412);
    n += Format(buffer, sizeof buffer, "savebuffer %20s size %7d", "GEOMSDATA", 183422);
    n += Format(buffer, sizeof buffer, "Mark: 0x%x, size %d", 0xC0FFEEu, 4096);
    n += Format(buffer, sizeof buffer, "%8d (%x) Rout frame update %s        on geom        %s", 12,
                0x500012u, "ZGEOM_ChkObjInObj", "Guard_07");
    n += Format(buffer, sizeof buffer, "ERROR: Check failed: %s (%s:%d)", "bin->head != nullptr",
                "zregionheap.cpp", 318);
    // Covers left alignment, zero padding and a forced sign: 0xBEEF prints as 0000BEEF. The L
    // suffix below is needed because %ld reads a long.
    n += Format(buffer, sizeof buffer, "%-12s|%5u|%08X|%c|%+d|%ld", "left", 7u, 0xBEEFu, 'z', -15,
                1234567890L);
    benchmark::DoNotOptimize(n);
  }
}

template <FormatFn Format>
void Numbers(benchmark::State& state) {
  char buffer[ZSysCom::MessageSize];
  for (auto _ : state) {
    int n = Format(buffer, sizeof buffer, "%s(%p) = %f", "r_fog", static_cast<void*>(buffer), 0.5);
    n += Format(buffer, sizeof buffer, "ERROR: %s at %d (%.2f)", "geom", 42, 1.5);
    n += Format(buffer, sizeof buffer, "Camera at %f %f %f", 12.5, -3.25, 100.0);
    // 61.0625 is exact in binary, so %.3f meets a true tie between 61.062 and 61.063; 59.94
    // becomes 59.9, padded to five characters.
    n += Format(buffer, sizeof buffer, "Time %.3f s, %d frames, %5.1f fps", 61.0625, 3662, 59.94);
    benchmark::DoNotOptimize(n);
  }
}

}  // namespace

BENCHMARK(Text<EngineFormat>)->Name("FormatText/engine");
BENCHMARK(Text<snprintf>)->Name("FormatText/reference");
BENCHMARK(Numbers<EngineFormat>)->Name("FormatNumbers/engine");
BENCHMARK(Numbers<snprintf>)->Name("FormatNumbers/reference");

int main(int argc, char** argv) { return RunWithRatios(argc, argv); }
