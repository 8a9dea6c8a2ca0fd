#!/bin/sh
# The compiler launcher: runs a compile through the compiler cache.
# Usage: ccache-launch.sh <ccache> <source folder> <build folder> <compiler> <argument>...
#
# A precompiled header made by clang names the folder it was made in, so its bytes differ from one
# clone to the next, and the cache, which hashes a precompiled header into the key of every file that
# reads it, would compile all of those again in each new clone. When the cache finds "<header>.pch.sum"
# beside the header it hashes that instead (CCACHE_PCH_EXTSUM). After clang makes a precompiled
# header, this launcher writes that file from what made the header, with the clone's folders left
# out: the compile's arguments, the compiler's version, and the name and content of every file the
# compile read. A header whose inputs could not all be read gets no such file, and the cache hashes
# the header itself again.
set -u
ccache=$1 source_dir=$2 build_dir=$3
shift 3

output= depfile= previous=
for argument in "$@"; do
  case $previous in
    -o) output=$argument ;;
    -MF) depfile=$argument ;;
  esac
  previous=$argument
done

case $output in
  *.pch) rm -f "$output.sum" ;;
  *) exec env CCACHE_SLOPPINESS=pch_defines,time_macros CCACHE_PCH_EXTSUM=true "$ccache" "$@" ;;
esac

env CCACHE_SLOPPINESS=pch_defines,time_macros CCACHE_PCH_EXTSUM=true "$ccache" "$@" || exit
[ -n "$depfile" ] && [ -r "$depfile" ] || exit 0

# The folders are left out of every line hashed: the build folder first, as it may lie inside the
# source folder.
strip_folders() {
  sed -e "s|$build_dir|<build>|g" -e "s|$source_dir|<source>|g"
}

inputs_of_header() {
  printf '%s\n' "$@" | strip_folders
  "$1" --version
  # The dependency file lists the target, a colon, then the inputs, continued over lines.
  sed -e 's/^[^:]*://' -e 's/\\$//' "$depfile" | tr ' ' '\n' | sed '/^$/d' | while read -r input; do
    printf '%s\n' "$input" | strip_folders
    sha256sum <"$input" || exit 1
  done
}

inputs=$(inputs_of_header "$@") || exit 0
summary=$(printf '%s\n' "$inputs" | sha256sum)
printf '%s\n' "${summary%% *}" >"$output.sum"
