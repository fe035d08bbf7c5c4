#!/usr/bin/env bash
# Removes what `make install` installed, as its manifest lists it
# (BUILD/install_manifest.txt, written by cmake --install: the paths under
# PREFIX, without DESTDIR), given the PREFIX and DESTDIR of that install. A
# manifest of an install under another PREFIX, or a DESTDIR that holds none
# of its files, is refused and nothing is removed. Folders are left, since
# others may share them (share/applications, share/icons, ...).
#   scripts/uninstall.sh BUILD PREFIX [DESTDIR]
set -euo pipefail

build=${1:?usage: $0 BUILD PREFIX [DESTDIR]}
prefix=${2:?usage: $0 BUILD PREFIX [DESTDIR]}
destdir=${3:-}
manifest=$build/install_manifest.txt
[ -f "$manifest" ] || { echo "uninstall: $manifest is missing: nothing was installed from $build" >&2; exit 1; }

files=()
while IFS= read -r file || [ -n "$file" ]; do  # the last line has no line end
  [ -n "$file" ] || continue
  case "$file" in
    "${prefix%/}"/*) files+=("$destdir$file") ;;
    *) echo "uninstall: the last make install from $build went elsewhere ($file); give its PREFIX and DESTDIR" >&2
       exit 1 ;;
  esac
done <"$manifest"
present=0
for file in "${files[@]}"; do
  if [ -e "$file" ] || [ -L "$file" ]; then present=$((present + 1)); fi
done
if [ "$present" -eq 0 ]; then
  echo "uninstall: none of the ${#files[@]} files of the last make install is under ${destdir:-/}; give its PREFIX and DESTDIR" >&2
  exit 1
fi
for file in "${files[@]}"; do
  if [ -e "$file" ] || [ -L "$file" ]; then
    rm -f -- "$file"
    echo "removed $file"
  fi
done
