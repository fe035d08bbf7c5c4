#!/usr/bin/env bash
# The real window while the wall clock jumps. libfaketime moves velm's
# CLOCK_REALTIME (the monotonic clock stays true) and the test rewrites the
# offset mid-run, as NTP, a suspend or the user would:
#   - steps of +1 h, -1 h and +8 h (a night's suspend, across midnight), each
#     first with half a second more, so that the seconds digits change with
#     the step: the readout shows the new time within a second of it (a step
#     that sets no clock gives velm no notice, and its wait lasts until the
#     next turn of the time it knew; the test allows 2.5 s, as a wait for a
#     time the step took away would last an hour), every frame shows the
#     clock of its moment, and nothing stalls except the alarm;
#   - a step that lands in the alarm's minute sounds the alarm (a ~6.6 s
#     stall in the trace and the warble's 2000-2121 Hz in the sound), after
#     which the clock goes on and SIGTERM still ends it with status 0;
#   - a step of +2 min from before the alarm's minute to after it (a laptop
#     asleep through its alarm): velm, set for "08:00 QUIT", never shows
#     08:00, sounds the alarm (the warble, and a ~6.6 s stall) as soon as it
#     sees the step, and ends with status 0 on the quit path;
#   - both daylight-saving turns in Europe/Berlin (2027-03-28 02:00 -> 03:00,
#     2027-10-31 03:00 -> 02:00): the readout follows local time, and an
#     alarm set for the minute just after the turn (03:00, and the second
#     02:00) sounds and, with QUIT, ends the program.
# Usage: tests/system/clock_steps_test.sh BUILD_DIR
set -uo pipefail
# shellcheck source=lib/session.sh
source "$(dirname "$0")/lib/session.sh"
session_init "${1:-}" Xvfb xdotool sox python3

start_xvfb
export DISPLAY=$display

# --- libfaketime fakes this program's wall clock and not its monotonic one --
probe=$work/probe-offset.txt
write_offset "$probe" +3600
velm_env=()
faketime_env "$probe"
faked=$(env "${velm_env[@]}" date +%s)
[ $(( faked - $(date +%s) )) -ge 3599 ] && [ $(( faked - $(date +%s) )) -le 3601 ] ||
  fail "libfaketime does not move the wall clock (date read $faked)"
monotonic_apart=$(python3 -c 'import subprocess, sys, time
faked = float(subprocess.run(sys.argv[1:] + ["python3", "-c", "import time; print(time.monotonic())"],
                             capture_output=True, text=True, check=True).stdout)
print(abs(faked - time.monotonic()) < 5)' env "${velm_env[@]}")
[ "$monotonic_apart" = True ] || fail "libfaketime moves the monotonic clock too"
start_velm probe
wait_trace probe 10 || fail "velm under libfaketime showed no time within 10 s"
sleep 1.2
signal_and_wait TERM 5
[ "$status" -eq 0 ] || fail "velm under libfaketime ended with status $status"
PYTHONPATH=$lib_dir python3 - "$work/trace-probe.txt" <<'PY' || fail "velm under libfaketime is not an hour ahead"
import sys, time, velm_trace as vt
frames = [f for f in vt.parse(sys.argv[1]) if f[1]]
lt = time.localtime(time.time() + 3600)
ahead = lt.tm_hour * 3600 + lt.tm_min * 60 + lt.tm_sec
assert frames and abs((frames[-1][0] - ahead + 43200) % 86400 - 43200) < 5, (frames[-1], ahead)
# A steady second on the faked wall clock: the monotonic clock was left true.
assert all(f[1] == vt.text_at(f[0]) or f[1] == vt.text_at(f[0] - 0.05) for f in frames)
PY

# --- One run: steps A (the step and half a second, landing outside the alarm
# minute) and B (the step exactly, into 08:00, the alarm's minute) ----------
# step_run NAME START STEP: START is the wall clock at launch (UTC).
step_run() {
  local name=$1 start=$2 step=$3 file=$work/offset-$1.txt
  local n0 na nb sa sb launch
  export TZ=UTC
  launch=$(now_s)
  n0=$(set_fake_time "$file" "$start")
  velm_env=(TZ=UTC)
  faketime_env "$file"
  start_velm "$name" 08:00
  wait_trace "$name" 15 || fail "$name: no time shown within 15 s"
  sleep 1
  na=$(awk -v a="$n0" -v s="$step" 'BEGIN { printf "%+.1f", a + s + 0.5 }')
  sleep_to_phase 0.15 0.35
  write_offset "$file" "$na"
  sa=$(now_s)
  sleep 3.2
  nb=$(awk -v a="$na" -v s="$step" 'BEGIN { printf "%+.1f", a + s }')
  sleep_to_phase 0.15 0.35
  write_offset "$file" "$nb"
  sb=$(now_s)
  # Two alarms of ~6.6 s fill the rest of 08:00; then the clock goes on.
  wait_trace "$name" 30 ' 08:01:0[4-9]$' || fail "$name: the clock did not reach 08:01:04 after the alarm"
  signal_and_wait TERM 5
  [ "$status" -eq 0 ] || fail "$name: SIGTERM after the steps ended velm with status $status"
  drop_notification_line "$name"
  [ -s "$work/stderr-$name.txt" ] && fail "$name: velm wrote on stderr"
  PYTHONPATH=$lib_dir python3 - "$work/trace-$name.txt" "$work/audio-$name.raw" "$start" \
    "$launch" "$n0" "$sa" "$na" "$sb" "$nb" <<'PY' || fail "$name: see above"
import datetime, sys, velm_trace as vt
trace, audio, start = sys.argv[1:4]
launch, n0, sa, na, sb, nb = map(float, sys.argv[4:10])
frames = vt.parse(trace)
first_day = datetime.date.fromisoformat(start.split()[0])
dates = [first_day + datetime.timedelta(days=d) for d in (-1, 0, 1, 2)]
real = vt.real_times(frames, "UTC", dates, [(launch, n0), (sa, na), (sb, nb)], launch - 1)
problems = []
shown = [(r, k, w, t) for (w, t), (r, k) in zip(frames, real) if t]
for r, k, w, t in shown:
    if not vt.consistent(w, t):
        problems.append("frame at %s shows %s" % (vt.text_at(w), t))

def first_after(k):
    return next(i for i, s in enumerate(shown) if s[1] == k)

# Step A: the seconds digits may change at once (else at the next half second).
i = first_after(1)
before = shown[i - 1][3]
new_wall_at_step = (sa + na) % 86400
if vt.seconds_digits(vt.text_at(new_wall_at_step)) != vt.seconds_digits(before):
    due = sa
else:
    due = sa + (0.5 - new_wall_at_step) % 1.0
late = shown[i][0] - due
print("step A: %s -> %s, shown %.1f ms after it was due" % (before, shown[i][3], late * 1000))
# Without a notice of the step, velm sees it when its wait for the next turn
# ends: within a second (2.5 s for a busy machine; a wait for the turn of
# the time before the step would last as long as the step).
if not -0.005 <= late <= 2.5:
    problems.append("after step A the new time came %.1f ms after it was due" % (late * 1000))

# Nothing stalls but the alarm, which sounds in 08:00 after step B: it is due
# when the seconds digits first change after the step, and its sound holds
# the display for ~6.6 s.
new_wall_at_step = (sb + nb) % 86400
due = sb + (0.5 - new_wall_at_step) % 1.0
alarms = []
for j in range(1, len(shown)):
    a, b = shown[j - 1], shown[j]
    gap = b[0] - max(a[0], due if b[1] == 2 and a[1] < 2 else a[0])
    if b[0] - a[0] > 1.2:
        alarms.append((gap, a, b))
        print("alarm stall of %.2f s between %s and %s" % (gap, a[3], b[3]))
        in_minute = a[1] < 2 or a[3].startswith("08:00")
        if not (vt.is_alarm_stall(gap) and b[1] == 2 and in_minute):
            problems.append("a stall of %.2f s from %s to %s that is not the alarm" % (gap, a[3], b[3]))
if not alarms:
    problems.append("no alarm stall after the step into 08:00")
vt.check_alarm_heard(audio, problems)
vt.exit_with(problems)
PY
  echo "$name: ok"
}

# --- One run whose wall clock jumps over the alarm's minute -----------------
# skip_run NAME START: START (UTC) lies a little before 08:00; the step is +2 min.
skip_run() {
  local name=$1 start=$2 file=$work/offset-$1.txt n0 ns launch stepped
  export TZ=UTC
  launch=$(now_s)
  n0=$(set_fake_time "$file" "$start")
  velm_env=(TZ=UTC)
  faketime_env "$file"
  start_velm "$name" 08:00 QUIT
  wait_trace "$name" 15 || fail "$name: no time shown within 15 s"
  sleep 1
  ns=$(awk -v a="$n0" 'BEGIN { printf "%+d", a + 120 }')
  sleep_to_phase 0.15 0.35
  write_offset "$file" "$ns"
  stepped=$(now_s)
  wait_exit 25 || fail "$name: the alarm after the step did not end the program within 25 s: $(tail -3 "$work/trace-$name.txt")"
  [ "$status" -eq 0 ] || fail "$name: velm ended with status $status"
  drop_notification_line "$name"
  [ -s "$work/stderr-$name.txt" ] && fail "$name: velm wrote on stderr"
  PYTHONPATH=$lib_dir python3 - "$work/trace-$name.txt" "$work/audio-$name.raw" "$stepped" "$launch" <<'PY' || fail "$name: see above"
import sys, velm_trace as vt
trace, audio = sys.argv[1:3]
stepped, launch = map(float, sys.argv[3:5])
shown = [f for f in vt.parse(trace) if f[1]]
texts = [t for _, t in shown]
problems = []
print("readout: %s ... %s" % (" ".join(texts[:3]), " ".join(texts[-3:])))
if any(t.startswith("08:00") for t in texts):
    problems.append("the readout showed the alarm's minute, which the step should skip")
if not any(t.startswith("07:59") for t in texts) or not any(t.startswith("08:01") for t in texts):
    problems.append("the readout did not go from 07:59 to 08:01")
# The step keeps the seconds digits, so the pass that sees it begins at the
# next turn (the half second) after the last frame before it: it draws the
# time after the step (within a second of that turn, 2.5 s for a busy
# machine), and the alarm then holds the display for ~6.6 s. The trace's
# wall clock has jumped by 120 s.
j = next(j for j in range(1, len(shown)) if (shown[j][0] - shown[j - 1][0]) % 86400 > 60)
(a, ta), (b, tb) = shown[j - 1], shown[j]
due = a + (0.5 - a) % 1.0
late = (b - 120 - due) % 86400
stall = (shown[j + 1][0] - b) % 86400 if j + 1 < len(shown) else 0.0
print("step from %s to %s, shown %.2f s after its turn, then an alarm stall of %.2f s" % (ta, tb, late, stall))
if not (ta.startswith("07:59") and tb.startswith("08:01") and late <= 2.5):
    problems.append("the time after the step was not shown as the pass that saw it began")
if not vt.is_alarm_stall(stall):
    problems.append("no alarm stall of ~6.6 s right after the step")
vt.check_alarm_heard(audio, problems)
vt.exit_with(problems)
PY
  echo "$name: ok"
}

# --- One run across a daylight-saving turn, with an alarm just after it -----
# dst_run NAME START ALARM BEFORE AFTER: BEFORE and AFTER are the patterns of
# the readout's last second before the turn and its first after it.
dst_run() {
  local name=$1 start=$2 alarm=$3 before=$4 after=$5 file=$work/offset-$1.txt n0 launch
  export TZ=Europe/Berlin
  launch=$(now_s)
  n0=$(set_fake_time "$file" "$start")
  velm_env=(TZ=Europe/Berlin)
  faketime_env "$file"
  start_velm "$name" "$alarm" QUIT
  wait_exit 40 || fail "$name: the alarm after the turn did not end the program within 40 s: $(tail -3 "$work/trace-$name.txt")"
  [ "$status" -eq 0 ] || fail "$name: velm ended with status $status"
  PYTHONPATH=$lib_dir python3 - "$work/trace-$name.txt" "$work/audio-$name.raw" "$start" \
    "$launch" "$n0" "$before" "$after" "${alarm:0:5}" <<'PY' || fail "$name: see above"
import datetime, re, sys, velm_trace as vt
trace, audio, start = sys.argv[1:4]
launch, n0 = map(float, sys.argv[4:6])
before, after, alarm = sys.argv[6:9]
frames = vt.parse(trace)
day = datetime.date.fromisoformat(start.split()[0])
real = vt.real_times(frames, "Europe/Berlin", [day], [(launch, n0)], launch - 1)
shown = [(r, w, t) for (w, t), (r, _) in zip(frames, real) if t]
# After the alarm, on the quit path, the flashing frames keep the last text read.
alarm_at = next((j for j in range(1, len(shown)) if shown[j][0] - shown[j - 1][0] >= vt.ALARM_STALL_S[0]), len(shown))
problems = ["frame at %s shows %s" % (vt.text_at(w), t) for r, w, t in shown[:alarm_at]
            if not vt.consistent(w, t)]
texts = []
for r, w, t in shown:
    if not texts or texts[-1][1] != t:
        texts.append((r, t))
turn = [j for j in range(1, len(texts))
        if re.fullmatch(before, texts[j - 1][1]) and re.fullmatch(after, texts[j][1])]
print("readout: " + " ".join(t for _, t in texts))
if not turn:
    problems.append("the readout never went from %s to %s" % (before, after))
else:
    j = turn[0]
    step = texts[j][0] - texts[j - 1][0]
    # One second and the hourly chime (1.7 s); 4 s for a busy machine, while
    # a readout that missed the turn would wait an hour.
    if step > 4.0:
        problems.append("the turn took %.2f s to show" % step)
alarms = [(shown[j][0] - shown[j - 1][0], shown[j - 1][2]) for j in range(1, len(shown))
          if shown[j][0] - shown[j - 1][0] >= vt.ALARM_STALL_S[0]]
if not any(t.startswith(alarm) for _, t in alarms):
    problems.append("no alarm stall in %s after the turn: %s" % (alarm, alarms))
vt.check_alarm_heard(audio, problems)
vt.exit_with(problems)
PY
  echo "$name: ok"
}

# All six at once on the one display.
spawn_run plus step_run plus "2027-01-15 06:00:40" 3600
spawn_run minus step_run minus "2027-01-15 10:00:40" -3600
spawn_run suspend step_run suspend "2027-01-15 16:00:40" 28800
spawn_run skip skip_run skip "2027-01-15 07:59:35"
spawn_run spring dst_run spring "2027-03-28 01:59:50 +0100" 03:00 '01:59:5[0-9]|02:00:00' '03:00:0[0-9]'
spawn_run autumn dst_run autumn "2027-10-31 02:59:50 +0200" 02:00 '02:59:5[0-9]|03:00:00' '02:00:0[0-9]'
finish_runs
failed=$?
[ "$failed" -eq 0 ] || { echo "FAIL: clock steps" >&2; exit 1; }
echo "PASS: +1 h, -1 h, +8 h steps, a step over the alarm's minute and both daylight-saving turns"
