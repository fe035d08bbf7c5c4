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

build=$(cd "${1:?usage: window_test.sh BUILD_DIR}" && pwd)
velm=$build/velm
work=$(mktemp -d)
xvfb_pid=
velm_pid=

cleanup() {
  [ -n "$velm_pid" ] && kill "$velm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  [ -n "${KEEP_WORK:-}" ] && echo "kept $work" >&2 || rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  for f in "$work"/stderr*.txt; do
    [ -s "$f" ] && { echo "--- $(basename "$f"):" >&2; cat "$f" >&2; }
  done
  exit 1
}

for tool in Xvfb xdotool import convert; do
  command -v "$tool" >/dev/null || fail "$tool is not installed"
done
[ -x "$velm" ] || fail "$velm is missing; build it first"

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

# --- A private X server on a free display number ---------------------------
display=
for _ in $(seq 20); do
  n=$(( 100 + RANDOM % 400 ))
  [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do
    [ -e "/tmp/.X11-unix/X$n" ] && DISPLAY=":$n" xdotool getmouselocation >/dev/null 2>&1 && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$xvfb_pid" 2>/dev/null && [ -e "/tmp/.X11-unix/X$n" ]; then
    display=":$n"
    break
  fi
  wait "$xvfb_pid" 2>/dev/null
  xvfb_pid=
done
[ -n "$display" ] || fail "could not start Xvfb on a free display"
export DISPLAY=$display

# Starts velm with its sound going to $work/audio-$1.raw.
start_velm() {
  SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/audio-$1.raw" "$velm" >/dev/null 2>"$work/stderr-$1.txt" &
  velm_pid=$!
}

# Sets $window to the window's id once the window is there (up to 10 s).
find_window() {
  window=
  for _ in $(seq 100); do
    window=$(xdotool search --name "^VELM Clock & Alarm\$" 2>/dev/null | head -1)
    [ -n "$window" ] && return 0
    kill -0 "$velm_pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# Waits up to $1 seconds for velm to end and sets $status to its exit status.
wait_exit() {
  status=
  for _ in $(seq $(( $1 * 10 ))); do
    if ! kill -0 "$velm_pid" 2>/dev/null; then
      wait "$velm_pid"
      status=$?
      velm_pid=
      return 0
    fi
    sleep 0.1
  done
  return 1
}

# The brightest channel value in a region of the root window (0 = all black).
brightest() {  # geometry WxH+X+Y
  import -window root -crop "$1" +repage "$work/region.png" 2>/dev/null &&
    convert "$work/region.png" -format "%[fx:round(255*maxima)]" info:
}

# --- The window, its picture, a key ----------------------------------------
start_velm key
find_window || fail "no window named \"VELM Clock & Alarm\" appeared within 10 s"

eval "$(xdotool getwindowgeometry --shell "$window")"
[ "$WIDTH" = 1280 ] && [ "$HEIGHT" = 960 ] ||
  fail "the window is ${WIDTH}x$HEIGHT; on a 1280x1024 desktop it should open at 1280x960 (2 x 640x480)"

# The banner comes up within the first seconds.
lit=0
for _ in $(seq 20); do
  sleep 0.5
  value=$(brightest "${WIDTH}x$HEIGHT+$X+$Y") || fail "import could not take a screenshot"
  [ "$value" -gt 0 ] && { lit=1; break; }
done
[ "$lit" -eq 1 ] || fail "the window stayed all black for 10 s"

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

# Any key ends the program after the start-up show, the chime and the sprites.
xdotool windowfocus --sync "$window" 2>/dev/null
sent=0
for _ in $(seq 3); do
  xdotool key --window "$window" space 2>/dev/null && sent=1
  wait_exit 15 && break
done
[ "$sent" -eq 1 ] || fail "xdotool could not send a key"
[ -n "${status:-}" ] || fail "velm did not end within 45 s of a key"
[ "$status" -eq 0 ] || fail "velm ended with status $status after a key, not 0"

[ -s "$work/audio-key.raw" ] || fail "nothing reached the sound device (SDL disk audio)"
[ -n "$(tr -d '\000' <"$work/audio-key.raw" | head -c 1)" ] ||
  fail "the sound device received only silence: the start-up chime was not heard"

# --- SIGHUP ends it at once, with status 0 ---------------------------------
start_velm hup
find_window || fail "the second run's window did not appear"
sleep 1
kill -HUP "$velm_pid"
wait_exit 5 || fail "velm did not end within 5 s of SIGHUP"
[ "$status" -eq 0 ] || fail "velm ended with status $status after SIGHUP, not 0"

echo "PASS: window, picture, letterbox, sound, key and SIGHUP"
