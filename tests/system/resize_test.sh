#!/usr/bin/env bash
# Resizing the real window never breaks it: down to 1 x 1 and back, to odd
# sizes, and fullscreen on a 3840 x 2160 screen (under openbox, both asked for
# at start with VELM_FULLSCREEN=1 and toggled by the window manager), and
# without a window manager: fullscreen fills the screen, and a plain start
# fits a screen smaller than its window. After
# each change velm still runs, the letterbox bars are black, and where the
# picture is enlarged it is crisp, 4:3 and in place, and shows the same
# screen as at the start (lib/picture.py says how that is checked).
# Usage: tests/system/resize_test.sh BUILD_DIR
set -uo pipefail
# shellcheck source=lib/session.sh
source "$(dirname "$0")/lib/session.sh"
session_init "${1:-}" Xvfb xdotool xwininfo import openbox wmctrl python3

# The screen rows that stay as they are while the clock runs: the banner's
# box, address, logo and parameter line.
static_rows=150-349

# Screenshot of $window into $work/NAME.ppm; sets $shot_size to WxH.
shoot() {
  local info x y w h
  info=$(xwininfo -id "$window") || fail "$1: xwininfo failed"
  x=$(awk '/Absolute upper-left X/ { print $NF }' <<<"$info")
  y=$(awk '/Absolute upper-left Y/ { print $NF }' <<<"$info")
  w=$(awk '/Width:/ { print $NF }' <<<"$info")
  h=$(awk '/Height:/ { print $NF }' <<<"$info")
  import -window root -crop "${w}x$h+$x+$y" +repage -depth 8 "ppm:$work/$1.ppm" 2>/dev/null ||
    fail "$1: import failed"
  shot_size=${w}x$h
}

# Waits until $window is W x H (up to 5 s).
wait_size() {
  for _ in $(seq 50); do
    [ "$(xwininfo -id "$window" | awk '/Width:/ { w = $NF } /Height:/ { h = $NF } END { print w "x" h }')" = "$1" ] &&
      return 0
    sleep 0.1
  done
  return 1
}

# Checks the picture in screenshot NAME against the reference screen.
check_shot() {
  python3 "$lib_dir/picture.py" "$work/$1.ppm" --compare "$work/reference.screen" \
    --rows "$static_rows" || fail "$1: the picture (above)"
}

plain_run() {
  start_xvfb 1600x1200x24
  export DISPLAY=$display
  start_velm plain
  find_window || fail "plain: no window"
  wait_trace plain 15 || fail "plain: the clock did not start"
  sleep 0.5
  shoot reference
  python3 "$lib_dir/picture.py" "$work/reference.ppm" --save "$work/reference.screen" ||
    fail "plain: the picture at the start (above)"
  [ -s "$work/reference.screen" ] || fail "plain: the window did not open at a whole multiple"
  local size
  xdotool windowmove "$window" 0 0  # so that every size stays on the screen
  for size in 1x1 2x1 1x2 3x997 997x3 641x351 1283x1001 1000x500 333x777 1x1 1280x960; do
    xdotool windowsize "$window" "${size%x*}" "${size#*x}"
    wait_size "$size" || fail "plain: the window did not become $size"
    sleep 0.3
    kill -0 "$velm_pid" 2>/dev/null || fail "plain: velm ended at $size"
    shoot "plain-$size"
    check_shot "plain-$size"
  done
  signal_and_wait TERM 5
  [ "$status" -eq 0 ] || fail "plain: status $status after the resizes"
  if [ -s "$work/stderr-plain.txt" ]; then fail "plain: velm wrote on stderr"; fi
}

large_run() {
  start_xvfb 3840x2160x24
  export DISPLAY=$display
  start_wm
  # Fullscreen from the start.
  velm_env=(VELM_FULLSCREEN=1)
  start_velm fullscreen
  find_window || fail "fullscreen: no window"
  wait_trace fullscreen 15 || fail "fullscreen: the clock did not start"
  wait_size 3840x2160 || fail "fullscreen: the window is not 3840x2160"
  sleep 0.5
  shoot fullscreen
  check_shot fullscreen
  signal_and_wait TERM 5
  [ "$status" -eq 0 ] || fail "fullscreen: status $status"
  # A window that the window manager makes fullscreen and back.
  velm_env=()
  start_velm toggled
  find_window || fail "toggled: no window"
  wait_trace toggled 15 || fail "toggled: the clock did not start"
  sleep 0.5
  shoot toggled-window
  local windowed=$shot_size
  check_shot toggled-window
  wmctrl -i -r "$window" -b add,fullscreen
  wait_size 3840x2160 || fail "toggled: the window manager's fullscreen is not 3840x2160"
  sleep 0.5
  shoot toggled-fullscreen
  check_shot toggled-fullscreen
  wmctrl -i -r "$window" -b remove,fullscreen
  wait_size "$windowed" || fail "toggled: the window did not return to $windowed"
  sleep 0.5
  shoot toggled-back
  check_shot toggled-back
  kill -0 "$velm_pid" 2>/dev/null || fail "toggled: velm ended"
  signal_and_wait TERM 5
  [ "$status" -eq 0 ] || fail "toggled: status $status"
}

# A bare X server, as on a dedicated clock screen: nobody carries out a
# request for fullscreen, and nobody keeps a window on the screen. Fullscreen
# must still fill the screen (the picture 4:3 inside it), and a plain start
# on a screen smaller than 640 x 480 must fit it.
bare_run() {
  local screen
  for screen in 1280x1024 1024x768 400x300; do
    start_xvfb "${screen}x24"
    export DISPLAY=$display
    if [ "$screen" = 400x300 ]; then velm_env=(); else velm_env=(VELM_FULLSCREEN=1); fi
    start_velm "bare-$screen"
    find_window || fail "bare $screen: no window"
    wait_trace "bare-$screen" 15 || fail "bare $screen: the clock did not start"
    wait_size "$screen" || fail "bare $screen: the window is $(xwininfo -id "$window" | awk '/Width:/ { w = $NF } /Height:/ { h = $NF } END { print w "x" h }'), not $screen"
    xwininfo -id "$window" | grep -q 'Absolute upper-left X:  0$' || fail "bare $screen: the window is not at the left edge"
    xwininfo -id "$window" | grep -q 'Absolute upper-left Y:  0$' || fail "bare $screen: the window is not at the top"
    sleep 0.5
    shoot "bare-$screen"
    check_shot "bare-$screen"
    signal_and_wait TERM 5
    [ "$status" -eq 0 ] || fail "bare $screen: status $status"
    kill "$xvfb_pid" 2>/dev/null
  done
}

spawn_run plain plain_run
finish_runs || { echo "FAIL: resizing" >&2; exit 1; }
# The large and bare screens compare with the reference the plain run saved.
spawn_run large large_run
spawn_run bare bare_run
finish_runs || { echo "FAIL: resizing" >&2; exit 1; }
echo "PASS: odd sizes, 1 x 1 and back, fullscreen at 3840 x 2160, fullscreen and a small screen without a window manager"
