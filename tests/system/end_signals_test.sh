#!/usr/bin/env bash
# Ending the real window from outside: SIGINT, SIGTERM, SIGHUP and the
# window's close button (openbox sends WM_DELETE_WINDOW when wmctrl asks it
# to close the window) each end velm as EndProgram does, within 100 ms, with
# exit status 0 - while the clock idles between seconds and in the middle of
# the alarm. The speaker is silenced before the sound device is closed: the
# sound written through SDL's disk driver ends in silence even when the end
# came in the middle of the alarm.
# velm itself takes 40-50 ms (most of it SDL closing the sound device); on a
# loaded machine one end can take longer, so a case that ends late is tried
# again, up to three times, and fails only when every try was late.
# Usage: tests/system/end_signals_test.sh BUILD_DIR
set -uo pipefail
# shellcheck source=lib/session.sh
source "$(dirname "$0")/lib/session.sh"
session_init "${1:-}" Xvfb xdotool openbox wmctrl python3

start_xvfb
export DISPLAY=$display
start_wm

# end_once NAME HOW WHEN: HOW is INT, TERM, HUP or close; WHEN is idle (1.3 s
# into the running clock) or alarm (2 s into the alarm, which libfaketime
# brings at once: the wall clock reads 07:00:45 at launch, the alarm is
# 07:00). Returns 2 when velm ended well but late.
end_once() {
  local name=$1 how=$2 when=$3
  velm_env=()
  faketime_env "$work/offset-$name.txt"
  set_fake_time "$work/offset-$name.txt" "today 07:00:45" >/dev/null
  if [ "$when" = alarm ]; then start_velm "$name" 07:00; else start_velm "$name"; fi
  find_window || fail "$name: no window"
  wait_trace "$name" 15 || fail "$name: the clock did not start"
  if [ "$when" = alarm ]; then sleep 2; else sleep 1.3; fi
  if [ "$how" = close ]; then
    act_and_wait 5 wmctrl -i -c "$window"
  else
    signal_and_wait "$how" 5
  fi
  [ "$status" -eq 0 ] || fail "$name: ended with status $status, not 0"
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
  [ "$elapsed_ms" -le 100 ] || return 2
}

end_run() {
  local try
  for try in 1 2 3; do
    end_once "$1-$try" "$2" "$3" && return 0
  done
  fail "$1: took more than 100 ms to end in each of three tries"
}

for how in INT TERM HUP close; do
  for when in idle alarm; do
    spawn_run "$how-$when" end_run "$how-$when" "$how" "$when"
  done
done
finish_runs
failed=$?
[ "$failed" -eq 0 ] || { echo "FAIL: ending velm" >&2; exit 1; }
echo "PASS: SIGINT, SIGTERM, SIGHUP and the close button, idle and mid-alarm, within 100 ms"
