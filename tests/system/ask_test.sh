#!/usr/bin/env bash
# `velm --ask` as a person uses it, on a private Xvfb server: the window
# shows the question before the clock; Escape ends with status 0 before the
# clock starts; a tail typed with xdotool ("07:30 quit quiet", with a typo
# taken back) and Enter starts the clock with it, so that at 07:30 (the wall
# clock set to 07:29:45 through libfaketime) the alarm sounds and the
# program ends by itself with status 0.
# Usage: tests/system/ask_test.sh BUILD_DIR   (BUILD_DIR holds ./velm)
set -uo pipefail
# shellcheck source=lib/session.sh
source "$(dirname "$0")/lib/session.sh"
session_init "${1:-}" Xvfb xdotool import convert

start_xvfb 1280x1024x24
export DISPLAY=$display


# --- Escape: no clock --------------------------------------------------------
start_velm escape --ask
find_window || fail "no window named \"VELM Clock & Alarm\" appeared within 10 s"
eval "$(xdotool getwindowgeometry --shell "$window")"
# The question on the first row, nothing below the edit line.
wait_lit "${WIDTH}x$(( HEIGHT * 14 / 350 ))+$X+$Y" 20 0.25 ||
  fail "the question did not show on the window's first row"
below=$(brightest "${WIDTH}x$(( HEIGHT / 2 ))+$X+$(( Y + HEIGHT / 2 ))")
[ "$below" -eq 0 ] || fail "more than the question shows: the clock started without an answer"
xdotool windowfocus --sync "$window" 2>/dev/null
xdotool key --window "$window" Escape
wait_exit 10 || fail "velm did not end within 10 s of Escape at the question"
[ "$status" -eq 0 ] || fail "Escape at the question ended with status $status, not 0"
[ -s "$work/trace-escape.txt" ] && fail "the clock ran after Escape: $(head -3 "$work/trace-escape.txt")"

# --- A typed tail ------------------------------------------------------------
faketime_env "$work/offset"
set_fake_time "$work/offset" "07:29:45" >/dev/null
start_velm typed --ask
find_window || fail "the second run's window did not appear"
sleep 1
xdotool windowfocus --sync "$window" 2>/dev/null
xdotool type --window "$window" --delay 30 "07:30 quix"
xdotool key --window "$window" BackSpace
xdotool type --window "$window" --delay 30 "t quiet"
xdotool key --window "$window" Return
wait_trace typed 20 || fail "the clock did not start after Enter at the question"
# The start-up show (about 10 s), the alarm at 07:30:00 (6.6 s), five runs
# of the pictograms: QUIT ends the program, which only the typed tail says.
wait_exit 60 || fail "velm did not end after the alarm: the typed tail did not reach the clock"
[ "$status" -eq 0 ] || fail "velm ended with status $status after the alarm, not 0"
drop_notification_line typed
[ -s "$work/stderr-typed.txt" ] && fail "velm wrote on stderr: $(cat "$work/stderr-typed.txt")"

echo "PASS: the question, Escape, and a typed tail that sets the alarm"
