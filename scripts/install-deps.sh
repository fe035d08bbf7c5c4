#!/usr/bin/env bash
# Installs the Debian packages that VELM needs, when any of them is missing.
# Uses sudo when not run as root.
#   scripts/install-deps.sh         what building and running need (make build,
#                                   make run, make install, make package)
#   scripts/install-deps.sh --test  that, and what the tests, the format check
#                                   and the benchmarks need (make test, make
#                                   test-tsan, make format-check, bench/)
#   scripts/install-deps.sh --web   what the browser's page needs to build and
#                                   be served (make web, make web-run)
# --test includes --web: the page's tests build it and drive it in headless
# Chromium through puppeteer-core, installed by npm from the committed
# package-lock.json in tests/web.
set -euo pipefail

# Building and running.
build_packages=(
  cmake make g++ pkg-config
  dpkg-dev                                  # dpkg-shlibdeps, for make package
  libsdl2-dev libpulse-dev libpng-dev zlib1g-dev libgif-dev
  libx11-dev                                # presents on X11 without a round trip
  libdbus-1-dev                             # the alarm's desktop notification
  libwayland-dev libwayland-bin             # the window of its own on a Wayland compositor,
  wayland-protocols libxkbcommon-dev        # its protocols (wayland-scanner) and its keys
  libdecor-0-dev                            # its decorations where the compositor draws none,
  libdecor-0-plugin-1-cairo                 # drawn by libdecor's cairo plugin
  console-setup-linux                       # the console font velm draws with
)

# Testing and benchmarking, on top of the above.
test_packages=(
  libgtest-dev googletest
  xvfb xdotool imagemagick x11-utils sox
  faketime pulseaudio pulseaudio-utils openbox wmctrl python3
  lintian appstream desktop-file-utils      # the package test
  x11-apps                                  # xclock, the benchmark's yardstick
  pipewire pipewire-pulse wireplumber       # the sound test's second server
  time                                      # /usr/bin/time, peak memory in the benchmarks
  clang-format                              # the C++ files' format (make format-check)
  # Wayland (weston, xwayland), the screensaver (xset, libXss) and the alarm's
  # notification (a private bus and a notification server in Python).
  weston xwayland x11-xserver-utils libxss1 dbus-daemon python3-dbus python3-gi
  # The desktops people run, headless: sway (with grim, its screenshots),
  # mutter, GNOME Shell and KWin (with Breeze's title bars, and Mesa's
  # OpenGL, which its screenshots need).
  sway grim mutter gnome-shell
  kwin-wayland kwin-style-breeze libgl1-mesa-dri
  wtype                                     # a virtual keyboard with a keymap of its own
  # dbus-launch, which most desktops bring: with it libdbus starts a session
  # bus for any X display that has none, and the tests must pass beside it.
  dbus-x11
)

# The browser's page: Emscripten (with its clang, binaryen and Node), the
# console font it packs and Netpbm's pamtopng for its icons; its tests add a
# headless Chromium, and the full one, which the hidden-tab test runs in a
# window of Xvfb (a headless browser shows every tab).
web_packages=(
  emscripten nodejs console-setup-linux gzip netpbm
)
web_test_packages=(
  chromium-headless-shell chromium
)

packages=("${build_packages[@]}")
web=false
case "${1:-}" in
  "") ;;
  --test) packages+=("${test_packages[@]}" "${web_packages[@]}" "${web_test_packages[@]}"); web=true ;;
  --web) packages=("${web_packages[@]}") ;;
  *) echo "usage: $0 [--test | --web]" >&2; exit 2 ;;
esac
# npm comes with some builds of nodejs and as its own package with Debian's.
if [ "$web" = true ] && ! command -v npm >/dev/null 2>&1; then packages+=(npm); fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

as_root=()
if [ "$(id -u)" -ne 0 ]; then as_root=(sudo); fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${as_root[@]}" apt-get update -q
  "${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The page's test packages, pinned by tests/web/package-lock.json.
if [ "$web" = true ]; then
  web_tests="$(dirname "$0")/../tests/web"
  if ! (cd "$web_tests" && npm ls --omit=optional >/dev/null 2>&1); then
    (cd "$web_tests" && npm ci --no-audit --no-fund)
  fi
fi
