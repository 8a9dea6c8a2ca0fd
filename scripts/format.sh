#!/usr/bin/env bash
# Formats every C and C++ source of the repository with the root .clang-format.
# With --check it changes nothing and lists the files that do not follow it (exit 1 when any).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.c' '*.cc' '*.hpp' | while read -r f; do [ -f "$f" ] && echo "$f"; done)
[ ${#files[@]} -eq 0 ] && exit 0
if [ "${1:-}" = "--check" ]; then
  # clang-format names every place that differs from its formatted form; each process takes a batch of
  # files, as starting one per file costs more than the formatting.
  report=$(printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -n 100 clang-format --dry-run --Werror 2>&1) &&
    exit 0
  mapfile -t bad < <(sed -nE 's/^(.+):[0-9]+:[0-9]+: error: code should be clang-formatted.*/\1/p' <<<"$report" |
    sort -u)
  if [ ${#bad[@]} -eq 0 ]; then
    echo "$report" >&2  # clang-format failed for another reason
    exit 1
  fi
  echo "These files do not follow .clang-format (run scripts/format.sh):" >&2
  printf '  %s\n' "${bad[@]}" >&2
  exit 1
fi
printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -n 100 clang-format -i
