#!/usr/bin/env bash
# Every part of every sample scene, damaged each way the damage sweep knows (cut, zeroed header, a
# folder in its place, flipped bytes), each copy played in the engine and its pictures compared with
# the whole scene's. Prints each copy's outcome into <build>/damage-sweep.log, then for each kind of
# part: the copies, those that ran without a line and those of them that changed the picture.
#
#   scripts/damage-sweep-samples.sh <build folder> [jobs] [extensions]
#
# Runs headless, one sweep per scene, [jobs] (default 4) at a time, on a copy of the build's sample
# project. [extensions] (a comma-separated list, "oct,rmc") sweeps only the parts of those kinds.
set -euo pipefail
build=$(cd "${1:?usage: $0 <build folder> [jobs]}" && pwd)
jobs=${2:-4}
extensions=${3:-}
pattern=.
[ -z "$extensions" ] || pattern="\.(${extensions//,/|})\$"
sweep="$build/tools/scenerun/damage_sweep"
[ -x "$sweep" ] || { echo "no damage sweep at $sweep (build the target damage_sweep)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:intercept_tls_get_addr=0}

# One sweep: its own copy of the project (the sweep damages files in place), its own state folders.
sweep_scene() {
  local gms=$1 n=$2 base scene
  base=${gms%.gms}
  scene=${base#SCENES/}
  scene=${scene//\//\\}
  mkdir -p "$work/$n/state"
  cp -r "$build/sample" "$work/$n/sample"
  cd "$work/$n/sample"
  mapfile -t parts < <(ls "$base".* | sort | grep -E "$pattern" || true)
  [ ${#parts[@]} -gt 0 ] || return 0
  XDG_CONFIG_HOME="$work/$n/state" XDG_STATE_HOME="$work/$n/state" HOME="$work/$n/state" \
    "$sweep" --pictures "$work/$n/sample" "$scene" "${parts[@]}" >"$work/$n/out" 2>&1 || true
  cat "$work/$n/out"
}
export -f sweep_scene
export build sweep work pattern

cd "$build/sample"
find SCENES -name '*.gms' | sort | awk '{ print $0 " " NR }' |
  xargs -P "$jobs" -n 2 bash -c 'sweep_scene "$0" "$1"' >"$build/damage-sweep.log"

python3 - "$build/damage-sweep.log" <<'TALLY'
import re, sys
copies, silent, changed = {}, {}, {}
for line in open(sys.argv[1], errors="replace"):
    m = re.match(r"SCENES/\S*\.(\w+) [^:]*: (.*)", line)
    if not m:
        continue
    ext, outcome = m.groups()
    copies[ext] = copies.get(ext, 0) + 1
    silent[ext] = silent.get(ext, 0) + bool(re.match(r"ran($|,)", outcome))
    changed[ext] = changed.get(ext, 0) + ("picture changed" in outcome)
print(f"{'part':6} {'copies':>7} {'without a line':>15} {'picture changed':>16}")
for ext in sorted(copies) + ["all"]:
    pick = (lambda d: sum(d.values())) if ext == "all" else (lambda d: d.get(ext, 0))
    print(f"{ext:6} {pick(copies):7} {pick(silent):15} {pick(changed):16}")
TALLY
grep -E 'Sanitizer|runtime error|was not freed' "$build/damage-sweep.log" && exit 1
exit 0
