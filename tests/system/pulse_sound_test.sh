#!/usr/bin/env bash
# What a sound server plays of velm, sample by sample, on a private
# PulseAudio server and on a private PipeWire server with its pulse server.
# Between sounds velm holds no stream; each sound opens one, anchored to the
# clock when the server starts it, so this checks that nothing is lost,
# doubled or moved on the way. PulseAudio's pipe sink writes everything it
# plays, silence included, on its own clock into a pipe; on PipeWire the
# monitor of a null sink is recorded, once of one that never suspends and
# once of one that pauses when nothing plays. Each recording
# must hold
#   - the start-up sound, its chime whole (~0.64 s, with the blips ~0.69 s);
#   - one tick every second, each 3/32 of a clock tick (5.15 ms) long,
#     383 Hz ticks (several zero crossings) alternating with 55 Hz tocks
#     (a single pulse), each 1 s after the one before to within 8 ms (the
#     tone grid's 1.7 ms and a busy machine; the first comes at once when
#     the clock starts, and should the second turn while it sounds, the
#     turn's tone follows it back to back: one sound of two);
#   - the alarm whole (~6.57 s) at 07:01;
#   - nothing else (with QUIT the program ends after the alarm).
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
PYTHONPATH=$lib_dir python3 - "$1" <<'PY'
import sys, velm_trace as vt
samples = vt.read_sound(sys.argv[1])
rate = 48000
# Bursts: runs of sound with no silence of 10 ms or more inside.
bursts = vt.bursts(samples)
def crossings(b):
    s, e = b
    signs = [x > 0 for x in samples[s:e + 1] if abs(x) > 200]
    return sum(1 for a, b in zip(signs, signs[1:]) if a != b)
lengths = [(e - s + 1) / rate for s, e in bursts]
print("%d bursts; %.2f s of recording" % (len(bursts), len(samples) / rate))
# A failure shows every burst: where it begins (s) and how long it lasts (ms).
def show_bursts(*failure):
    sys.__excepthook__(*failure)
    print("bursts: " + ", ".join("%.4f s %.2f ms" % (s / rate, (e - s + 1) * 1000 / rate)
                                 for s, e in bursts), file=sys.stderr)
sys.excepthook = show_bursts
assert len(bursts) >= 6, "too few sounds: %s" % lengths
# The start-up sound: everything in its first second (on a busy machine the
# program may draw a banner box for longer than a blip lasts, which leaves
# gaps between blips); its longest part is the chime, whole.
startup = [i for i, (s, _) in enumerate(bursts) if s - bursts[0][0] < rate]
chime = max(lengths[i] for i in startup)
assert 0.62 <= chime <= 0.80, "the start-up chime lasts %.3f s, not ~0.69 s" % chime
alarm = len(bursts) - 1
assert 6.4 <= lengths[alarm] <= 6.8, "the last sound lasts %.3f s, not the alarm's ~6.57 s" % lengths[alarm]
ticks = bursts[len(startup):alarm]
# The first tick sounds at once as the clock starts; when the second turns
# while it sounds, the tone queue plays the turn's tone right after it: the
# two are one sound, twice a tick long, split here into its two tones (the
# kinds read a little inside each half, clear of the step between them).
def ms_of(b):
    return (b[1] - b[0] + 1) * 1000 / rate
at_once = 1
edges = []
if 2 * 4.6 <= ms_of(ticks[0]) <= 2 * 5.6:
    s, e = ticks[0]
    mid = (s + e + 1) // 2
    ticks = [(s, mid - 1), (mid, e)] + ticks[1:]
    edges = [(s, mid - 20), (mid + 20, e)]
    at_once = 2
assert len(ticks) >= 5, "only %d ticks before the alarm" % len(ticks)
for b in ticks:
    assert 4.6 <= ms_of(b) <= 5.6, "a tick lasts %.2f ms, not 5.15 ms" % ms_of(b)
for a, b in zip(ticks[at_once:], ticks[at_once + 1:]):  # those at once come on no turn
    gap = (b[0] - a[0]) / rate
    assert abs(gap - 1) <= 0.008, "ticks %.4f s apart, not 1 s" % gap
kinds = [crossings(b) > 0 for b in edges + ticks[len(edges):]]
assert all(k != n for k, n in zip(kinds, kinds[1:])), "ticks and tocks do not alternate: %s" % kinds
print("start-up chime %.3f s, %d ticks (%d at once), alarm %.3f s" % (chime, len(ticks), at_once, lengths[alarm]))
PY
}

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
