#!/usr/bin/env bash
# Installs what is missing, builds the program and the sample content and starts the program on its
# intro (the two logo movies, then the intro film, which leads to the loader scene and the game
# menu; -o "DefaultScene StartLoader" starts on the front end); -o "DefaultScene Sample" starts the
# sample scene instead. Arguments go to the program; arguments that name other data (a project
# folder, a project file or an options file) replace the sample content. With a display the program
# opens a window (-o "Window 0" plays full screen; an options file of the caller's decides itself).
# Without a display the program runs offscreen and, when no arguments are given, ends by itself
# after five seconds of game time. The sample's sounds play on the audio device when there is one;
# without one the program runs silent.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
build="$root/build/release"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target LarkspurWarden sample_scene

headless=0
case "${SDL_VIDEODRIVER:-}" in offscreen | dummy) headless=1 ;; esac
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  headless=1
  export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}"
fi
own_data=0
own_options=0
for argument in "$@"; do
  case "$argument" in
    *ProjectPath* | *ProjectFile*) own_data=1 ;;
    @* | -i) own_data=1 own_options=1 ;;
  esac
done
if [ $# -eq 0 ] && [ "$headless" = 1 ]; then
  set -- -o "AutoExit 5"
fi
# The program itself starts full screen; on a display it opens a window unless asked otherwise (a
# later "Window 0" wins).
if [ "$headless" = 0 ] && [ "$own_options" = 0 ]; then
  set -- -o Window "$@"
fi
if [ "$own_data" = 0 ]; then
  # The console (the key left of 1) shows the log, the sample script's lines among it. A scene named
  # by the caller comes later and wins.
  set -- -o "RawProjectPath $build/sample" -o "StreamIdxPath $build/sample/" \
    -o "DefaultScene LW-Intro" -o EnableConsole -o ScriptDebugPrint "$@"
fi
exec "$build/game_entry/LarkspurWarden" "$@"
