#!/usr/bin/env bash
# Installs the Debian packages that VELM needs, when any of them is missing.
# Uses sudo when not run as root.
#   scripts/install-deps.sh         what building and running need (make build,
#                                   make run, make install, make package)
#   scripts/install-deps.sh --test  that, and what the tests and benchmarks
#                                   need (make test, make test-tsan, bench/)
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
  # Wayland (weston, xwayland), the screensaver (xset, libXss) and the alarm's
  # notification (a private bus and a notification server in Python).
  weston xwayland x11-xserver-utils libxss1 dbus-daemon python3-dbus python3-gi
)

packages=("${build_packages[@]}")
case "${1:-}" in
  "") ;;
  --test) packages+=("${test_packages[@]}") ;;
  *) echo "usage: $0 [--test]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
as_root=()
if [ "$(id -u)" -ne 0 ]; then as_root=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -q
"${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
