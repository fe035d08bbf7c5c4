#!/usr/bin/env bash
# The display missing, named explicitly, or lost:
#   - no display (DISPLAY unset, a display with no server, an unknown
#     SDL_VIDEODRIVER): one line on stderr, exit status 1, within a second;
#   - SDL_VIDEODRIVER=dummy or offscreen named explicitly: velm runs
#     headless (the clock goes on, with sound), and SIGTERM ends it with 0;
#   - the X server killed mid-run (SIGTERM and SIGKILL; during the start-up
#     show, the idle clock and the alarm): velm ends within a second with
#     exit status 1 and one line of its own that says the display was lost,
#     not Xlib's message.
# Usage: tests/system/display_test.sh BUILD_DIR
set -uo pipefail
# shellcheck source=lib/session.sh
source "$(dirname "$0")/lib/session.sh"
session_init "${1:-}" Xvfb xdotool python3

# no_display NAME ENV...: velm must refuse to start.
no_display() {
  local name=$1
  shift
  local t0 t1
  t0=$(now_ms)
  env -u DISPLAY -u WAYLAND_DISPLAY "$@" timeout -s KILL 5 "$velm" >"$work/stdout-$name.txt" \
    2>"$work/stderr-$name.txt"
  status=$?
  t1=$(now_ms)
  current_run=$name
  [ "$status" -eq 1 ] || fail "$name: exit status $status, not 1"
  [ $(( t1 - t0 )) -le 1000 ] || fail "$name: took $(( t1 - t0 )) ms to give up, more than a second"
  [ "$(wc -l <"$work/stderr-$name.txt")" -eq 1 ] || fail "$name: not one line on stderr"
  grep -q "^velm: no display found" "$work/stderr-$name.txt" || fail "$name: the line does not say no display was found"
  [ -s "$work/stdout-$name.txt" ] && fail "$name: wrote on stdout"
  echo "$name: $(( t1 - t0 )) ms: $(cat "$work/stderr-$name.txt")"
}

# headless NAME DRIVER: an explicit SDL_VIDEODRIVER without a window.
headless() {
  local name=$1
  unset DISPLAY WAYLAND_DISPLAY  # in this run's subshell only
  velm_env=(SDL_VIDEODRIVER="$2")
  start_velm "$name"
  wait_trace "$name" 10 || fail "$name: the clock did not start"
  sleep 2.2
  signal_and_wait TERM 5
  [ "$status" -eq 0 ] || fail "$name: SIGTERM ended it with status $status"
  [ "$elapsed_ms" -le 1000 ] || fail "$name: took $elapsed_ms ms to end after SIGTERM"
  [ -s "$work/stderr-$name.txt" ] && fail "$name: wrote on stderr"
  local seconds
  seconds=$(awk 'NF == 2 { print $2 }' "$work/trace-$name.txt" | sort -u | wc -l)
  [ "$seconds" -ge 2 ] || fail "$name: only $seconds different seconds shown"
  [ -n "$(tr -d '\000' <"$work/audio-$name.raw" | head -c 1)" ] || fail "$name: no sound"
  echo "$name: runs headless, $seconds seconds shown, ended $elapsed_ms ms after SIGTERM"
}

# lost NAME SIGNAL WHEN: the X server killed with SIGNAL during WHEN
# (startup: 0.4 s after launch, amid the banner; idle; alarm).
lost() {
  local name=$1 signal=$2 when=$3
  start_xvfb
  local server=$xvfb_pid
  echo "$server" >"$work/xvfb-$name.pid"
  velm_env=(DISPLAY="$display")
  faketime_env "$work/offset-$name.txt"
  set_fake_time "$work/offset-$name.txt" "today 07:00:45" >/dev/null
  if [ "$when" = alarm ]; then start_velm "$name" 07:00; else start_velm "$name"; fi
  case $when in
    startup) sleep 0.4 ;;
    idle) wait_trace "$name" 15 || fail "$name: the clock did not start"; sleep 1.4 ;;
    alarm) wait_trace "$name" 15 || fail "$name: the clock did not start"; sleep 2 ;;
  esac
  kill -0 "$velm_pid" 2>/dev/null || fail "$name: velm ended before the server was killed"
  act_and_wait 5 kill -"$signal" "$server"
  [ "$status" -eq 1 ] || fail "$name: exit status $status after the display was lost, not 1"
  [ "$elapsed_ms" -le 1000 ] || fail "$name: took $elapsed_ms ms to end after the display was lost"
  drop_notification_line "$name"
  [ "$(wc -l <"$work/stderr-$name.txt")" -eq 1 ] || fail "$name: not one line on stderr"
  grep -q "^velm: lost the display $display" "$work/stderr-$name.txt" ||
    fail "$name: the line does not say that the display $display was lost"
  echo "$name: ended $elapsed_ms ms after the server's $signal: $(cat "$work/stderr-$name.txt")"
}

spawn_run unset no_display unset
free=900
while [ -e "/tmp/.X11-unix/X$free" ] || [ -e "/tmp/.X$free-lock" ]; do free=$(( free + 1 )); done
spawn_run noserver no_display noserver DISPLAY=:$free
spawn_run unknown no_display unknown SDL_VIDEODRIVER=no-such-driver
spawn_run dummy headless dummy dummy
spawn_run offscreen headless offscreen offscreen
for signal in TERM KILL; do
  for when in startup idle alarm; do
    spawn_run "$signal-$when" lost "$signal-$when" "$signal" "$when"
  done
done
finish_runs || { echo "FAIL: display" >&2; exit 1; }
echo "PASS: no display, explicit headless drivers, a display lost mid-run"
