#!/usr/bin/env bash
# What a sound server plays of velm, sample by sample, on a private
# PulseAudio server and on a private PipeWire server with its pulse server.
# Between sounds velm holds no stream; each sound opens one, anchored to the
# clock when the server starts it, so this checks that nothing is lost,
# doubled or moved on the way. PulseAudio's pipe sink writes everything it
# plays, silence included, on its own clock into a pipe; on PipeWire the
# monitor of a null sink is recorded, once of one that never suspends and
# once of one that pauses when nothing plays. Each recording
# must hold what lib/tick_sound.py checks: the start-up sound, a tick a
# second alternating with a tock, the alarm whole at 07:01, and nothing else
# (with QUIT the program ends after the alarm).
# libfaketime sets the wall clock to 07:00:53 at launch; the tail is
# "07:01 QUIT".
# Usage: tests/system/pulse_sound_test.sh BUILD_DIR
set -uo pipefail
# shellcheck source=lib/session.sh
source "$(dirname "$0")/lib/session.sh"
session_init "${1:-}" Xvfb python3 pulseaudio pactl parecord

start_xvfb
export DISPLAY=$display

# Runs velm into the server of $pulse_env as run NAME ($1) until the alarm
# has ended it.
play_alarm() {
  velm_env=("${pulse_env[@]}")
  fake_time_from "$1" "today 07:00:53"
  start_velm "$1" 07:01 QUIT
  wait_exit 40 || fail "$1: velm did not end after the alarm"
  [ "$status" -eq 0 ] || fail "$1: velm ended with status $status"
  drop_notification_line "$1"
  [ -s "$work/stderr-$1.txt" ] && fail "$1: velm wrote on stderr: $(cat "$work/stderr-$1.txt")"
  sleep 0.5  # the server plays out what it holds
}

# Checks a recording (48 kHz mono S16) against the timeline above.
check_recording() {
  PYTHONPATH=$lib_dir python3 "$lib_dir/tick_sound.py" "$@"
}

# The reading first, on velm-record's sound where the clock starts just as
# the second turns: the first tick and the turn's tone as one sound, back to
# back either way (tick then tock, tock then tick) and a step of the tone
# grid apart.
for phase in "07:00:53.20 +0.001" "07:00:54.20 +0.001" "07:00:53.20 +0"; do
  read -r start step <<<"$phase"
  "$build/velm-record" --start "$start" --step "+0.1=$step" --wav "$work/record.wav" -- 07:01 QUIT \
    >/dev/null 2>&1 || fail "velm-record did not run from $start"
  check_recording "$work/record.wav" --pair >/dev/null ||
    fail "velm-record's sound from $start, the clock stepped by $step s (above)"
done

# The pipe sink plays on the system clock and drops whatever finds its pipe
# full, so a reader held back for longer than the pipe lasts (64 KiB, 0.68
# s of sound) would cut sounds out of the recording; the pipe is widened to
# the system's largest (1 MiB by default: 10 s) as the reader opens it.
fifo=$work/sink.fifo
mkfifo "$fifo"
python3 - "$fifo" "$work/heard-pulse.raw" <<'PY' &
import fcntl, os, sys
source = os.open(sys.argv[1], os.O_RDONLY)
with open("/proc/sys/fs/pipe-max-size") as f:
    fcntl.fcntl(source, fcntl.F_SETPIPE_SZ, int(f.read()))
with open(sys.argv[2], "wb", buffering=0) as out:
    while block := os.read(source, 1 << 16):
        out.write(block)
PY
remember $!
# At debug level the server's log says when the pipe sink dropped sound.
pulse_log_level=debug start_pulse heard "module-pipe-sink file=$fifo format=s16le rate=48000 channels=1 use_system_clock_for_timing=yes"
play_alarm pulse
kill "$pulse_pid"
wait "$pulse_pid" 2>/dev/null
dropped=$(grep -i "pipe-sink.*dropped" "$work/pulse-heard.log")
check_recording "$work/heard-pulse.raw" ||
  fail "pulse: the sound the PulseAudio server played (above)${dropped:+; the recording lost sound: $dropped}"
echo "pulse: PASS"

# PipeWire twice: with a sink that runs from the first sound on, and with one
# that pauses when nothing plays, as a desktop's does (velm's stream then
# starts the sink's graph, which reads the stream ahead as it begins).
pipewire_pass() {
  local name=$1
  pipewire_sink=$2
  if ! start_pipewire "$name"; then
    echo "SKIP $name: $pipewire_failure"
    skipped+=("$name: $pipewire_failure")
    return 0
  fi
  env "${pulse_env[@]}" parecord --device=velm-null.monitor --raw --format=s16le --rate=48000 \
    --channels=1 --latency-msec=20 "$work/heard-$name.raw" &
  recorder=$!
  remember "$recorder"
  sleep 0.5
  play_alarm "$name"
  kill "$recorder"
  wait "$recorder" 2>/dev/null
  check_recording "$work/heard-$name.raw" || fail "$name: the sound PipeWire played (above)"
  for p in $pipewire_pids; do kill "$p" 2>/dev/null; done
  for p in $pipewire_pids; do wait "$p" 2>/dev/null; done
  echo "$name: PASS"
}

# A pass that cannot run here makes the whole test a skip (after the passes
# that could run have passed), so that a machine without PipeWire never
# reports it as tested.
skipped=()
if ! command -v pipewire >/dev/null || ! command -v wireplumber >/dev/null ||
   ! command -v pipewire-pulse >/dev/null; then
  skipped+=("pipewire: pipewire, pipewire-pulse or wireplumber is not installed (scripts/install-deps.sh)")
else
  pipewire_pass pipewire steady
  pipewire_pass pipewire-desktop desktop
fi
[ ${#skipped[@]} -eq 0 ] || skip "PulseAudio passed; not tested: ${skipped[*]}"
echo "PASS: what the sound servers played"
