#!/usr/bin/env bash
# The window stays responsive while the program is busy: through the start-up
# show, its chime and the 6.6 s alarm, velm keeps taking X events (a
# window-manager ping sent every 20 ms is answered, none lost: the probe
# counts one not answered within a second as lost, and an event loop that
# stopped for the alarm would leave seconds of them; how soon they are
# answered is a figure of bench/latency.sh),
# while keys wait for the program's next key poll: a key pressed during the
# alarm ends the program after the alarm sound in progress (the stall runs its
# full ~6.6 s, no further alarm, then the chime and the sprites, status 0).
# A flood of 10 000 key presses during the alarm leaves the memory as it was
# (the key buffer holds 15) and the program ends the same way.
# libfaketime brings the alarm at once: the wall clock reads 07:00:45 at
# launch, the alarm is 07:00.
# Usage: tests/system/responsive_test.sh BUILD_DIR
set -uo pipefail
# shellcheck source=lib/session.sh
source "$(dirname "$0")/lib/session.sh"
session_init "${1:-}" Xvfb xdotool python3

# Starts run NAME with the alarm due at once and finds its window.
start_alarm_run() {
  velm_env=()
  fake_time_from "$1" "today 07:00:45"
  start_velm "$1" 07:00
  find_window || fail "$1: no window"
}

# Checks that run NAME had one alarm, sounding whole, and ended after it.
check_one_alarm() {
  PYTHONPATH=$lib_dir python3 -c 'import sys, velm_trace as vt; vt.check_alarm_stalls(sys.argv[1], count=1)' \
    "$work/trace-$1.txt"
}

ping_run() {
  start_xvfb
  export DISPLAY=$display
  start_alarm_run ping
  local result
  result=$(python3 "$lib_dir/x_probe.py" ping "$window" 9) || fail "ping: the probe failed"
  echo "ping (start-up show, chime, sprites, alarm): $result"
  read -r _ sent _ answered _ <<<"$result"
  [ "$answered" -eq "$sent" ] || fail "ping: $(( sent - answered )) of $sent pings were not answered within a second"
  kill -0 "$velm_pid" 2>/dev/null || fail "ping: velm ended"
  signal_and_wait TERM 5
  [ "$status" -eq 0 ] || fail "ping: status $status"
}

key_run() {
  local name=$1 keys=$2
  start_alarm_run "$name"
  wait_trace "$name" 15 || fail "$name: the clock did not start"
  wait_alarm_stall "$name" 15 || fail "$name: the alarm did not begin"
  ( while kill -0 "$velm_pid" 2>/dev/null; do rss_kib "$velm_pid"; sleep 0.1; done ) \
    >"$work/rss-$name.txt" 2>/dev/null &
  local before t0 t1
  before=$(rss_kib "$velm_pid" 2>/dev/null)
  [ -n "$before" ] || fail "$name: velm ended before the keys were sent"
  t0=$(now_ms)
  # shellcheck disable=SC2046
  xdotool key --window "$window" --delay 0 $(yes a | head -"$keys") 2>/dev/null
  t1=$(now_ms)
  wait_exit 30 || fail "$name: velm did not end within 30 s of the keys"
  [ "$status" -eq 0 ] || fail "$name: status $status after the keys"
  check_one_alarm "$name" || fail "$name: the alarm and the end (above)"
  local most
  most=$(sort -n "$work/rss-$name.txt" | tail -1)
  echo "$name: $keys keys sent in $(( t1 - t0 )) ms; RSS $before KiB before, at most $most KiB after"
  [ $(( most - before )) -le 1024 ] || fail "$name: memory grew by $(( most - before )) KiB with the keys"
}

start_xvfb
export DISPLAY=$display
spawn_run ping ping_run
spawn_run key key_run key 1
spawn_run flood key_run flood 10000
finish_runs || { echo "FAIL: responsiveness" >&2; exit 1; }
echo "PASS: events pumped through the alarm, keys kept for the next poll, a key flood bounded"
