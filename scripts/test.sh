#!/usr/bin/env bash
# Installs what is missing, builds the test configuration (clang with AddressSanitizer and
# UndefinedBehaviorSanitizer), compiles everything once more with GCC at full optimisation, and runs
# every test suite, then each fuzz target for a few seconds. A compiler warning fails the run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
jobs=${LW_JOBS:-$(nproc)}  # LW_JOBS limits the parallel jobs on a shared machine

# The compiler cache takes paths below the repository as relative to it, so a clone at another path
# (or another build folder) reuses what was compiled before.
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1

# Formatting first: a file off the rule fails the run before anything is built.
"$root/scripts/format.sh" --check

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy

# One clang build holds the test suites, the benchmarks (built, not run) and the libFuzzer targets:
# every object carries the fuzzer's coverage hooks, so the engine is compiled once for all of them.
build="$root/build/check"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLW_SANITIZE=ON \
  -DLW_TESTS=ON -DLW_BENCH=ON -DLW_FUZZ=ON -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build "$build" -j "$jobs"

# GCC's optimiser sees what clang does not warn of (array bounds, overlapping copies, truncated
# formats), and scripts/run.sh builds the program with GCC: every source is compiled once more with
# it in a Release configuration, warnings as errors, and the programs are linked. Its tests are
# neither linked nor run: the clang build's tests run, under the sanitizers.
gcc_build="$root/build/gcc-release"
CC=gcc CXX=g++ cmake -S "$root" -B "$gcc_build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLW_TESTS=ON -DLW_BENCH=ON \
  -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
mapfile -t gcc_objects < <(ninja -C "$gcc_build" -t targets all | sed -nE 's/^(.*\.o): C(XX)?_COMPILER__.*/\1/p')
ninja -C "$gcc_build" -j "$jobs" LarkspurWarden uninstall_launcher "${gcc_objects[@]}"

# Each fuzz target is a test that runs for a bounded time.
ctest --test-dir "$build" -j "$jobs" --output-on-failure
