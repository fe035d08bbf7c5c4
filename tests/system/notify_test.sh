#!/usr/bin/env bash
# The alarm reaches the person: each run has a private session bus
# (dbus-daemon) and libfaketime puts velm 20 s before the end of its alarm's
# minute, so that the alarm sounds in two or more passes back to back; with
# the notification server, velm starts two minutes before the alarm and,
# once its window is covered by another that has the focus, the wall clock
# is stepped to 3 s before it.
#   - with a notification server (lib/notify_server.py) on the bus: exactly
#     one notification for the whole alarm, from "velm", titled "VELM Clock &
#     Alarm", with the alarm text in its body and critical urgency (byte 2);
#     velm's window, covered by another window that has the focus, asks for
#     attention (_NET_WM_STATE_DEMANDS_ATTENTION); nothing on stderr;
#   - a second alarm (the wall clock stepped back before the alarm's minute
#     once the first is over) replaces the first's notification: its
#     Notify names the id the server gave the first, so that a clock that
#     runs for days shows one notification, not one for each day;
#   - with a bus but no server, and with no bus at all: one line on stderr
#     that says why, and the clock goes on past the alarm's minute.
# Each run then ends with SIGTERM and exit status 0.
# Usage: tests/system/notify_test.sh BUILD_DIR
set -uo pipefail
# shellcheck source=lib/session.sh
source "$(dirname "$0")/lib/session.sh"
session_init "${1:-}" Xvfb xdotool xprop xmessage openbox wmctrl dbus-daemon python3
# The notification server runs on Debian's own Python, which has python3-dbus
# and python3-gi (another python3 may come first on PATH).
system_python=/usr/bin/python3
"$system_python" -c 'import dbus, gi' 2>/dev/null || fail "python3-dbus and python3-gi are not installed"

start_xvfb 1280x1024x24
export DISPLAY=$display
start_wm
export TZ=UTC

# start_bus NAME: a private session bus; sets $bus_address.
start_bus() {
  local dir=$work/bus-$1
  mkdir -p "$dir"
  bus_config session "$dir/socket" >"$dir/bus.conf"
  dbus-daemon --config-file="$dir/bus.conf" --nofork --nopidfile >"$work/bus-$1.log" 2>&1 &
  echo $! >"$work/bus-$1.pid"
  bus_address=unix:path=$dir/socket
  for _ in $(seq 50); do
    [ -S "$dir/socket" ] && return 0
    sleep 0.1
  done
  fail "$1: the private session bus did not start"
}

# alarm_run NAME SERVER(yes/no) BUS(yes/no)
alarm_run() {
  local name=$1 server=$2 bus=$3 file=$work/offset-$1.txt
  local runtime=$work/runtime-$name
  mkdir -m 700 -p "$runtime"
  velm_env=(TZ=UTC "XDG_RUNTIME_DIR=$runtime")
  if [ "$bus" = yes ]; then
    start_bus "$name"
    velm_env+=("DBUS_SESSION_BUS_ADDRESS=$bus_address")
  else
    unset DBUS_SESSION_BUS_ADDRESS  # in this run's subshell only
  fi
  if [ "$server" = yes ]; then
    DBUS_SESSION_BUS_ADDRESS=$bus_address "$system_python" "$lib_dir/notify_server.py" \
      "$work/notes-$name.txt" "$work/ready-$name" >"$work/server-$name.log" 2>&1 &
    echo $! >"$work/server-$name.pid"
    for _ in $(seq 150); do [ -e "$work/ready-$name" ] && break; sleep 0.1; done
    [ -e "$work/ready-$name" ] || fail "$name: the notification server did not start: $(cat "$work/server-$name.log")"
  fi
  # With the server the alarm is two minutes away until another window has
  # the focus; without, 20 s before the end of its minute.
  if [ "$server" = yes ]; then
    set_fake_time "$file" "2027-01-15 06:59:00" >/dev/null
  else
    set_fake_time "$file" "2027-01-15 07:01:40" >/dev/null
  fi
  faketime_env "$file"
  start_velm "$name" 07:01
  find_window || fail "$name: no window"
  local velm_window=$window
  if [ "$server" = yes ]; then
    # Another window takes the focus, as when the clock sits behind others.
    cover_the_clock "$name"
    wait_trace "$name" 30 || fail "$name: the clock did not start"
    sleep_to_phase 0.15 0.35
    set_fake_time "$file" "2027-01-15 07:00:57" >/dev/null
    wait_trace "$name" 40 ' 07:01:(1[4-9]|[2-5][0-9])$' || fail "$name: no second alarm pass by 07:01:14"
  else
    wait_trace "$name" 40 ' 07:02:0[2-9]$' || fail "$name: the clock did not go on to 07:02:02 after the alarm"
  fi
  local state
  state=$(xprop -id "$velm_window" _NET_WM_STATE 2>/dev/null)
  signal_and_wait TERM 5
  [ "$status" -eq 0 ] || fail "$name: SIGTERM ended velm with status $status"
  PYTHONPATH=$lib_dir python3 - "$work/trace-$name.txt" <<'PY' || fail "$name: see above"
import sys, velm_trace as vt
# From the alarm's minute on (the step before it is a gap in the wall clock).
frames = [f for f in vt.parse(sys.argv[1]) if f[1] >= "07:00:57"]
stalls = vt.alarm_stalls(frames, 5.0)
print("alarm passes: %d" % len(stalls))
sys.exit(0 if len(stalls) >= 2 else 1)
PY
  if [ "$server" = yes ]; then
    [ -s "$work/stderr-$name.txt" ] && fail "$name: velm wrote on stderr"
    grep -q _NET_WM_STATE_DEMANDS_ATTENTION <<<"$state" ||
      fail "$name: the covered window did not ask for attention ($state)"
    python3 - "$work/notes-$name.txt" <<'PY' || fail "$name: the notification (above)"
import json, sys
notes = [json.loads(line) for line in open(sys.argv[1])]
print("notifications: %s" % notes)
want = {"app_name": "velm", "summary": "VELM Clock & Alarm", "urgency": 2, "urgency_type": "Byte"}
assert len(notes) == 1, "%d notifications for one alarm" % len(notes)
note = notes[0]
assert all(note[k] == v for k, v in want.items()), note
assert "07:01" in note["body"], note["body"]
PY
  else
    [ "$(wc -l <"$work/stderr-$name.txt")" -eq 1 ] || fail "$name: not one line on stderr"
    local why
    if [ "$bus" = yes ]; then why="no notification server"; else why="no session bus"; fi
    grep -q "$why" "$work/stderr-$name.txt" ||
      fail "$name: the line does not say \"$why\": $(cat "$work/stderr-$name.txt")"
    echo "stderr: $(cat "$work/stderr-$name.txt")"
  fi
  echo "$name: ok"
}

# replace_run: two alarms, the second's notification replaces the first's.
replace_run() {
  local name=replace file=$work/offset-replace.txt
  mkdir -m 700 -p "$work/runtime-$name"
  velm_env=(TZ=UTC "XDG_RUNTIME_DIR=$work/runtime-$name")
  start_bus "$name"
  velm_env+=("DBUS_SESSION_BUS_ADDRESS=$bus_address")
  DBUS_SESSION_BUS_ADDRESS=$bus_address "$system_python" "$lib_dir/notify_server.py" \
    "$work/notes-$name.txt" "$work/ready-$name" >"$work/server-$name.log" 2>&1 &
  echo $! >"$work/server-$name.pid"
  for _ in $(seq 150); do [ -e "$work/ready-$name" ] && break; sleep 0.1; done
  [ -e "$work/ready-$name" ] || fail "$name: the notification server did not start: $(cat "$work/server-$name.log")"
  set_fake_time "$file" "2027-01-15 07:01:42" >/dev/null
  faketime_env "$file"
  start_velm "$name" 07:01
  wait_trace "$name" 40 ' 07:02:0[2-9]$' || fail "$name: the clock did not go on past the first alarm"
  # 15 s to the next alarm: far enough from the first's last pass to be
  # another alarm.
  sleep_to_phase 0.15 0.35
  set_fake_time "$file" "2027-01-15 07:00:45" >/dev/null
  wait_trace "$name" 40 ' 07:01:0[5-9]$' || fail "$name: the second alarm did not sound"
  signal_and_wait TERM 5
  [ "$status" -eq 0 ] || fail "$name: SIGTERM ended velm with status $status"
  python3 - "$work/notes-$name.txt" <<'PY' || fail "$name: the notifications (above)"
import json, sys
notes = [json.loads(line) for line in open(sys.argv[1])]
print("notifications: %s" % [(n["id"], n["replaces_id"]) for n in notes])
assert len(notes) == 2, "%d notifications for two alarms" % len(notes)
assert notes[0]["replaces_id"] == 0, "the first alarm's notification replaces %d" % notes[0]["replaces_id"]
assert notes[1]["replaces_id"] == notes[0]["id"], \
    "the second alarm's notification replaces %d, not the first's %d" % (notes[1]["replaces_id"], notes[0]["id"])
PY
  echo "$name: ok"
}

spawn_run server alarm_run server yes yes
spawn_run replace replace_run
spawn_run noserver alarm_run noserver no yes
spawn_run nobus alarm_run nobus no no
finish_runs || { echo "FAIL: the alarm's notification" >&2; exit 1; }
echo "PASS: one critical notification per alarm, which replaces the one before, the window asks for attention, no bus or server costs one line"
