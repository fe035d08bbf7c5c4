#!/usr/bin/env bash
# Keys as the keyboard's layout gives them: on a private Xvfb whose layout
# is German (setxkbmap de: ':' is Shift with the key a US keyboard has '.'
# on) and on one whose layout is French (fr: the digits need Shift, and Q
# sits where a US keyboard has A), "07:30 quit" typed with xdotool as on that
# keyboard, and Enter, at `velm --ask` start the clock with that tail: at
# 07:30 (the wall clock set to 07:29:45 through libfaketime) the alarm
# sounds and QUIT ends the program by itself with status 0. Read by where
# the keys sit, the tail would be "07>30 quit" or "à)ç:"à auit". The German
# run is made on Wayland too, with the keymap the compositor sends (Weston
# takes the X server's layout for its keyboard).
# Usage: tests/system/layout_test.sh BUILD_DIR
set -uo pipefail
# shellcheck source=lib/session.sh
source "$(dirname "$0")/lib/session.sh"
session_init "${1:-}" Xvfb xdotool setxkbmap weston

# layout_run LAYOUT: the tail typed on LAYOUT reaches the clock.
layout_run() {
  local layout=$1
  start_xvfb 1280x1024x24
  export DISPLAY=$display
  setxkbmap "$layout" || fail "$layout: setxkbmap could not set the layout"
  velm_env=(TZ=UTC)
  faketime_env "$work/offset-$layout"
  set_fake_time "$work/offset-$layout" "07:29:45" >/dev/null
  start_velm "$layout" --ask
  find_window || fail "$layout: no window"
  sleep 1
  xdotool windowfocus --sync "$window" 2>/dev/null
  xdotool type --window "$window" --delay 30 "07:30 quit"
  xdotool key --window "$window" Return
  wait_trace "$layout" 20 || fail "$layout: the clock did not start after Enter at the question"
  wait_exit 60 || fail "$layout: velm did not end after the alarm: the tail typed on a $layout keyboard did not reach the clock"
  [ "$status" -eq 0 ] || fail "$layout: velm ended with status $status, not 0"
  drop_notification_line "$layout"
  [ -s "$work/stderr-$layout.txt" ] && fail "$layout: velm wrote on stderr: $(cat "$work/stderr-$layout.txt")"
  echo "$layout: the typed tail set the alarm and QUIT"
}

# wayland_layout_run LAYOUT: the same on Wayland, where velm reads the
# characters from the keymap the compositor sends: a Weston on its X11
# backend inside an Xvfb whose layout is LAYOUT takes that layout for its
# own keyboard, and the keys xdotool types into Weston's output reach velm's
# window with it.
wayland_layout_run() {
  local layout=$1 name=wayland-$1
  start_xvfb 1280x1024x24
  export DISPLAY=$display
  setxkbmap "$layout" || fail "$name: setxkbmap could not set the layout"
  start_weston "velm-$name" 1280 1024 || fail "$name: $weston_failure"
  velm_env=(TZ=UTC DISPLAY= "XDG_RUNTIME_DIR=$weston_runtime" "WAYLAND_DISPLAY=velm-$name" WAYLAND_DEBUG=1)
  faketime_env "$work/offset-$name"
  set_fake_time "$work/offset-$name" "07:29:45" >/dev/null
  start_velm "$name" --ask
  wait_keyboard "$name" 15 || fail "$name: Weston did not give velm's window the keyboard within 15 s"
  xdotool type --delay 30 "07:30 quit"
  xdotool key Return
  wait_trace "$name" 20 || fail "$name: the clock did not start after Enter at the question"
  wait_exit 60 || fail "$name: velm did not end after the alarm: the tail typed on a $layout keyboard did not reach the clock"
  [ "$status" -eq 0 ] || fail "$name: velm ended with status $status, not 0"
  echo "$name: the typed tail set the alarm and QUIT"
}

spawn_run de layout_run de
spawn_run fr layout_run fr
spawn_run wayland-de wayland_layout_run de
finish_runs || { echo "FAIL: a tail typed on another layout" >&2; exit 1; }
echo "PASS: a tail typed on a German and on a French keyboard sets the alarm, on X11 and (German) on Wayland"
