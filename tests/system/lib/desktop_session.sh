#!/usr/bin/env bash
# Runs a command (the tests) from inside a made-up person's desktop session,
# as `make test` runs from a terminal on a desktop, and then checks that the
# command passed and reached none of that session:
#   - the person's X display (an Xvfb that logs every client: -audit 4),
#     exported in DISPLAY;
#   - their Wayland compositor (a headless Weston that logs every request,
#     WAYLAND_DEBUG=server), in WAYLAND_DISPLAY;
#   - their session bus (dbus-daemon, its socket also at $XDG_RUNTIME_DIR/bus
#     as a systemd user session has it), in DBUS_SESSION_BUS_ADDRESS, with a
#     notification server on it; every connection to a bus gets the next
#     unique name, so the names before and after tell whether any came;
#   - their PulseAudio, on its default socket $XDG_RUNTIME_DIR/pulse/native
#     and holding org.PulseAudio1 on their bus, as a desktop's does, watched
#     by `pactl subscribe`;
#   - their runtime folder and home, listed before and after;
#   - and no process started by the command is left running after it.
# Debian's dbus-x11 (scripts/install-deps.sh --test) is there as on many
# desktops. Prints what it found; exits with the command's status, or 1 when
# the command passed but touched the session.
# Usage: tests/system/lib/desktop_session.sh BUILD_DIR COMMAND [ARG...]
#   e.g. tests/system/lib/desktop_session.sh build ctest --test-dir build -j4
set -uo pipefail
# shellcheck source=session.sh
source "$(dirname "$0")/session.sh"
session_init "${1:-}" Xvfb xdotool weston dbus-daemon pulseaudio pactl
shift
[ $# -gt 0 ] || fail "usage: $0 BUILD_DIR COMMAND [ARG...]"
# The notification server and the bus probe run on Debian's own Python,
# which has python3-dbus (another python3 may come first on PATH).
system_python=/usr/bin/python3
"$system_python" -c 'import dbus, gi' 2>/dev/null || fail "python3-dbus and python3-gi are not installed"

person=$work/person
runtime=$person/runtime
mkdir -p -m 700 "$person/home" "$runtime"
person_env=(HOME="$person/home" XDG_RUNTIME_DIR="$runtime")

# Their X display.
start_person_xvfb() {
  local n
  for _ in $(seq 20); do
    n=$(( 100 + RANDOM % 800 ))
    { [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; } && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp -noreset -audit 4 >"$work/person-xvfb.log" 2>&1 &
    person_xvfb=$!
    remember "$person_xvfb"
    for _ in $(seq 50); do
      [ "$(lock_holder "$n")" = "$person_xvfb" ] && [ -e "/tmp/.X11-unix/X$n" ] &&
        DISPLAY=":$n" xdotool getmouselocation >/dev/null 2>&1 && { person_display=:$n; return 0; }
      kill -0 "$person_xvfb" 2>/dev/null || break
      sleep 0.1
    done
  done
  fail "the person's Xvfb did not start"
}
start_person_xvfb

# Their session bus, with a notification server on it.
bus_config session "$runtime/bus" >"$person/bus.conf"
dbus-daemon --config-file="$person/bus.conf" --nofork --nopidfile >"$work/person-bus.log" 2>&1 &
remember $!
for _ in $(seq 50); do [ -S "$runtime/bus" ] && break; sleep 0.1; done
[ -S "$runtime/bus" ] || fail "the person's session bus did not start"
person_bus=unix:path=$runtime/bus
person_env+=(DBUS_SESSION_BUS_ADDRESS="$person_bus")
env "${person_env[@]}" "$system_python" "$lib_dir/notify_server.py" "$work/person-notes.txt" \
  "$work/person-notes-ready" >"$work/person-notes.log" 2>&1 &
remember $!
for _ in $(seq 150); do [ -e "$work/person-notes-ready" ] && break; sleep 0.1; done
[ -e "$work/person-notes-ready" ] || fail "the person's notification server did not start"
# Who connects to their bus, named by process while it is connected.
env "${person_env[@]}" "$system_python" "$lib_dir/bus_watch.py" "$work/person-bus-clients.txt" \
  "$work/person-bus-watch-ready" >"$work/person-bus-watch.log" 2>&1 &
remember $!
for _ in $(seq 150); do [ -e "$work/person-bus-watch-ready" ] && break; sleep 0.1; done
[ -e "$work/person-bus-watch-ready" ] || fail "the watch on the person's bus did not start"

# Their sound server, on the runtime folder's default socket.
env -u PULSE_SERVER "${person_env[@]}" DISPLAY="$person_display" \
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --disable-shm --use-pid-file=no \
  -L module-null-sink -L module-native-protocol-unix >"$work/person-pulse.log" 2>&1 &
person_pulse=$!
remember "$person_pulse"
for _ in $(seq 50); do
  env "${person_env[@]}" pactl info >/dev/null 2>&1 && break
  kill -0 "$person_pulse" 2>/dev/null || break
  sleep 0.1
done
[ -S "$runtime/pulse/native" ] || fail "the person's PulseAudio did not start: $(tail -3 "$work/person-pulse.log")"

# Their Wayland compositor.
env "${person_env[@]}" WAYLAND_DEBUG=server weston --backend=headless-backend.so --shell=kiosk-shell.so \
  --socket=wayland-0 --no-config >"$work/person-weston.log" 2>&1 &
remember $!
for _ in $(seq 100); do [ -S "$runtime/wayland-0" ] && break; sleep 0.1; done
[ -S "$runtime/wayland-0" ] || fail "the person's Weston did not start: $(tail -3 "$work/person-weston.log")"

# What the command may change in none of them: the clients each server has
# seen so far, the bus's next unique name, the folders' entries.
unique_name() {
  "$system_python" -c 'import sys, dbus; print(dbus.bus.BusConnection(sys.argv[1]).get_unique_name())' "$person_bus"
}
listing() {
  (cd "$1" && find . -printf '%p %y %m %s\n' | LC_ALL=C sort)
}
env "${person_env[@]}" pactl subscribe >"$work/person-pulse-events.txt" 2>&1 &
subscriber=$!
remember "$subscriber"
sleep 0.5  # the subscription is made
x_clients=$(grep -c ' connected ' "$work/person-xvfb.log")
wayland_lines=$(grep -c 'wl_display@1\.' "$work/person-weston.log")
bus_before=$(unique_name) || fail "cannot reach the person's bus"
listing "$runtime" >"$work/runtime-before.txt"
listing "$person/home" >"$work/home-before.txt"

# Any process the command starts carries this mark in its environment.
mark=desktop-session-$$-$RANDOM
echo "running in the session of :${person_display#:} / wayland-0 / $person_bus: $*"
env "${person_env[@]}" DISPLAY="$person_display" WAYLAND_DISPLAY=wayland-0 DESKTOP_SESSION_PROBE="$mark" "$@"
status=$?
echo "the command ended with status $status"

touched=()
# A process left by the command (given a moment to finish its end).
left=
for _ in $(seq 30); do
  left=$(grep -lsx "DESKTOP_SESSION_PROBE=$mark" -z /proc/[0-9]*/environ 2>/dev/null |
         sed 's|/proc/\([0-9]*\)/environ|\1|' | grep -vx "$$" || true)
  [ -z "$left" ] && break
  sleep 0.1
done
if [ -n "$left" ]; then
  touched+=("processes left running: $(for p in $left; do tr '\0' ' ' <"/proc/$p/cmdline"; echo; done)")
  for p in $left; do kill -KILL "$p" 2>/dev/null; done
fi
now=$(grep -c ' connected ' "$work/person-xvfb.log")
[ "$now" -eq "$x_clients" ] ||
  touched+=("$(( now - x_clients )) clients connected to the X display: $(grep ' connected ' "$work/person-xvfb.log" | tail -n +$(( x_clients + 1 )) | head -5)")
now=$(grep -c 'wl_display@1\.' "$work/person-weston.log")
[ "$now" -eq "$wayland_lines" ] ||
  touched+=("clients on the Wayland display: $(grep 'wl_display@1\.' "$work/person-weston.log" | head -3)")
bus_after=$(unique_name)
# The probe before took one name; the next connection gets the next number.
[ "${bus_after##*.}" -eq $(( ${bus_before##*.} + 1 )) ] ||
  touched+=("$(( ${bus_after##*.} - ${bus_before##*.} - 1 )) connections to the session bus (names $bus_before, then $bus_after): $(
    awk -v from="${bus_before##*.}" -v to="${bus_after##*.}" \
      '{ split($1, n, "."); if (n[2] > from && n[2] < to) print }' "$work/person-bus-clients.txt" 2>/dev/null |
      head -5 | tr '\n' ';')")
[ -s "$work/person-notes.txt" ] && touched+=("notifications: $(cat "$work/person-notes.txt")")
kill "$subscriber" 2>/dev/null
grep -q "Event 'new'" "$work/person-pulse-events.txt" &&
  touched+=("the sound server saw: $(grep "Event 'new'" "$work/person-pulse-events.txt" | head -5 | tr '\n' ';')")
kill -0 "$person_pulse" 2>/dev/null || touched+=("the person's PulseAudio ended: $(tail -2 "$work/person-pulse.log")")
listing "$runtime" >"$work/runtime-after.txt"
listing "$person/home" >"$work/home-after.txt"
cmp -s "$work/runtime-before.txt" "$work/runtime-after.txt" ||
  touched+=("the runtime folder changed: $(diff "$work/runtime-before.txt" "$work/runtime-after.txt" | grep '^[<>]' | head -5 | tr '\n' ';')")
cmp -s "$work/home-before.txt" "$work/home-after.txt" ||
  touched+=("the home changed: $(diff "$work/home-before.txt" "$work/home-after.txt" | grep '^[<>]' | head -5 | tr '\n' ';')")

if [ ${#touched[@]} -gt 0 ]; then
  for t in "${touched[@]}"; do echo "TOUCHED: $t" >&2; done
  echo "FAIL: the command reached the desktop session it was run from" >&2
  [ "$status" -ne 0 ] || status=1
else
  echo "untouched: the X display, the Wayland display, the session bus ($bus_before, then $bus_after), the sound server, the runtime folder and the home; no process left"
fi
exit "$status"
