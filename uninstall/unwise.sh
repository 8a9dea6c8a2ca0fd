#!/bin/sh
# The uninstaller that uninstall_launcher carries. The launcher writes it into the install folder as
# unwise.exe and starts it there as "unwise.exe /Z /A install.log". It removes the files the log lists
# (one path a line, absolute or relative to the install folder, as the install step writes them), then
# the folders they leave empty, the install folder last. A listed path outside the install folder, or
# one that reaches outside through a link, is left alone; a listed link is removed as a link.
set -u

log=
while [ $# -gt 0 ]; do
  case $1 in
    /A)
      [ $# -gt 1 ] || break
      log=$2
      shift
      ;;
    *) ;; # /Z (no questions): there are none to ask
  esac
  shift
done

fail() {
  echo "unwise.exe: $1" >&2
  exit 1
}

[ -n "$log" ] || fail "no log named (/A install.log)"
[ -f "$log" ] || fail "cannot read $log"
install_dir=$(pwd -P) || fail "cannot find the install folder"
[ "$install_dir" != / ] || fail "refusing to uninstall from /"
cr=$(printf '\r')

# The physical form of an existing folder: no links, no "." or "..".
physical_folder() {
  (cd -P -- "$1" 2>/dev/null && pwd -P)
}

inside_install_dir() {
  case $1 in
    "$install_dir" | "$install_dir"/*) return 0 ;;
  esac
  return 1
}

# Removes one listed file; prints the folder it was in.
remove_listed() {
  case $1 in
    /*) path=$1 ;;
    *) path=$install_dir/$1 ;;
  esac
  name=${path##*/}
  case $name in
    "" | . | ..) return ;;
  esac
  parent=${path%/*}
  folder=$(physical_folder "${parent:-/}") || return
  inside_install_dir "$folder" || return
  if [ -L "$folder/$name" ] || [ -f "$folder/$name" ]; then
    rm -f -- "$folder/$name" && printf '%s\n' "$folder"
  fi
}

# Removes each folder that is empty now and its parents up to the install folder; deepest first,
# so a folder goes before the folder that holds it.
remove_empty_folders() {
  sort -ru | while IFS= read -r folder; do
    while inside_install_dir "$folder" && rmdir -- "$folder" 2>/dev/null; do
      [ "$folder" != "$install_dir" ] || break
      folder=${folder%/*}
    done
  done
}

while IFS= read -r line || [ -n "$line" ]; do
  line=${line%"$cr"}
  [ -z "$line" ] || remove_listed "$line"
done <"$log" | remove_empty_folders
exit 0
