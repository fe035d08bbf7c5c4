#!/usr/bin/env bash
# The Debian package as `make package` makes it, checked without installing
# it: built by cpack from BUILD_DIR into a temporary folder, it is named for
# this machine's architecture, depends on the libraries the programs link
# (SDL2, zlib, libpng, giflib; the README names every one) and on
# console-setup-linux for the font, and
# holds both programs, their gzipped man pages, a valid desktop entry whose
# Exec (and its action's, velm --ask) and Icon name what the package installs,
# and the 128 x 128 icon. Both
# programs are hardened (PIE, stack protector, fortified libc calls, full
# RELRO with immediate binding); the package has a machine-readable copyright
# file with the MIT (Expat) licence, a gzipped Debian changelog of its
# version and AppStream metainfo that appstreamcli accepts and that names the
# desktop entry; lintian reports no error and no warning. The packed
# velm-record runs and draws the screen, and the packed velm prints its
# version and usage without a display.
# (Installing it, on this machine and in a fresh Debian chroot, is described
# in the README's "Packaging" section.)
# Usage: tests/system/package_test.sh BUILD_DIR
# Needs cpack, dpkg-deb, dpkg-shlibdeps and dpkg-parsechangelog (dpkg-dev),
# readelf (binutils), lintian and appstreamcli (appstream); uses man,
# desktop-file-validate and ImageMagick's identify when present.
set -uo pipefail

build=$(cd "${1:?usage: package_test.sh BUILD_DIR}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

for tool in cpack dpkg-deb dpkg-shlibdeps dpkg-parsechangelog readelf lintian appstreamcli; do
  command -v "$tool" >/dev/null || fail "$tool is not installed"
done
[ -f "$build/CPackConfig.cmake" ] || fail "$build is not a configured build folder"

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; }
debs=("$work"/out/velm_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one velm_*.deb, found: ${debs[*]}"
deb=${debs[0]}
arch=$(dpkg --print-architecture)
[[ $(basename "$deb") == velm_*_"$arch".deb ]] || fail "$(basename "$deb") is not named for $arch"

# --- Control fields ---------------------------------------------------------
[ "$(dpkg-deb -f "$deb" Package)" = velm ] || fail "the package is not called velm"
[ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] || fail "architecture is not $arch"
depends=$(dpkg-deb -f "$deb" Depends)
names=$(tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/[ (].*//')
for dep in console-setup-linux libsdl2-2.0-0 zlib1g libpng16-16 libgif7 libc6 libstdc++6 \
  libdecor-0-0 libdecor-0-plugin-1-cairo; do
  grep -qxF "$dep" <<<"$names" || fail "Depends lacks $dep: $depends"
done
# The README names every library package the package depends on.
readme=$(dirname "$0")/../../README.md
for dep in $names; do
  case "$dep" in libc6 | libgcc-s1 | console-setup-linux) continue ;; esac
  grep -qw -- "$dep" "$readme" || fail "the README's Packaging section does not name the dependency $dep"
done
[ -n "$(dpkg-deb -f "$deb" Description | sed -n 2p)" ] || fail "no extended description"

# --- Contents ---------------------------------------------------------------
dpkg-deb -x "$deb" "$work/root" || fail "dpkg-deb -x failed"
root=$work/root
for f in usr/bin/velm usr/bin/velm-record; do
  [ -x "$root/$f" ] || fail "$f is missing or not executable"
done
for page in velm velm-record; do
  file=$root/usr/share/man/man1/$page.1.gz
  [ -f "$file" ] || fail "man page $page.1.gz is missing"
  zcat "$file" | head -1 | grep -q '^\.TH ' || fail "$page.1.gz is not a gzipped man page"
  command -v man >/dev/null || continue
  text=$(MANWIDTH=80 man -l "$file" 2>"$work/man.err") || fail "man cannot render $page.1.gz"
  [ -s "$work/man.err" ] && fail "man warns about $page.1.gz: $(cat "$work/man.err")"
  grep -q "^NAME" <<<"$text" || fail "$page.1.gz has no NAME section"
done
zcat "$root/usr/share/man/man1/velm-record.1.gz" | grep -q -- 'gif' || fail "velm-record(1) does not tell of --gif"

desktop=$root/usr/share/applications/velm.desktop
[ -f "$desktop" ] || fail "the desktop entry is missing"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$desktop" || fail "desktop-file-validate rejects velm.desktop"
fi
# The entry's Exec and its actions' (velm --ask).
for exec_program in $(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop"); do
  [ -x "$root/usr/bin/$exec_program" ] || fail "Exec=$exec_program is not a program of the package"
done
grep -qx 'Exec=velm --ask' "$desktop" || fail "the desktop entry has no action that runs velm --ask"
icon_name=$(sed -n 's/^Icon=//p' "$desktop")
icon=$root/usr/share/icons/hicolor/128x128/apps/$icon_name.png
[ -f "$icon" ] || fail "Icon=$icon_name has no icon at $icon"
[ "$(head -c 8 "$icon" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "the icon is not a PNG"
if command -v identify >/dev/null; then
  [ "$(identify -format '%wx%h' "$icon")" = 128x128 ] || fail "the icon is not 128 x 128"
fi

# --- Licence, changelog, metainfo -------------------------------------------
version=$(dpkg-deb -f "$deb" Version)
doc=$root/usr/share/doc/velm
[ "$(head -1 "$doc/copyright")" = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] ||
  fail "copyright is not in the machine-readable format"
grep -qx 'License: Expat' "$doc/copyright" || fail "copyright does not give the Expat (MIT) licence"
grep -q 'Permission is hereby granted, free of charge' "$doc/copyright" || fail "copyright lacks the licence text"
[ -f "$doc/changelog.gz" ] || fail "changelog.gz is missing"
zcat "$doc/changelog.gz" >"$work/changelog" || fail "changelog.gz is not gzipped"
[ "$(dpkg-parsechangelog -l "$work/changelog" -S Version)" = "$version" ] ||
  fail "the changelog's latest version is not the package's $version"
metainfo=$root/usr/share/metainfo/io.github.velm.Velm.metainfo.xml
[ -f "$metainfo" ] || fail "the AppStream metainfo is missing"
appstreamcli validate --no-net "$metainfo" >"$work/appstream.log" 2>&1 ||
  { cat "$work/appstream.log" >&2; fail "appstreamcli rejects the metainfo"; }
launchable=$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "$metainfo")
[ "$launchable" = "$(basename "$desktop")" ] || fail "the metainfo names the desktop entry '$launchable'"
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo has no release $version"

# --- Hardening --------------------------------------------------------------
for f in usr/bin/velm usr/bin/velm-record; do
  bin=$root/$f
  readelf -h "$bin" | grep -q 'Type: *DYN' || fail "$f is not position-independent"
  dynamic=$(readelf -d "$bin")
  grep -q 'FLAGS_1.*PIE' <<<"$dynamic" || fail "$f is not marked PIE"
  grep -Eq 'BIND_NOW|FLAGS_1.*NOW' <<<"$dynamic" || fail "$f is not linked with -z now"
  readelf -lW "$bin" | grep -q GNU_RELRO || fail "$f has no RELRO segment"
  symbols=$(readelf --dyn-syms -W "$bin")
  grep -q '__stack_chk_fail' <<<"$symbols" || fail "$f has no stack protector"
  grep -Eq '__[a-z_]+_chk(@| )' <<<"$symbols" || fail "$f calls no fortified libc function"
  readelf -SW "$bin" | grep -q '\.symtab' && fail "$f is not stripped"
done

# --- lintian ----------------------------------------------------------------
lintian --no-tag-display-limit "$deb" >"$work/lintian.log" 2>&1
if grep -E '^(E|W): ' "$work/lintian.log" >&2; then
  fail "lintian reports errors or warnings"
fi

# --- The packed program runs ------------------------------------------------
(cd "$work" && "$root/usr/bin/velm-record" --until +3 --final final.png >"$work/record.out" 2>"$work/record.err") ||
  fail "the packed velm-record failed: $(cat "$work/record.err")"
[ "$(cat "$work/record.out")" = "stopped at 12:00:03.00" ] || fail "velm-record printed: $(cat "$work/record.out")"
[ -s "$work/final.png" ] || fail "the packed velm-record wrote no screen"

# --- Installing without root and into a staging root -------------------------
# (what `make install PREFIX=... DESTDIR=...` runs)
cmake --install "$build" --prefix "$work/home/.local" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; fail "cmake --install --prefix failed"; }
DESTDIR=$work/stage cmake --install "$build" --prefix /usr >>"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; fail "cmake --install with DESTDIR failed"; }
for top in "$work/home/.local" "$work/stage/usr"; do
  for f in bin/velm bin/velm-record share/applications/velm.desktop share/man/man1/velm.1.gz \
           share/metainfo/io.github.velm.Velm.metainfo.xml share/doc/velm/copyright share/doc/velm/changelog.gz; do
    [ -e "$top/$f" ] || fail "installing into $top left out $f"
  done
done
[ "$(find "$work/stage" -type f | wc -l)" -eq "$(find "$root" -type f | wc -l)" ] ||
  fail "DESTDIR install and package hold different numbers of files"

# --help and --version need neither a display nor the font.
[ "$(env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/velm" --version)" = "velm $version" ] ||
  fail "velm --version does not print velm $version"
env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/velm" --help >"$work/help.out" 2>&1 ||
  fail "velm --help failed: $(cat "$work/help.out")"
grep -q '^Usage: velm ' "$work/help.out" || fail "velm --help prints no usage"

echo "package_test: $(basename "$deb") passed"
