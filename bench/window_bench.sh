#!/usr/bin/env bash
# Measures the real window under Xvfb, side by side with xclock:
#   start-up to the first presented frame (from the exec, in runs of its
#   own); CPU time, peak RSS and threads over SECONDS of running clock after
#   start-up; how soon each new second reaches the screen (from VELM_TRACE);
#   velm-record's simulated hour and day; and what ten bare wake-ups a
#   second cost here (bench/wakeup_cost), the floor under velm's CPU figure.
# Usage: bench/window_bench.sh [BUILD_DIR] [SECONDS] [STARTS]
#   (defaults: build 60 7; BUILD_DIR should be a Release build)
# Needs Xvfb, xdotool, python3 and xclock (x11-apps); uses a private
# PulseAudio server with a null sink when pulseaudio is installed, else SDL's
# disk audio driver.
#
# CPU time is read from /proc/PID/task/*/schedstat (nanoseconds on the CPU,
# every thread), since the clock-tick counts of /proc/PID/stat are too coarse
# for xclock, which uses a few milliseconds a minute. Start-up is measured
# from the moment just before execve (a small Python launcher takes the time
# and then becomes velm) to the wall-clock time of the first VELM_TRACE
# line, written once the first frame has been handed to the X server; each
# start runs alone, so no other client competes for the server.
set -euo pipefail
seconds=${2:-60}
starts=${3:-7}
# The system tests' helpers: a private Xvfb and PulseAudio server, a work
# folder, and the clean-up of whatever was started (the last first).
# shellcheck source=../tests/system/lib/session.sh
source "$(dirname "$0")/../tests/system/lib/session.sh"
session_init "${1:-build}" Xvfb xdotool python3 xclock
start_xvfb
export DISPLAY=$display

audio="disk"
if command -v pulseaudio >/dev/null; then
  start_pulse bench
  audio="pulseaudio"
  export "${pulse_env[@]}"
else
  export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null
fi

# --- Start-up: each run alone, from the exec to the first frame -------------
launcher=$work/launch.py
cat >"$launcher" <<'PY'
import os, sys, time
stamp, program = sys.argv[1], sys.argv[2]
with open(stamp, "w") as f:
    f.write(repr(time.time()))
os.execv(program, [program])
PY
for i in $(seq "$starts"); do
  VELM_TRACE=$work/start-trace.$i python3 "$launcher" "$work/start-exec.$i" "$build/velm" 2>/dev/null &
  p=$!
  for _ in $(seq 100); do [ -s "$work/start-trace.$i" ] && break; sleep 0.05; done
  kill "$p" 2>/dev/null || true
  wait "$p" 2>/dev/null || true
done

# --- The running clock beside xclock --------------------------------------
VELM_TRACE=$work/trace.txt "$build/velm" &
velm=$!
remember "$velm"
xclock -update 1 &
xclock=$!
remember "$xclock"

cpu_ns() {  # nanoseconds on the CPU of every thread of a process
  cat /proc/"$1"/task/*/schedstat | awk '{ s += $1 } END { printf "%d\n", s }'
}
thread_ns() {  # "name ns" for each thread
  for t in /proc/"$1"/task/*; do echo "$(tr ' ' '_' <"$t/comm") $(awk '{ print $1 }' "$t/schedstat")"; done
}
status_field() { awk -v f="$2:" '$1 == f { print $2 }' "/proc/$1/status"; }

# Start-up show: banner, chime, flashing, then the clock. Wait for it.
sleep 4
velm_cpu0=$(cpu_ns $velm)
xclock_cpu0=$(cpu_ns $xclock)
thread_ns $velm >"$work/threads0"
mark=$(wc -l <"$work/trace.txt")
sleep "$seconds"
velm_cpu1=$(cpu_ns $velm)
xclock_cpu1=$(cpu_ns $xclock)
thread_ns $velm >"$work/threads1"
velm_rss=$(status_field $velm VmHWM)
velm_threads=$(status_field $velm Threads)
xclock_rss=$(status_field $xclock VmHWM)
xclock_threads=$(status_field $xclock Threads)
# Both end here, before the servers they talk to.
kill "$velm" "$xclock"
wait "$velm" "$xclock" 2>/dev/null || true

python3 - "$work" "$mark" "$seconds" "$starts" \
  "$velm_cpu0" "$velm_cpu1" "$xclock_cpu0" "$xclock_cpu1" \
  "$velm_rss" "$velm_threads" "$xclock_rss" "$xclock_threads" "$audio" <<'PY'
import os, sys, time
(work, mark, seconds, starts, v0, v1, x0, x1, vrss, vthr, xrss, xthr, audio) = sys.argv[1:]
mark, seconds, starts = int(mark), float(seconds), int(starts)
def secs(t):
    h, m, s = t.split(":")
    return int(h) * 3600 + int(m) * 60 + float(s)
def tod(epoch):
    lt = time.localtime(epoch)
    return lt.tm_hour * 3600 + lt.tm_min * 60 + lt.tm_sec + epoch % 1
def pct(values, p):
    return values[min(len(values) - 1, int(p * len(values)))] if values else float("nan")

lines = [l.split() for l in open(os.path.join(work, "trace.txt")) if l.strip()]
# Latency: the readout text hh:mm:ss turns at (that second - 0.5 s).
lat = []
prev = None
for wall, text in lines[mark:]:
    if text != prev and prev is not None:
        turn = secs(text) - 0.5
        d = (secs(wall) - turn) % 86400
        if d < 3600: lat.append(d * 1000)
    prev = text
lat.sort()

startup = []
for i in range(1, starts + 1):
    try:
        first = open(os.path.join(work, f"start-trace.{i}")).readline().split()[0]
        launched = float(open(os.path.join(work, f"start-exec.{i}")).read())
    except (OSError, IndexError, ValueError):
        continue
    startup.append(((secs(first) - tod(launched)) % 86400) * 1000)
startup.sort()

def threads(name):
    out = {}
    for l in open(os.path.join(work, name)):
        n, ns = l.split()
        out[n] = out.get(n, 0) + int(ns)
    return out
t0, t1 = threads("threads0"), threads("threads1")
per_min = 60.0 / seconds
vc, xc = (int(v1) - int(v0)) / 1e9, (int(x1) - int(x0)) / 1e9
print(f"audio path: {audio}; {seconds:.0f} s of running clock")
print(f"{'':24}{'velm':>12}{'xclock':>12}{'ratio':>8}")
print(f"{'CPU ms per minute':24}{vc*per_min*1000:12.1f}{xc*per_min*1000:12.1f}{(vc/xc if xc else float('inf')):8.2f}")
print(f"{'CPU share of a core':24}{100*vc/seconds:11.3f}%{100*xc/seconds:11.3f}%")
print(f"{'peak RSS MiB':24}{int(vrss)/1024:12.1f}{int(xrss)/1024:12.1f}{int(vrss)/int(xrss):8.2f}")
print(f"{'threads':24}{vthr:>12}{xthr:>12}")
print("velm's CPU ms per minute by thread: " +
      ", ".join(f"{n} {(t1[n] - t0.get(n, 0)) / 1e6 * per_min:.1f}" for n in sorted(t1)))
print(f"new second on screen after the half second: p50 {pct(lat, 0.5):.2f} ms, "
      f"p99 {pct(lat, 0.99):.2f} ms, max {lat[-1] if lat else float('nan'):.2f} ms over {len(lat)} seconds")
print(f"start-up, exec to the first presented frame: median {pct(startup, 0.5):.1f} ms, "
      f"max {startup[-1] if startup else float('nan'):.1f} ms over {len(startup)} starts")
PY

for span in 3600 86400; do
  /usr/bin/time -f "%e %M" -o "$work/time.txt" "$build/velm-record" --until +$span >/dev/null
  read -r elapsed kib <"$work/time.txt"
  echo "velm-record, simulated ${span} s with ticking: ${elapsed} s, peak RSS $((kib / 1024)) MiB"
done

# The floor under velm's CPU figure: the key poll sleeps at most 100 ms, so
# the program wakes ten times a second even with nothing to do.
if [ -x "$build/wakeup_cost" ]; then
  echo "floor on this machine: $("$build/wakeup_cost" 10 10)"
fi
