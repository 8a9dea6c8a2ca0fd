// The fuzz targets linked into the one fuzz program: each target's entry point under its name. The
// table is written by fuzz/CMakeLists.txt from the files of this folder.
#pragma once

#include <cstddef>
#include <cstdint>

struct FuzzTarget {
  const char* name;
  int (*testOneInput)(const uint8_t* data, size_t size);
  // A target's own start-up (libFuzzer's initialize hook), when it has one.
  int (*initialize)(int* argc, char*** argv);
};

extern const FuzzTarget g_fuzzTargets[];
extern const size_t g_fuzzTargetCount;
