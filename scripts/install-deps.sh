#!/usr/bin/env bash
# Installs every Debian package the build, the tests, the benchmarks and the fuzzers need, and
# generates the locale with a decimal comma that the option tests read numbers under.
# Quick and silent when everything is already there. Set-ups started together (scripts/run.sh and
# scripts/test.sh in two terminals) take turns, and a run waits while another package manager holds
# apt's locks, saying so, instead of failing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config python3 git
  clang clang-format lld llvm
  zlib1g-dev libexpat1-dev libjpeg62-turbo-dev libogg-dev libvorbis-dev  # libvorbis-dev brings libvorbisenc and libvorbisfile
  libsdl2-dev
  libgl-dev libegl-dev libgl1-mesa-dri libegl-mesa0 libgles-dev libosmesa6-dev mesa-utils
  libopenal-dev libopenal1  # the synth driver loads the library; the mixer benchmark links it as its reference
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  liblua5.4-dev  # the script interpreter benchmark's reference, nothing else links it
  xdg-user-dirs zip
  gdb  # prints the stacks of a program test that hangs before it is ended
  locales  # the sources of the locale below
)
# Written with a decimal comma: the options are read the same under it.
comma_locale="de_DE.UTF-8"

missing=()
find_missing() {
  missing=()
  for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
      missing+=("$p")
    fi
  done
}

has_comma_locale() { locale -a 2>/dev/null | grep -qix "de_DE\.utf-\?8"; }

find_missing
[ ${#missing[@]} -eq 0 ] && has_comma_locale && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "Need root or sudo to install: ${missing[*]} $comma_locale" >&2; exit 1; }
  sudo=sudo
fi

# One set-up at a time: a second one waits here, then finds what the first installed.
exec 9>>"${TMPDIR:-/tmp}/larkspurwarden-install-deps.lock"
if ! flock -n 9; then
  echo "Waiting for another run of scripts/install-deps.sh to finish..."
  flock 9
  find_missing
fi

# apt-get, waiting while another package manager run (a set-up of another project, the system's
# updates) holds the locks it needs, instead of failing at once.
apt_get() {
  local errors said=""
  errors=$(mktemp)
  until $sudo env LC_ALL=C DEBIAN_FRONTEND=noninteractive apt-get "$@" 2>"$errors"; do
    if ! grep -q "Could not get lock" "$errors"; then
      cat "$errors" >&2
      rm -f "$errors"
      return 1
    fi
    if [ -z "$said" ]; then
      echo "Waiting for another package manager run to finish: $(grep -m1 "Could not get lock" "$errors" | sed 's/^E: //')"
      said=1
    fi
    sleep 5
  done
  cat "$errors" >&2
  rm -f "$errors"
}

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  apt_get update -qq
  apt_get install -y -qq --no-install-recommends "${missing[@]}"
fi

if ! has_comma_locale; then
  echo "Generating the locale $comma_locale"
  # Named in /etc/locale.gen, so the locale outlives the next locale-gen (an update of libc runs it).
  if grep -q "^# *$comma_locale UTF-8" /etc/locale.gen; then
    $sudo sed -i "s/^# *$comma_locale UTF-8/$comma_locale UTF-8/" /etc/locale.gen
  elif ! grep -q "^$comma_locale UTF-8" /etc/locale.gen; then
    echo "$comma_locale UTF-8" | $sudo tee -a /etc/locale.gen >/dev/null
  fi
  $sudo locale-gen >/dev/null
fi
