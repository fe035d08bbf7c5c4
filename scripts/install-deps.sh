#!/usr/bin/env bash
# Installs the Debian packages that VELM needs to build, run, test and
# benchmark, when any of them is missing. Uses sudo when not run as root.
set -euo pipefail

packages=(
  cmake make g++ pkg-config dpkg-dev
  libsdl2-dev libpng-dev zlib1g-dev libgif-dev
  libgtest-dev googletest
  console-setup-linux
  xvfb xdotool imagemagick x11-utils sox
  faketime pulseaudio pulseaudio-utils openbox wmctrl python3
  x11-apps  # xclock, the benchmark's yardstick
  # Desktop: libdbus-1-dev builds the alarm's notification; the rest only
  # test Wayland (weston, xwayland), the screensaver (xset, libXss) and the
  # notification (a private bus and a notification server in Python).
  libdbus-1-dev weston xwayland x11-xserver-utils libxss1 dbus-daemon python3-dbus python3-gi
)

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
