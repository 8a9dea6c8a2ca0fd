#!/usr/bin/env bash
# Installs what is missing, builds the test configuration (AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs every test suite, then each fuzz target for a few seconds.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
jobs=${LW_JOBS:-$(nproc)}  # LW_JOBS limits the parallel jobs on a shared machine

# Formatting first: a file off the rule fails the run before anything is built.
"$root/scripts/format.sh" --check

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy

build="$root/build/test"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLW_SANITIZE=ON -DLW_TESTS=ON \
  -DLW_BENCH=ON >/dev/null
cmake --build "$build" -j "$jobs"
ctest --test-dir "$build" -j "$jobs" --output-on-failure

# libFuzzer needs clang: a second build of only the fuzz targets, each run for a bounded time.
if ls "$root"/fuzz/*.cpp >/dev/null 2>&1; then
  fuzzbuild="$root/build/fuzz"
  CC=clang CXX=clang++ cmake -S "$root" -B "$fuzzbuild" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DLW_SANITIZE=ON -DLW_FUZZ=ON >/dev/null
  cmake --build "$fuzzbuild" -j "$jobs"
  ctest --test-dir "$fuzzbuild" -j "$jobs" --output-on-failure
fi
