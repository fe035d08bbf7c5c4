#!/usr/bin/env bash
# scripts/install-deps.sh on a machine that has nothing: without arguments it
# asks apt-get for what building and running need and for no test tool;
# with --test it asks for those and the test tools too (and npm for the
# page's pinned test packages); with --web only for the page's; with every package
# present it calls apt-get not at all; an unknown argument is refused. The
# script runs with dpkg-query, apt-get and sudo replaced by stubs that only
# log, so nothing is installed.
# Usage: tests/system/install_deps_test.sh [BUILD_DIR]   (the build is not used)
set -uo pipefail

script=$(cd "$(dirname "$0")/../.." && pwd)/scripts/install-deps.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

mkdir "$work/bin"
# dpkg-query reports every package as missing, unless $INSTALLED_ALL is set.
cat >"$work/bin/dpkg-query" <<'SH'
#!/bin/sh
[ -n "${INSTALLED_ALL:-}" ] && printf 'install ok installed'
exit 0
SH
cat >"$work/bin/apt-get" <<'SH'
#!/bin/sh
echo "$*" >>"$APT_LOG"
SH
# npm: "npm ls" finds the page's test packages only with $INSTALLED_ALL.
cat >"$work/bin/npm" <<'SH'
#!/bin/sh
echo "$*" >>"$NPM_LOG"
[ "$1" != ls ] || [ -n "${INSTALLED_ALL:-}" ]
SH
printf '#!/bin/sh\nexec "$@"\n' >"$work/bin/sudo"
chmod +x "$work/bin"/*

# run NAME ARGS...: the script's exit status in $status, apt-get's calls in $work/NAME.log
run() {
  local name=$1
  shift
  : >"$work/$name.log"
  : >"$work/$name.npm"
  PATH=$work/bin:$PATH APT_LOG=$work/$name.log NPM_LOG=$work/$name.npm bash "$script" "$@" \
    >"$work/$name.out" 2>&1
  status=$?
}

run build
[ "$status" -eq 0 ] || fail "install-deps.sh failed: $(cat "$work/build.out")"
install_line=$(grep '^install ' "$work/build.log")
for p in cmake g++ libsdl2-dev libpng-dev libgif-dev zlib1g-dev console-setup-linux; do
  grep -qw -- "$p" <<<"$install_line" || fail "the build set-up does not install $p: $install_line"
done
for p in xvfb xdotool faketime pulseaudio lintian libgtest-dev imagemagick emscripten dbus-x11; do
  grep -qw -- "$p" <<<"$install_line" && fail "the build set-up installs the test package $p"
done
[ -s "$work/build.npm" ] && fail "the build set-up runs npm: $(cat "$work/build.npm")"

run test --test
[ "$status" -eq 0 ] || fail "install-deps.sh --test failed: $(cat "$work/test.out")"
install_line=$(grep '^install ' "$work/test.log")
for p in cmake libsdl2-dev console-setup-linux xvfb xdotool faketime pulseaudio lintian libgtest-dev \
         dbus-x11 emscripten chromium-headless-shell; do
  grep -qw -- "$p" <<<"$install_line" || fail "the test set-up does not install $p: $install_line"
done
grep -qx 'ci --no-audit --no-fund' "$work/test.npm" ||
  fail "the test set-up does not install the page's pinned test packages: $(cat "$work/test.npm")"

run web --web
[ "$status" -eq 0 ] || fail "install-deps.sh --web failed: $(cat "$work/web.out")"
install_line=$(grep '^install ' "$work/web.log")
grep -qw emscripten <<<"$install_line" || fail "the page's set-up does not install emscripten: $install_line"
for p in xvfb libsdl2-dev chromium-headless-shell; do
  grep -qw -- "$p" <<<"$install_line" && fail "the page's set-up installs $p"
done

INSTALLED_ALL=1 run none --test
[ "$status" -eq 0 ] && [ ! -s "$work/none.log" ] || fail "with everything installed apt-get was called: $(cat "$work/none.log")"
grep -q '^ci' "$work/none.npm" && fail "with everything installed npm ci was run"

run bad --tests
[ "$status" -eq 2 ] && [ ! -s "$work/bad.log" ] || fail "an unknown argument was not refused (status $status)"

echo "install_deps_test: passed"
