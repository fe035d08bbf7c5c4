#!/usr/bin/env bash
# The screensaver and the window: with the X server's screensaver set to 3 s
# (xset s 3), the screen blanks while velm is in a window, stays lit while it
# is fullscreen (VELM_FULLSCREEN=1, or made so by the window manager), and
# follows the window as the window manager takes it in and out of
# fullscreen. The state is read from the MIT-SCREEN-SAVER extension.
# Usage: tests/system/screensaver_test.sh BUILD_DIR
set -uo pipefail
# shellcheck source=lib/session.sh
source "$(dirname "$0")/lib/session.sh"
session_init "${1:-}" Xvfb xdotool xset openbox wmctrl python3

start_xvfb 1280x1024x24
export DISPLAY=$display
start_wm
xset s 3 0 || fail "xset could not set the screensaver's timeout"

# state_after WHAT: the screensaver's state 4.5 s after the idle time is reset.
state_after() {
  xset s reset
  sleep 4.5
  python3 "$lib_dir/screensaver_state.py" || fail "$1: cannot read the screensaver's state"
}
expect() {  # WHAT WANTED
  local got
  got=$(state_after "$1")
  [ "$got" = "$2" ] || fail "$1: the screensaver is $got, not $2"
  echo "$1: $got"
}

expect "no velm" on

start_velm window
find_window || fail "no window"
wait_trace window 15 || fail "the clock did not start"
expect "in a window" on
wmctrl -i -r "$window" -b add,fullscreen || fail "wmctrl could not make the window fullscreen"
expect "fullscreen by the window manager" off
wmctrl -i -r "$window" -b remove,fullscreen
expect "back in a window" on
signal_and_wait TERM 5
[ "$status" -eq 0 ] || fail "window: SIGTERM ended velm with status $status"

velm_env=(VELM_FULLSCREEN=1)
start_velm fullscreen
find_window || fail "fullscreen: no window"
wait_trace fullscreen 15 || fail "fullscreen: the clock did not start"
expect "VELM_FULLSCREEN=1" off
signal_and_wait TERM 5
[ "$status" -eq 0 ] || fail "fullscreen: SIGTERM ended velm with status $status"
expect "after the fullscreen run" on

echo "PASS: the screensaver blanks a windowed clock and spares a fullscreen one"
