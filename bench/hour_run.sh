#!/usr/bin/env bash
# A long run of the real window: velm under Xvfb, its sound on SDL's disk
# audio driver, for SECONDS of wall time (an hour by default). From its
# VELM_TRACE it checks that every second was presented once (none missed,
# none repeated, across the full hour's chime too) and how soon after its
# half second each new second reached the screen; from /proc it samples the
# resident memory, which must stay flat once the clock runs, and the CPU
# time.
# Usage: bench/hour_run.sh [BUILD_DIR] [SECONDS]   (defaults: build 3600)
# Needs Xvfb, xdotool and python3. Exits 1 when a second was missed or repeated or
# the memory grew by more than 1 MiB after the first minute.
set -euo pipefail
seconds=${2:-3600}
# shellcheck source=../tests/system/lib/session.sh
source "$(dirname "$0")/../tests/system/lib/session.sh"
session_init "${1:-build}" Xvfb xdotool python3
start_xvfb
export DISPLAY=$display

SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null VELM_TRACE=$work/trace.txt \
  "$build/velm" 2>"$work/stderr.txt" &
velm=$!
remember "$velm"

cpu_seconds() {  # utime + stime of a process, in seconds
  awk -v hz="$(getconf CLK_TCK)" '{ sub(/^.*\) /, ""); print ($12 + $13) / hz }' "/proc/$1/stat"
}

start=$(date +%s)
echo "velm $build/velm on $display for $seconds s (started $(date +%T))"
: >"$work/rss.txt"
while [ $(( $(date +%s) - start )) -lt "$seconds" ]; do
  kill -0 "$velm" 2>/dev/null || { echo "velm ended early:" >&2; cat "$work/stderr.txt" >&2; exit 1; }
  echo "$(( $(date +%s) - start )) $(awk '$1 == "VmRSS:" { print $2 }' "/proc/$velm/status")" \
    >>"$work/rss.txt"
  sleep 10
done
cpu=$(cpu_seconds "$velm")
hwm=$(awk '$1 == "VmHWM:" { print $2 }' "/proc/$velm/status")
kill -TERM "$velm"
wait "$velm" || { echo "velm ended with status $? after SIGTERM" >&2; exit 1; }

python3 - "$work/trace.txt" "$work/rss.txt" "$seconds" "$cpu" "$hwm" <<'PY'
import sys
trace, rss_file, seconds, cpu, hwm = sys.argv[1], sys.argv[2], float(sys.argv[3]), float(sys.argv[4]), int(sys.argv[5])

def secs(t):
    h, m, s = t.split(":")
    return int(h) * 3600 + int(m) * 60 + float(s)

frames = [l.split() for l in open(trace) if len(l.split()) == 2]
texts = []  # (wall of the first frame showing it, text), one per change of the text
for wall, text in frames:
    if not texts or texts[-1][1] != text:
        texts.append((secs(wall), text))
missed, repeated, late = [], [], []
seen = set()
for (w0, a), (w1, b) in zip(texts, texts[1:]):
    if (a, b) == ("24:00:00", "00:00:00"):
        continue  # midnight's last half second, then the same second as 00:00:00
    step = (secs(b) - secs(a)) % 86400
    if b in seen:
        repeated.append(b)
    seen.add(a)
    if step != 1:
        missed.append("%s -> %s" % (a, b))
    late.append(((w1 - (secs(b) - 0.5)) % 86400) * 1000)
late.sort()
def pct(p):
    return late[min(len(late) - 1, int(p * len(late)))] if late else float("nan")
rss = [tuple(map(int, l.split())) for l in open(rss_file) if len(l.split()) == 2]
settled = [kib for t, kib in rss if t >= 60] or [kib for _, kib in rss]
growth = max(settled) - settled[0] if settled else 0
print("seconds shown: %d, from %s to %s" % (len(texts), texts[0][1], texts[-1][1]))
print("missed or out-of-order steps: %d %s" % (len(missed), missed[:10]))
print("repeated seconds: %d %s" % (len(repeated), repeated[:10]))
print("new second on screen after its half second: p50 %.2f ms, p99 %.2f ms, max %.2f ms"
      % (pct(0.5), pct(0.99), late[-1] if late else float("nan")))
print("RSS after the first minute: %d KiB at first, %d KiB at most, %d KiB at the end (growth %d KiB); peak %d KiB"
      % (settled[0], max(settled), settled[-1], growth, hwm))
print("CPU: %.2f s in %.0f s (%.3f %% of a core)" % (cpu, seconds, 100 * cpu / seconds))
ok = not missed and not repeated and growth <= 1024
print("RESULT: %s" % ("ok" if ok else "FAILED"))
sys.exit(0 if ok else 1)
PY
