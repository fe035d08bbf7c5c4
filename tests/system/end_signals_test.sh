#!/usr/bin/env bash
# Ending the real window from outside: SIGINT, SIGTERM, SIGHUP and the
# window's close button (openbox sends WM_DELETE_WINDOW when wmctrl asks it
# to close the window) each end velm as EndProgram does, at once, with exit
# status 0 - while the clock idles between seconds and in the middle of the
# alarm. "At once" is told apart from waiting for the program's next step:
# the end is asked for just after a pass has begun (the next is a second
# away) or 1.3 s into the alarm (whose end is 5 s away), and must come
# within 500 ms. (velm itself takes 40-50 ms, most of it SDL closing the
# sound device; bench/latency.sh measures it.) The speaker is silenced
# before the sound device is closed: the sound written through SDL's disk
# driver ends in silence even when the end came in the middle of the alarm.
# Usage: tests/system/end_signals_test.sh BUILD_DIR
set -uo pipefail
# shellcheck source=lib/session.sh
source "$(dirname "$0")/lib/session.sh"
session_init "${1:-}" Xvfb xdotool openbox wmctrl python3

start_xvfb
export DISPLAY=$display
start_wm

# end_run NAME HOW WHEN: HOW is INT, TERM, HUP or close; WHEN is idle (just
# after a pass of the running clock began) or alarm (1.3 s into the alarm,
# which libfaketime brings at once: the wall clock reads 07:00:45 at
# launch, the alarm is 07:00).
end_run() {
  local name=$1 how=$2 when=$3
  velm_env=()
  fake_time_from "$name" "today 07:00:45"
  if [ "$when" = alarm ]; then start_velm "$name" 07:00; else start_velm "$name"; fi
  find_window || fail "$name: no window"
  wait_trace "$name" 15 || fail "$name: the clock did not start"
  if [ "$when" = alarm ]; then
    wait_alarm_stall "$name" 15 || fail "$name: the alarm did not begin"
  else
    wait_new_second "$name" 5 || fail "$name: the clock did not turn"
  fi
  if [ "$how" = close ]; then
    act_and_wait 10 wmctrl -i -c "$window"
  else
    signal_and_wait "$how" 10
  fi
  [ "$status" -eq 0 ] || fail "$name: ended with status $status, not 0"
  [ "$elapsed_ms" -le 500 ] || fail "$name: took $elapsed_ms ms to end after $how: it waited for the program's next step"
  drop_notification_line "$name"
  [ -s "$work/stderr-$name.txt" ] && fail "$name: velm wrote on stderr"
  python3 - "$work/audio-$name.raw" "$when" <<'PY' || fail "$name: the sound (above)"
import array, sys
data = open(sys.argv[1], "rb").read()
samples = array.array("h")
samples.frombytes(data[: len(data) // 2 * 2])
tail = samples[-192:]  # the last 4 ms written before the device closed
assert len(samples) > 48000, "less than a second of sound"
assert not any(tail), "the sound was cut off, not silenced: %d loud samples at the end" % sum(1 for x in tail if x)
if sys.argv[2] == "alarm":
    loud = sum(1 for x in samples[-48000:] if abs(x) > 1000)
    assert loud > 4800, "the alarm was not sounding in the last second (%d loud samples)" % loud
PY
  echo "$name: ended $elapsed_ms ms after $how, status $status"
}

for how in INT TERM HUP close; do
  for when in idle alarm; do
    spawn_run "$how-$when" end_run "$how-$when" "$how" "$when"
  done
done
finish_runs
failed=$?
[ "$failed" -eq 0 ] || { echo "FAIL: ending velm" >&2; exit 1; }
echo "PASS: SIGINT, SIGTERM, SIGHUP and the close button, idle and mid-alarm, at once"
