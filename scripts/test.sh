#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds the test configuration (clang with
# AddressSanitizer and UndefinedBehaviorSanitizer) and runs every test suite, then each fuzz target for
# a few seconds. Meanwhile the engine, the tools and the benchmarks are compiled once more with GCC at
# full optimisation. A compiler warning fails the run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${LW_JOBS:-$(nproc)}  # LW_JOBS limits the parallel jobs on a shared machine

# Every step's wall time is kept in a folder of its own and printed as a table at the end, so each run
# measures itself: "<step> <start> <end>", seconds since the epoch.
steps="$root/build/steps"
rm -rf "$steps" && mkdir -p "$steps"
now() { date +%s.%N; }
command_start=$(now)
step_started() { echo "$(now)" >"$steps/$1.start"; }
step_ended() { echo "$(now)" >"$steps/$1.end"; }
print_step_times() {
  echo
  echo "Wall times of the steps (the GCC step and the alone check run beside the tests):"
  local name label
  for name in setup clang gcc alone tests fuzz; do
    case $name in
      setup) label="set-up, format and floors" ;;
      clang) label="clang build" ;;
      gcc) label="GCC step" ;;
      alone) label="each file alone" ;;
      tests) label="tests" ;;
      fuzz) label="fuzz targets" ;;
    esac
    if [ -f "$steps/$name.end" ]; then
      awk -v label="$label" -v a="$(cat "$steps/$name.start")" -v b="$(cat "$steps/$name.end")" \
        'BEGIN { t = b - a; printf "  %-28s %4d min %02d s\n", label, t / 60, t % 60 }'
    else
      printf "  %-28s %s\n" "$label" "did not run to its end"
    fi
  done
  awk -v a="$command_start" -v b="$(now)" 'BEGIN { t = b - a; printf "  %-28s %4d min %02d s\n", "whole command", t / 60, t % 60 }'
}
trap print_step_times EXIT

step_started setup
"$root/scripts/install-deps.sh"

# The compiler cache takes paths below the repository as relative to it, so a clone at another path
# (or another build folder) reuses what was compiled before.
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1

# Formatting first: a file off the rule fails the run before anything is built.
"$root/scripts/format.sh" --check
# Then the direction of the layers: an include that runs back up between the game's floors, or from
# the engine into the game, fails the run naming the file and the include.
"$root/scripts/checkfloors.py"
step_ended setup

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
step_started clang
ninja -C "$build" -j "$jobs" "${folders[@]}"
step_ended clang

# GCC's optimiser sees what clang does not warn of (array bounds, overlapping copies, truncated
# formats), and scripts/run.sh builds the program with GCC: the engine, the game, the tools and the
# benchmarks are compiled once more with it in a Release configuration, warnings as errors, and the
# programs and the benchmarks are linked. Its batches are the default build's (8 files a compiler
# run): GCC's optimiser warns of what it sees through the functions it inlines, and so a batch of
# other files can show or hide a warning; a user's default build must see none. It reads the
# precompiled headers as the default build does (a fifth less compile time than without them).
# Then the files that ask the compiler to inline a function always are compiled once more by GCC with
# the test configuration's flags (the sanitizers at -O1), where GCC refuses what it cannot inline and
# clang does not.
# It runs beside the tests, whose cores it shares; its output is printed when it fails.
gcc_build="$root/build/gcc-release"
CC=gcc CXX=g++ cmake -S "$root" -B "$gcc_build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLW_TESTS=ON -DLW_BENCH=ON \
  -DLW_PCH=ON -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
mapfile -t gcc_objects < <(ninja -C "$gcc_build" -t targets all | sed -nE 's/^(.*\.o): C(XX)?_COMPILER__.*/\1/p' |
  grep -v '^tests/')
gcc_sanitize_build="$root/build/gcc-sanitize"
CC=gcc CXX=g++ cmake -S "$root" -B "$gcc_sanitize_build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLW_SANITIZE=ON \
  -DLW_UNITY=OFF -DLW_PCH=OFF -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
# engine/x/y.cpp is compiled to engine/x/CMakeFiles/<target>.dir/y.cpp.o.
mapfile -t inlined < <(cd "$root" && grep -rl --include='*.cpp' 'always_inline' engine platform LWBackground LWGui \
  LWInterfaces game_entry | sed -E 's|^(.*)/([^/]+)$|^\1/CMakeFiles/[^/]+\\.dir/\2\\.o$|')
mapfile -t gcc_sanitize_objects < <(ninja -C "$gcc_sanitize_build" -t targets all |
  sed -nE 's/^(.*\.o): C(XX)?_COMPILER__.*/\1/p' | grep -E -f <(printf '%s\n' "${inlined[@]}"))
gcc_log="$gcc_build/build.log"
(step_started gcc && ninja -C "$gcc_build" -j "$jobs" LarkspurWarden uninstall_launcher bench/all "${gcc_objects[@]}" &&
  { [ ${#gcc_sanitize_objects[@]} -eq 0 ] || ninja -C "$gcc_sanitize_build" -j "$jobs" "${gcc_sanitize_objects[@]}"; } &&
  step_ended gcc) >"$gcc_log" 2>&1 &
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
(step_started alone && ninja -C "$alone_build" CMakeFiles/lw_pch.dir/cmake_pch.hxx.pch &&
  "$root/scripts/checkalone.py" "$alone_build" "$jobs" && step_ended alone) >"$alone_log" 2>&1 &
alone_pid=$!

# The test suites, then each fuzz target as a test that runs for a bounded time. The slowest ten
# are listed with their times, and the slowest ten cases inside the suites (a suite runs in shards, so
# its cases say where its time goes). The lists are cut by awk, which reads its input to the end: a
# head that stops reading would end sort with a broken pipe, and the command with it.
tests_log="$build/ctest.log"
tests_status=0
step_started tests
ctest --test-dir "$build" -j "$jobs" --output-on-failure -LE '^fuzz$' 2>&1 | tee "$tests_log" || tests_status=$?
step_ended tests
cases_log="$build/cases.log"
cp "$build/Testing/Temporary/LastTest.log" "$cases_log" 2>/dev/null || : >"$cases_log"
step_started fuzz
ctest --test-dir "$build" -j "$jobs" --output-on-failure -L '^fuzz$' 2>&1 | tee -a "$tests_log" || tests_status=$?
step_ended fuzz
echo "The slowest ten tests:"
sed -nE 's/^.*Test +#[0-9]+: ([^ ]+) [ .*]*(Passed|\*\*\*[A-Za-z]+|Failed)[^0-9]*([0-9.]+) sec$/\3 \1/p' "$tests_log" |
  sort -rn | awk 'NR <= 10 { printf "  %8.1f s  %s\n", $1, $2 }'
echo "The slowest ten cases:"
sed -nE 's/^\[ +OK \] ([^ ]+) \(([0-9]+) ms\)$/\2 \1/p' "$cases_log" |
  sort -rn | awk 'NR <= 10 { printf "  %8.1f s  %s\n", $1 / 1000, $2 }'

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
