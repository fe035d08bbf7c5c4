#!/usr/bin/env bash
# The real window without a sound device, and with one that goes away:
#   - no device (ALSA with a card that is not there, a driver name SDL does
#     not know, PulseAudio with no server): the clock runs silently after ONE
#     line on stderr (which, for the server, names it and its failure first), the alarm still holds the display for its ~6.6 s (the
#     tones keep their timing on the monotonic clock), SIGTERM ends it with 0;
#   - a private PulseAudio server killed in the middle of the alarm (SIGTERM
#     and SIGKILL) once the alarm holds the display, or stopped there (SIGSTOP: a server that no longer
#     answers): velm does not hang, the alarm's stall lasts as long as
#     without the kill, one line on stderr, the clock goes on, and a key ends
#     it with status 0.
# The alarm is made to come at once: libfaketime sets the wall clock to
# 07:00:45 at launch and the alarm is 07:00, so it sounds twice, back to
# back, and the clock goes on at 07:01.
# Usage: tests/system/no_sound_test.sh BUILD_DIR
set -uo pipefail
# shellcheck source=lib/session.sh
source "$(dirname "$0")/lib/session.sh"
session_init "${1:-}" Xvfb xdotool python3 pulseaudio pactl

start_xvfb
export DISPLAY=$display

# Checks run NAME's trace: alarm stalls, each one alarm long, in 07:00, and
# the clock going on after them; prints the stalls.
check_alarm_timing() {
  PYTHONPATH=$lib_dir python3 -c 'import sys, velm_trace as vt
vt.check_alarm_stalls(sys.argv[1], minute="07:00", then="on", after="07:01:02")' "$work/trace-$1.txt"
}

# no_device NAME ENV...: velm with that sound environment.
no_device() {
  local name=$1
  shift
  velm_env=("$@")
  fake_time_from "$name" "today 07:00:45"
  start_velm "$name" 07:00
  wait_trace "$name" 30 ' 07:01:0[2-9]$' || fail "$name: the clock did not reach 07:01:02"
  signal_and_wait TERM 5
  [ "$status" -eq 0 ] || fail "$name: SIGTERM ended velm with status $status"
  local lines
  drop_notification_line "$name"
  lines=$(wc -l <"$work/stderr-$name.txt")
  [ "$lines" -eq 1 ] || fail "$name: $lines lines on stderr, not one"
  grep -q "no sound device" "$work/stderr-$name.txt" || fail "$name: the line does not say there is no sound device"
  # With a sound server asked first, the line names it and why it failed
  # before what SDL's audio then said.
  if [ -n "${expect_server:-}" ]; then
    grep -qF "$expect_server" "$work/stderr-$name.txt" || fail "$name: the line does not say: $expect_server"
  fi
  [ -s "$work/audio-$name.raw" ] && fail "$name: sound reached SDL's disk driver"
  check_alarm_timing "$name" || fail "$name: the alarm's timing without a device (above)"
  echo "$name: $(cat "$work/stderr-$name.txt")"
}

# pulse_killed NAME SIGNAL: a PulseAudio server killed with SIGNAL 1.3 s into
# the first alarm (no SIGNAL: not killed, for comparison).
pulse_killed() {
  local name=$1 signal=${2:-}
  start_pulse "$name"
  velm_env=("${pulse_env[@]}")
  fake_time_from "$name" "today 07:00:45"
  start_velm "$name" 07:00
  find_window || fail "$name: no window"
  wait_trace "$name" 15 || fail "$name: the clock did not start"
  # The stream is there: velm really plays into the server.
  env "${pulse_env[@]}" pactl list short sink-inputs | grep -q . ||
    fail "$name: velm has no stream on the PulseAudio server"
  if [ -n "$signal" ]; then
    wait_alarm_stall "$name" 15 || fail "$name: the alarm did not begin"
    kill -"$signal" "$pulse_pid"
    [ "$signal" = STOP ] || wait "$pulse_pid" 2>/dev/null
  fi
  wait_trace "$name" 30 ' 07:01:0[2-9]$' || fail "$name: the clock did not go on after the alarm"
  kill -0 "$velm_pid" 2>/dev/null || fail "$name: velm ended when the server went away"
  xdotool key --window "$window" space
  wait_exit 25 || fail "$name: a key did not end velm within 25 s (after the alarm, the chime and the sprites)"
  [ "$status" -eq 0 ] || fail "$name: velm ended with status $status after a key"
  if [ "$signal" = STOP ]; then
    kill -CONT "$pulse_pid"
    kill "$pulse_pid"
  fi
  local lines
  drop_notification_line "$name"
  lines=$(wc -l <"$work/stderr-$name.txt")
  if [ -n "$signal" ]; then
    [ "$lines" -eq 1 ] || fail "$name: $lines lines on stderr, not one"
  else
    [ "$lines" -eq 0 ] || fail "$name: velm wrote on stderr with a working server"
  fi
  check_alarm_timing "$name" || fail "$name: the alarm's timing (above)"
  echo "$name: ${signal:-not killed}: $(cat "$work/stderr-$name.txt")"
}

spawn_run alsa no_device alsa SDL_AUDIODRIVER=alsa AUDIODEV=hw:77
spawn_run unknown no_device unknown SDL_AUDIODRIVER=no-such-driver
expect_server="no sound device: the sound server at unix:$work/no-server (PULSE_SERVER) did not answer (Connection refused), and SDL's audio then found none (" \
  spawn_run noserver no_device noserver SDL_AUDIODRIVER=pulseaudio "PULSE_SERVER=unix:$work/no-server"
spawn_run pulse pulse_killed pulse
spawn_run pulseterm pulse_killed pulseterm TERM
spawn_run pulsekill pulse_killed pulsekill KILL
spawn_run pulsestop pulse_killed pulsestop STOP
finish_runs
failed=$?
[ "$failed" -eq 0 ] || { echo "FAIL: sound devices" >&2; exit 1; }
echo "PASS: no device, an unknown driver, no server, a server killed or stopped during the alarm"
