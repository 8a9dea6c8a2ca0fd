#!/usr/bin/env bash
# Installs every Debian package the build, the tests, the benchmarks and the fuzzers need.
# Quick and silent when everything is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config python3 git
  clang clang-format lld llvm
  zlib1g-dev libexpat1-dev libjpeg62-turbo-dev libogg-dev libvorbis-dev  # libvorbis-dev brings libvorbisenc and libvorbisfile
  libsdl2-dev
  libgl-dev libegl-dev libgl1-mesa-dri libegl-mesa0 libgles-dev libosmesa6-dev mesa-utils
  libopenal-dev libopenal1
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  liblua5.4-dev  # the script interpreter benchmark's reference, nothing else links it
  xdg-user-dirs zip
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "Need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo=sudo
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
