#!/usr/bin/env bash
# Formats every C and C++ source of the repository with the root .clang-format.
# With --check it changes nothing and lists the files that do not follow it (exit 1 when any).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.c' '*.cc' '*.hpp')
[ ${#files[@]} -eq 0 ] && exit 0
if [ "${1:-}" = "--check" ]; then
  # Checked in parallel batches; each batch prints the files that differ from their formatted form.
  mapfile -t bad < <(printf '%s\0' "${files[@]}" |
    xargs -0 -P "$(nproc)" -n 20 sh -c \
      'for f; do [ -f "$f" ] || continue; clang-format "$f" | cmp -s - "$f" || echo "$f"; done' _ |
    sort)
  if [ ${#bad[@]} -gt 0 ]; then
    echo "These files do not follow .clang-format (run scripts/format.sh):" >&2
    printf '  %s\n' "${bad[@]}" >&2
    exit 1
  fi
  exit 0
fi
printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -n 20 clang-format -i
