#!/usr/bin/env bash
# The window asks for the person's eye as the alarm begins, not after it:
# under Xvfb with openbox, velm's window is covered by another that has the
# focus, and libfaketime steps its wall clock to 3 s before the alarm. The
# window manager must see the window demand attention
# (_NET_WM_STATE_DEMANDS_ATTENTION) while the alarm still holds the screen:
# the frame shown last before the demand is the one before the alarm's
# pass, and the next one comes only after the alarm (5 s or more later). The same with QUIT,
# with which the program ends soon after the alarm.
# Usage: tests/system/attention_test.sh BUILD_DIR
set -uo pipefail
# shellcheck source=lib/session.sh
source "$(dirname "$0")/lib/session.sh"
session_init "${1:-}" Xvfb xdotool xprop xmessage openbox wmctrl python3

start_xvfb 1280x1024x24
export DISPLAY=$display
start_wm
export TZ=UTC

# attention_run NAME ARG...: velm with the alarm 07:01 and ARGs; writes
# "MS LINES" to $work/attention-NAME.txt: the test's clock when the demand
# was first seen and how many frames the trace held then. With an ARG
# (QUIT) velm must end by itself after the alarm.
attention_run() {
  local name=$1 file=$work/offset-$1.txt
  shift
  velm_env=(TZ=UTC "XDG_RUNTIME_DIR=$work")
  set_fake_time "$file" "2027-01-15 06:59:00" >/dev/null
  faketime_env "$file"
  start_velm "$name" 07:01 "$@"
  find_window || fail "$name: no window"
  local velm_window=$window
  cover_the_clock "$name"
  wait_trace "$name" 30 || fail "$name: the clock did not start"
  sleep_to_phase 0.15 0.35
  set_fake_time "$file" "2027-01-15 07:00:57" >/dev/null
  local seen=
  for _ in $(seq 400); do
    if xprop -id "$velm_window" _NET_WM_STATE 2>/dev/null | grep -q _NET_WM_STATE_DEMANDS_ATTENTION; then
      seen="$(now_ms) $(wc -l <"$work/trace-$name.txt")"
      break
    fi
    kill -0 "$velm_pid" 2>/dev/null || break
    sleep 0.02
  done
  [ -n "$seen" ] || fail "$name: the window never demanded attention"
  echo "$seen" >"$work/attention-$name.txt"
  if [ $# -gt 0 ]; then
    wait_exit 40 || fail "$name: velm did not end after the alarm with $*"
  else
    wait_trace "$name" 30 ' 07:01:(0[5-9]|[1-5][0-9])$' || fail "$name: no frame after the alarm"
    signal_and_wait TERM 5
  fi
  [ "$status" -eq 0 ] || fail "$name: velm ended with status $status"
  PYTHONPATH=$lib_dir python3 - "$work/trace-$name.txt" "${seen#* }" <<'PY' || fail "$name: see above"
import sys, velm_trace as vt
frames = vt.parse(sys.argv[1])
shown = int(sys.argv[2])  # frames in the trace when the demand was seen
last, after = frames[shown - 1], frames[shown] if shown < len(frames) else None
print("last frame before the demand: %s at %.2f; next: %s" % (
    last[1], last[0], "none" if after is None else "%s, %.2f s later" % (after[1], after[0] - last[0])))
# The alarm's pass reads 07:01:00; the frame shown before it may still be
# the second before's.
assert last[1] >= "07:00:59", "the demand came before the alarm's pass"
assert after is not None and after[0] - last[0] >= 5.0, "the demand came after the alarm had ended"
PY
  echo "$name: the demand seen while the alarm held the screen"
}

spawn_run plain attention_run plain
spawn_run quit attention_run quit QUIT
finish_runs || { echo "FAIL: the window's demand for attention at the alarm" >&2; exit 1; }
echo "PASS: the window demands attention as the alarm begins, with and without QUIT"
