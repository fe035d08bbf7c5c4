#!/usr/bin/env bash
# The display missing, named explicitly, or lost:
#   - no display (DISPLAY unset, a display number reserved so that no server
#     has it, an unknown SDL_VIDEODRIVER): one line on stderr, exit status
#     1, by itself (a 5 s guard kills a velm that waits);
#   - SDL_VIDEODRIVER=dummy or offscreen named explicitly: velm runs
#     headless (the clock goes on, with sound), and SIGTERM ends it with 0;
#   - the X server killed mid-run (SIGTERM and SIGKILL; during the start-up
#     show, once its first frame is traced and before the clock shows the
#     time; the idle clock; 1.3 s into the alarm): velm ends at once, not at
#     its next step (within 3 s, while the alarm's end is 5 s away), with
#     exit status 1 and one line of its own that says the display was lost,
#     not Xlib's message;
#   - the display's connection no longer read once the clock runs, left
#     open (lib/x_proxy.py stop-reading): velm sees no hang-up, and its next
#     request meets a socket whose reader has gone, as a write does that
#     races a server's end; velm ends the same way, never by SIGPIPE.
# How soon velm gives up or ends is measured by bench/latency.sh.
# Usage: tests/system/display_test.sh BUILD_DIR
set -uo pipefail
# shellcheck source=lib/session.sh
source "$(dirname "$0")/lib/session.sh"
session_init "${1:-}" Xvfb xdotool python3

# no_display NAME ENV...: velm must refuse to start.
no_display() {
  local name=$1
  shift
  env -u DISPLAY -u WAYLAND_DISPLAY "$@" timeout -s KILL 5 "$velm" >"$work/stdout-$name.txt" \
    2>"$work/stderr-$name.txt"
  status=$?
  current_run=$name
  [ "$status" -ne 137 ] || fail "$name: velm was still waiting for a display after 5 s"
  [ "$status" -eq 1 ] || fail "$name: exit status $status, not 1"
  [ "$(wc -l <"$work/stderr-$name.txt")" -eq 1 ] || fail "$name: not one line on stderr"
  grep -q "^velm: no display found" "$work/stderr-$name.txt" || fail "$name: the line does not say no display was found"
  [ -s "$work/stdout-$name.txt" ] && fail "$name: wrote on stdout"
  echo "$name: $(cat "$work/stderr-$name.txt")"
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
  [ "$elapsed_ms" -le 3000 ] || fail "$name: took $elapsed_ms ms to end after SIGTERM"
  [ -s "$work/stderr-$name.txt" ] && fail "$name: wrote on stderr"
  local seconds
  seconds=$(awk 'NF == 2 { print $2 }' "$work/trace-$name.txt" | sort -u | wc -l)
  [ "$seconds" -ge 2 ] || fail "$name: only $seconds different seconds shown"
  [ -n "$(tr -d '\000' <"$work/audio-$name.raw" | head -c 1)" ] || fail "$name: no sound"
  echo "$name: runs headless, $seconds seconds shown, ended $elapsed_ms ms after SIGTERM"
}

# lost NAME SIGNAL WHEN: the X server killed with SIGNAL during WHEN
# (startup: at the first frame, amid the banner; idle; alarm).
lost() {
  local name=$1 signal=$2 when=$3
  start_xvfb
  local server=$xvfb_pid
  velm_env=(DISPLAY="$display")
  fake_time_from "$name" "today 07:00:45"
  if [ "$when" = alarm ]; then start_velm "$name" 07:00; else start_velm "$name"; fi
  case $when in
    startup) wait_trace "$name" 15 '.' || fail "$name: no frame of the start-up show" ;;
    idle) wait_trace "$name" 15 || fail "$name: the clock did not start"; sleep 1.4 ;;
    alarm)
      wait_trace "$name" 15 || fail "$name: the clock did not start"
      wait_alarm_stall "$name" 15 || fail "$name: the alarm did not begin"
      ;;
  esac
  kill -0 "$velm_pid" 2>/dev/null || fail "$name: velm ended before the server was killed"
  local shown_time=no
  [ "$when" = startup ] && [ -n "$(last_time_text "$name")" ] && shown_time=yes
  act_and_wait 10 kill -"$signal" "$server"
  [ "$shown_time" = no ] || fail "$name: the clock was already running when the server was killed"
  [ "$status" -eq 1 ] || fail "$name: exit status $status after the display was lost, not 1"
  [ "$elapsed_ms" -le 3000 ] || fail "$name: took $elapsed_ms ms to end after the display was lost"
  drop_notification_line "$name"
  [ "$(wc -l <"$work/stderr-$name.txt")" -eq 1 ] || fail "$name: not one line on stderr"
  grep -q "^velm: lost the display $display" "$work/stderr-$name.txt" ||
    fail "$name: the line does not say that the display $display was lost"
  echo "$name: ended $elapsed_ms ms after the server's $signal: $(cat "$work/stderr-$name.txt")"
}

# unread NAME: the display stops reading velm's requests once the clock
# shows the time.
unread() {
  local name=$1
  start_xvfb
  start_x_proxy stop-reading "$name"
  velm_env=(DISPLAY="$proxy_display")
  start_velm "$name"
  wait_trace "$name" 15 || fail "$name: the clock did not start"
  act_and_wait 10 kill -USR1 "$proxy_pid"
  [ "$status" -ne 141 ] || fail "$name: SIGPIPE ended velm when its display stopped reading"
  [ "$status" -eq 1 ] || fail "$name: exit status $status after the display stopped reading, not 1"
  [ "$elapsed_ms" -le 3000 ] || fail "$name: took $elapsed_ms ms to end after the display stopped reading"
  [ "$(wc -l <"$work/stderr-$name.txt")" -eq 1 ] || fail "$name: not one line on stderr"
  grep -q "^velm: lost the display $proxy_display" "$work/stderr-$name.txt" ||
    fail "$name: the line does not say that the display $proxy_display was lost"
  echo "$name: ended $elapsed_ms ms after the display stopped reading: $(cat "$work/stderr-$name.txt")"
}

spawn_run unset no_display unset
reserve_display
spawn_run noserver no_display noserver DISPLAY=$reserved_display
spawn_run unknown no_display unknown SDL_VIDEODRIVER=no-such-driver
spawn_run dummy headless dummy dummy
spawn_run offscreen headless offscreen offscreen
for signal in TERM KILL; do
  for when in startup idle alarm; do
    spawn_run "$signal-$when" lost "$signal-$when" "$signal" "$when"
  done
done
spawn_run unread unread unread
finish_runs || { echo "FAIL: display" >&2; exit 1; }
echo "PASS: no display, explicit headless drivers, a display lost mid-run or no longer reading"
