#!/usr/bin/env bash
# How soon the real window answers, the figures the system tests leave to a
# benchmark (they test only that each answer comes, with limits that only a
# fault exceeds):
#   - the end after SIGTERM, SIGINT and the close button, with the clock
#     idle (just after a pass began) and 1.3 s into the alarm;
#   - the window manager's pings during the start-up show, the chime and the
#     alarm: the median and the slowest answer;
#   - giving up without a display, and ending after the X server was killed
#     with the clock idle.
# Each figure is the median and the largest of RUNS tries, one at a time on
# the machine as it is (run it on a quiet one).
# Usage: bench/latency.sh [BUILD_DIR] [RUNS]   (defaults: build 5)
# Needs Xvfb, xdotool, openbox, wmctrl, python3 and libfaketime.
set -uo pipefail
runs=${2:-5}
# shellcheck source=../tests/system/lib/session.sh
source "$(dirname "$0")/../tests/system/lib/session.sh"
session_init "${1:-build}" Xvfb xdotool openbox wmctrl python3

# Prints "median max" of the numbers on stdin.
summary() { sort -n | awk '{ v[NR] = $1 } END { printf "%6.0f %6.0f", v[int((NR + 1) / 2)], v[NR] }'; }

start_xvfb
export DISPLAY=$display
start_wm

echo "figure                                   median    max (ms, $runs runs)"
for how in TERM INT close; do
  for when in idle alarm; do
    for i in $(seq "$runs"); do
      name=$how-$when-$i
      velm_env=()
      fake_time_from "$name" "today 07:00:45"
      if [ "$when" = alarm ]; then start_velm "$name" 07:00; else start_velm "$name"; fi
      find_window || fail "$name: no window"
      wait_trace "$name" 15 || fail "$name: the clock did not start"
      if [ "$when" = alarm ]; then wait_alarm_stall "$name" 15; else wait_new_second "$name" 5; fi
      if [ "$how" = close ]; then act_and_wait 10 wmctrl -i -c "$window"; else signal_and_wait "$how" 10; fi
      echo "$elapsed_ms"
    done | summary | xargs printf "end after %-5s (%-5s)                 %6s %6s\n" "$how" "$when"
  done
done

for i in $(seq "$runs"); do
  velm_env=()
  fake_time_from "ping-$i" "today 07:00:45"
  start_velm "ping-$i" 07:00
  find_window || fail "ping-$i: no window"
  python3 "$lib_dir/x_probe.py" ping "$window" 9 >"$work/ping-$i.txt" || fail "ping-$i: the probe failed"
  signal_and_wait TERM 10
done
awk '{ print $6 }' "$work"/ping-*.txt | summary | xargs printf "ping answered, median of a run          %6s %6s\n"
awk '{ print $8 }' "$work"/ping-*.txt | summary | xargs printf "ping answered, slowest of a run         %6s %6s\n"

for i in $(seq "$runs"); do
  t0=$(now_ms)
  env -u DISPLAY -u WAYLAND_DISPLAY timeout -s KILL 5 "$velm" >/dev/null 2>&1
  echo $(( $(now_ms) - t0 ))
done | summary | xargs printf "giving up without a display             %6s %6s\n"

for i in $(seq "$runs"); do
  start_xvfb
  server=$xvfb_pid
  velm_env=(DISPLAY="$display")
  start_velm "lost-$i"
  wait_trace "lost-$i" 15 || fail "lost-$i: the clock did not start"
  wait_new_second "lost-$i" 5
  act_and_wait 10 kill -KILL "$server"
  echo "$elapsed_ms"
done | summary | xargs printf "end after the X server was killed       %6s %6s\n"
