#!/usr/bin/env bash
# `make install` and `make uninstall` as a user runs them, from a build
# folder of their own: the install builds only what is installed (no test
# program), puts every file under DESTDIR/PREFIX, and the uninstall with the
# same PREFIX and DESTDIR removes every one of them; with another PREFIX it
# refuses and removes nothing. BUILD_DIR is not used: the make runs build
# afresh in a temporary folder (about 30 s with four jobs).
# Usage: tests/system/make_install_test.sh BUILD_DIR
set -uo pipefail

source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  [ -f "$work/make.log" ] && tail -20 "$work/make.log" >&2
  exit 1
}

run_make() { make -C "$source_dir" --no-print-directory BUILD="$work/build" JOBS=4 "$@" >>"$work/make.log" 2>&1; }

run_make install PREFIX=/usr DESTDIR="$work/stage" || fail "make install failed"
for f in bin/velm bin/velm-record share/applications/velm.desktop share/man/man1/velm.1.gz \
         share/man/man1/velm-record.1.gz share/icons/hicolor/128x128/apps/velm.png share/doc/velm/copyright; do
  [ -e "$work/stage/usr/$f" ] || fail "make install left out $f"
done
tests_built=$(find "$work/build" -type f -executable -name 'test_*' | wc -l)
[ "$tests_built" -eq 0 ] || fail "make install built $tests_built test programs"
installed=$(find "$work/stage" -type f | wc -l)

# Another PREFIX or DESTDIR is not the install made: nothing is removed.
mkdir "$work/elsewhere"
for other in "PREFIX=/usr/local DESTDIR=$work/stage" "PREFIX=/usr DESTDIR=$work/elsewhere"; do
  : >"$work/make.log"
  # shellcheck disable=SC2086
  run_make uninstall $other && fail "make uninstall $other went ahead"
  grep -q "give its PREFIX and DESTDIR" "$work/make.log" || fail "make uninstall $other did not say why it refused"
  [ "$(find "$work/stage" -type f | wc -l)" -eq "$installed" ] || fail "make uninstall $other removed files"
done

run_make uninstall PREFIX=/usr DESTDIR="$work/stage" || fail "make uninstall failed"
left=$(find "$work/stage" -type f -o -type l)
[ -z "$left" ] || fail "make uninstall left: $left"

echo "PASS: make install built only what it installs ($installed files), make uninstall removed them all"
