#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds the test configuration (clang with
# AddressSanitizer and UndefinedBehaviorSanitizer) and runs every test suite, then each fuzz target for
# a few seconds. Meanwhile the engine, the tools and the benchmarks are compiled once more with GCC at
# full optimisation. A compiler warning fails the run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
jobs=${LW_JOBS:-$(nproc)}  # LW_JOBS limits the parallel jobs on a shared machine

# The compiler cache takes paths below the repository as relative to it, so a clone at another path
# (or another build folder) reuses what was compiled before.
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1

# Formatting first: a file off the rule fails the run before anything is built.
"$root/scripts/format.sh" --check
# Then the direction of the layers: an include that runs back up between the game's floors, or from
# the engine into the game, fails the run naming the file and the include.
"$root/scripts/checkfloors.py"

# The leak check keeps a record of the thread-local storage of libraries loaded at run time (the
# software GL driver's); now and then it holds a range that is not one, and the check's own thread
# crashes at the program's exit. The record stays off: that storage is the drivers', not ours.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1:intercept_tls_get_addr=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy

# One clang build holds the test suites and the libFuzzer targets: every object carries the fuzzer's
# coverage hooks, so the engine is compiled once for all of them. It compiles in unity batches with
# precompiled headers, and its warnings (clang's, on every file of the product, the tools and the
# suites) fail the run. The benchmarks are neither compiled nor linked here: they run from the GCC
# build below, and clang's warnings reach them through the check of each file alone.
build="$root/build/check"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLW_SANITIZE=ON \
  -DLW_TESTS=ON -DLW_BENCH=ON -DLW_FUZZ=ON -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
mapfile -t folders < <(ninja -C "$build" -t query all | sed -n '/^  input:/,/^  outputs:/p' | sed -nE 's/^    (\S+)$/\1/p' | grep -vx 'bench/all')
ninja -C "$build" -j "$jobs" "${folders[@]}"

# GCC's optimiser sees what clang does not warn of (array bounds, overlapping copies, truncated
# formats), and scripts/run.sh builds the program with GCC: the engine, the game, the tools and the
# benchmarks are compiled once more with it in a Release configuration, warnings as errors, and the
# programs and the benchmarks are linked. It compiles in unity batches of 16 files: cold, that is a
# tenth less work than batches of 8 and less than half the work of compiling file by file, and a
# compiler run stays under 400 MB. It runs beside the tests, whose cores it shares; its output is
# printed when it fails.
gcc_build="$root/build/gcc-release"
CC=gcc CXX=g++ cmake -S "$root" -B "$gcc_build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLW_TESTS=ON -DLW_BENCH=ON \
  -DLW_PCH=OFF -DLW_UNITY_BATCH_SIZE=16 -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
mapfile -t gcc_objects < <(ninja -C "$gcc_build" -t targets all | sed -nE 's/^(.*\.o): C(XX)?_COMPILER__.*/\1/p' |
  grep -v '^tests/')
gcc_log="$gcc_build/build.log"
ninja -C "$gcc_build" -j "$jobs" LarkspurWarden uninstall_launcher bench/all "${gcc_objects[@]}" >"$gcc_log" 2>&1 &
gcc_pid=$!

# Both builds compile in batches, where a file can lean on what another file of its batch included,
# and where clang keeps quiet of a variable or an inline function that a file defines and never uses
# (it warns of those only in the file it was asked to compile). Every file of the product, the tools
# and the benchmarks is checked once more alone, by clang's syntax and meaning checks with the same
# warnings, which cost a fraction of compiling it (scripts/checkalone.py): a file that does not
# compile by itself, or warns only by itself, fails the run, named with its line. The fuzz targets
# are compiled alone by the clang build already. Beside the tests too.
alone_build="$root/build/alone"
CC=clang CXX=clang++ cmake -S "$root" -B "$alone_build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLW_TESTS=ON \
  -DLW_BENCH=ON -DLW_UNITY=OFF -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
alone_log="$alone_build/check.log"
(ninja -C "$alone_build" CMakeFiles/lw_pch.dir/cmake_pch.hxx.pch && "$root/scripts/checkalone.py" "$alone_build" "$jobs") \
  >"$alone_log" 2>&1 &
alone_pid=$!

# Each fuzz target is a test that runs for a bounded time.
tests_status=0
ctest --test-dir "$build" -j "$jobs" --output-on-failure || tests_status=$?

gcc_status=0
wait "$gcc_pid" || gcc_status=$?
if [ "$gcc_status" -ne 0 ]; then
  echo "The GCC build failed ($gcc_log):" >&2
  grep -v '^\[[0-9]*/[0-9]*\] ' "$gcc_log" >&2 || true
else
  echo "The GCC build compiled and linked without a warning."
fi
alone_status=0
wait "$alone_pid" || alone_status=$?
if [ "$alone_status" -ne 0 ]; then
  echo "A file does not compile by itself ($alone_log):" >&2
  cat "$alone_log" >&2
else
  tail -n 1 "$alone_log"
fi
[ "$tests_status" -eq 0 ] && [ "$gcc_status" -eq 0 ] && [ "$alone_status" -eq 0 ]
