// The one fuzz program runs the target it is started as: build/check/fuzz/<name> is a link to it, so
// libFuzzer's own restarts (-fork, -jobs) start the same target again.
#include "fuzz/fuzzdispatch.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const FuzzTarget* g_chosen = nullptr;

const FuzzTarget* TargetNamed(const char* path) {
  const char* slash = strrchr(path, '/');
  const char* name = slash ? slash + 1 : path;
  for (size_t i = 0; i < g_fuzzTargetCount; ++i) {
    if (strcmp(g_fuzzTargets[i].name, name) == 0) return &g_fuzzTargets[i];
  }
  return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  g_chosen = *argc > 0 ? TargetNamed((*argv)[0]) : nullptr;
  if (!g_chosen) {
    fprintf(stderr, "Start this program as one of its fuzz targets (a link named after it):\n");
    for (size_t i = 0; i < g_fuzzTargetCount; ++i) fprintf(stderr, "  %s\n", g_fuzzTargets[i].name);
    exit(1);
  }
  return g_chosen->initialize ? g_chosen->initialize(argc, argv) : 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return g_chosen->testOneInput(data, size);
}
