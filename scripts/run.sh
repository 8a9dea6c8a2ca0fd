#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it. Arguments go to the program.
# Without a display the program runs offscreen and, when no arguments are given, ends by itself
# after five seconds of game time.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target LarkspurWarden

headless=0
case "${SDL_VIDEODRIVER:-}" in offscreen | dummy) headless=1 ;; esac
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  headless=1
  export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}"
fi
if [ $# -eq 0 ] && [ "$headless" = 1 ]; then
  set -- -o "AutoExit 5"
fi
exec "$build/game_entry/LarkspurWarden" "$@"
