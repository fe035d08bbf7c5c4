#!/usr/bin/env bash
# The clock in a real window, used as a person would: on a private Xvfb
# server, velm opens "VELM Clock & Alarm" at the largest whole multiple of
# 640 x 480 that fits, draws the screen (not all black) with black bars when
# the window is not 4:3, sounds through SDL's disk audio driver, and ends
# with status 0 after a key; SIGHUP ends it at once, also with 0. Without a
# display it exits 1 with one line on stderr.
# Usage: tests/system/window_test.sh BUILD_DIR   (BUILD_DIR holds ./velm)
# Needs Xvfb, xdotool and ImageMagick (import, convert). KEEP_WORK=1 keeps
# the screenshots, sound and stderr in a temporary folder and names it.
set -uo pipefail
# shellcheck source=lib/session.sh
source "$(dirname "$0")/lib/session.sh"
session_init "${1:-}" Xvfb xdotool import convert python3

# --- No display: one line on stderr, exit status 1, at once ---------------
env -u DISPLAY -u WAYLAND_DISPLAY timeout 5 "$velm" >"$work/stdout.txt" 2>"$work/stderr-nodisplay.txt"
status=$?
[ "$status" -eq 1 ] || fail "without a display velm exited with $status, not 1"
lines=$(wc -l <"$work/stderr-nodisplay.txt")
[ "$lines" -eq 1 ] || fail "without a display velm wrote $lines lines on stderr, not 1"
grep -q "velm-record" "$work/stderr-nodisplay.txt" ||
  fail "the no-display message does not point to velm-record: $(cat "$work/stderr-nodisplay.txt")"
[ -s "$work/stdout.txt" ] && fail "without a display velm wrote on stdout"
rm -f "$work/stderr-nodisplay.txt"

# --- A private X server -----------------------------------------------------
start_xvfb 1280x1024x24
export DISPLAY=$display


# --- The window, its picture, a key ----------------------------------------
start_velm key
find_window || fail "no window named \"VELM Clock & Alarm\" appeared within 10 s"

eval "$(xdotool getwindowgeometry --shell "$window")"
[ "$WIDTH" = 1280 ] && [ "$HEIGHT" = 960 ] ||
  fail "the window is ${WIDTH}x$HEIGHT; on a 1280x1024 desktop it should open at 1280x960 (2 x 640x480)"

# The banner comes up within the first seconds.
wait_lit "${WIDTH}x$HEIGHT+$X+$Y" 20 0.5 || fail "the window stayed all black for 10 s"

# Not 4:3: the screen is letterboxed, with black bars at the sides.
xdotool windowsize "$window" 1000 500
sleep 1
eval "$(xdotool getwindowgeometry --shell "$window")"
[ "$WIDTH" = 1000 ] && [ "$HEIGHT" = 500 ] || fail "the window could not be resized (${WIDTH}x$HEIGHT)"
left=$(brightest "166x500+$X+$Y")
right=$(brightest "167x500+$(( X + 833 ))+$Y")
inside=$(brightest "667x500+$(( X + 166 ))+$Y")
[ "$left" -eq 0 ] && [ "$right" -eq 0 ] || fail "the bars beside a 1000x500 window's 4:3 picture are not black"
[ "$inside" -gt 0 ] || fail "after resizing to 1000x500 the picture is all black"

# Any key ends the program after the start-up show, the chime and the
# sprites. One key, sent once: a program that drops the first key fails.
xdotool windowfocus --sync "$window" 2>/dev/null
xdotool key --window "$window" space 2>/dev/null || fail "xdotool could not send a key"
wait_exit 30 || fail "velm did not end within 30 s of one key"
[ "$status" -eq 0 ] || fail "velm ended with status $status after a key, not 0"

# The chimes reached the sound device: the start-up chime and the one after
# the key, each with its 237 Hz body of 6 clock ticks (0.33 s). The banner's
# blips (4412-4464 Hz) and the ticks are far from that band.
[ -s "$work/audio-key.raw" ] || fail "nothing reached the sound device (SDL disk audio)"
PYTHONPATH=$lib_dir python3 - "$work/audio-key.raw" <<'PY' || fail "the chimes were not heard (above)"
import sys, velm_trace as vt
heard = vt.seconds_of_pitch(vt.read_sound(sys.argv[1]), 237)
print("237 Hz chime body heard for %.2f s" % heard)
assert heard >= 0.5, "less than two chime bodies (2 x 0.33 s) in the sound"
PY

# --- SIGHUP ends it at once, with status 0 ---------------------------------
start_velm hup
find_window || fail "the second run's window did not appear"
sleep 1
kill -HUP "$velm_pid"
wait_exit 5 || fail "velm did not end within 5 s of SIGHUP"
[ "$status" -eq 0 ] || fail "velm ended with status $status after SIGHUP, not 0"

echo "PASS: window, picture, letterbox, sound, key and SIGHUP"
