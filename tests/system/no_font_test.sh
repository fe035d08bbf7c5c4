#!/usr/bin/env bash
# velm without its font: when the default console font is missing (its
# folder hidden under an empty one in a private mount namespace, the
# machine's own left alone), velm exits 1 with one line on stderr that names
# the package the font comes with and how to install it, before it looks for
# a display; a font of the user's own that is missing is named in one line,
# also with exit status 1, and not blamed on the package. The font's path
# and package are the build's (CMakeCache.txt).
# Usage: tests/system/no_font_test.sh BUILD_DIR
set -uo pipefail
# shellcheck source=lib/session.sh
source "$(dirname "$0")/lib/session.sh"
session_init "${1:-}" unshare

cached() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
default_font=$(cached VELM_DEFAULT_FONT)
package=$(cached VELM_FONT_PACKAGE)
[ -n "$default_font" ] && [ -n "$package" ] || fail "the build's CMakeCache.txt names no default font and package"
unshare -rm true 2>/dev/null ||
  skip "this user may not make a mount namespace (unshare -rm), so the default font cannot be hidden"

# run_velm NAME COMMAND...: the command (which runs velm) without a display
# or VELM_FONT, its status in $status.
run_velm() {
  local name=$1
  shift
  current_run=$name
  timeout -s KILL 10 env -u DISPLAY -u WAYLAND_DISPLAY -u VELM_FONT "$@" \
    >"$work/stdout-$name.txt" 2>"$work/stderr-$name.txt"
  status=$?
  [ "$status" -eq 1 ] || fail "$name: exit status $status, not 1"
  [ "$(wc -l <"$work/stderr-$name.txt")" -eq 1 ] || fail "$name: not one line on stderr"
  [ -s "$work/stdout-$name.txt" ] && fail "$name: wrote on stdout"
  echo "$name: $(cat "$work/stderr-$name.txt")"
}

# The default font hidden: velm runs in the namespace, where its folder is empty.
hide='mount -t tmpfs velm-no-font "$(dirname "$1")" && shift && exec "$@"'
run_velm default unshare -rm sh -c "$hide" hide "$default_font" "$velm"
line=$(cat "$work/stderr-default.txt")
[[ $line == "velm: $default_font"* ]] || fail "default: the line does not name the font $default_font"
[[ $line == *"package $package (apt-get install $package)"* ]] || fail "default: the line does not name the package $package"
grep -q "display" "$work/stderr-default.txt" && fail "default: velm looked for a display before its font"

# A font of the user's own that is not there.
run_velm own VELM_FONT="$work/mine.psf" "$velm"
line=$(cat "$work/stderr-own.txt")
[[ $line == "velm: $work/mine.psf"* ]] || fail "own: the line does not name $work/mine.psf"
[[ $line == *"$package"* ]] && fail "own: a font of the user's own is blamed on the package"

echo "PASS: no font: one line naming the package (or the user's font), exit status 1"
