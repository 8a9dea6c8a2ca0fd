#!/usr/bin/env bash
# Installs what is missing, builds the test configuration (clang with AddressSanitizer and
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

# One clang build holds the test suites, the benchmarks (built, not run) and the libFuzzer targets:
# every object carries the fuzzer's coverage hooks, so the engine is compiled once for all of them.
build="$root/build/check"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLW_SANITIZE=ON \
  -DLW_TESTS=ON -DLW_BENCH=ON -DLW_FUZZ=ON >/dev/null
cmake --build "$build" -j "$jobs"
# Each fuzz target is a test that runs for a bounded time.
ctest --test-dir "$build" -j "$jobs" --output-on-failure
