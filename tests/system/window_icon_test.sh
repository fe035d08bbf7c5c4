#!/usr/bin/env bash
# The window's icon as a window manager reads it: _NET_WM_ICON on velm's
# window (xprop) holds one 128 x 128 picture, pixel for pixel the installed
# 128 x 128 icon that the build drew (the same code draws both), opaque
# palette colours on a transparent background. The icons of every size the
# build drew are squares of that size. KEEP_WORK=1 keeps the decoded icon,
# window-icon.png.
# Usage: tests/system/window_icon_test.sh BUILD_DIR
set -uo pipefail
# shellcheck source=lib/session.sh
source "$(dirname "$0")/lib/session.sh"
session_init "${1:-}" Xvfb xdotool xprop convert identify python3

for size in 16 24 32 48 64 128 256; do
  icon=$build/icons/${size}x$size/velm.png
  [ -f "$icon" ] || fail "the build drew no $icon"
  [ "$(identify -format '%wx%h' "$icon")" = "${size}x$size" ] || fail "$icon is not $size x $size"
done

start_xvfb
export DISPLAY=$display
start_velm icon
find_window || fail "no window"
xprop -id "$window" -notype 32c _NET_WM_ICON >"$work/icon.txt" || fail "xprop failed"
convert "$build/icons/128x128/velm.png" -depth 8 "rgba:$work/installed.rgba" || fail "convert failed"
python3 - "$work/icon.txt" "$work/installed.rgba" "$work/window-icon.rgba" <<'PY' || fail "the window's icon (above)"
import sys
text = open(sys.argv[1]).read()
assert "=" in text, "the window has no _NET_WM_ICON: " + text.strip()
values = [int(v) for v in text.split("=", 1)[1].replace(",", " ").split()]
w, h = values[0], values[1]
pixels = values[2:2 + w * h]
print("_NET_WM_ICON: %d x %d, %d values" % (w, h, len(values)))
assert (w, h) == (128, 128) and len(values) == 2 + w * h, "not one 128 x 128 picture"
rgba = b"".join(bytes(((p >> 16) & 255, (p >> 8) & 255, p & 255, (p >> 24) & 255)) for p in pixels)
open(sys.argv[3], "wb").write(rgba)
installed = open(sys.argv[2], "rb").read()
# Fully transparent pixels may carry any colour; compare what is seen.
seen = lambda b, i: b[i:i + 4] if b[i + 3] else b"\0\0\0\0"
differ = [i // 4 for i in range(0, len(rgba), 4) if seen(rgba, i) != seen(installed, i)]
assert not differ, "%d pixels differ from the installed icon, first at %s" % (
    len(differ), divmod(differ[0], 128)[::-1])
alphas = {p >> 24 for p in pixels}
assert alphas == {0, 255}, "alpha values %s, not transparent and opaque only" % sorted(alphas)
lit = sum(1 for p in pixels if p >> 24)
print("opaque pixels: %d of %d" % (lit, w * h))
assert lit > w * h // 2, "the bell fills too little of the icon"
PY
convert -size 128x128 -depth 8 "rgba:$work/window-icon.rgba" "$work/window-icon.png"
signal_and_wait TERM 5
[ "$status" -eq 0 ] || fail "SIGTERM ended velm with status $status"
echo "PASS: the window's icon is the installed 128 x 128 bell; every size drawn"
