#!/usr/bin/env bash
# Measures the real window under Xvfb, side by side with xclock:
#   CPU seconds, peak RSS and threads over SECONDS of running clock after
#   start-up; how soon each new second reaches the screen (from VELM_TRACE);
#   start-up to the first presented frame; and velm-record's simulated hour
#   and day.
# Usage: bench/window_bench.sh [BUILD_DIR] [SECONDS]   (defaults: build 60)
# Needs Xvfb and xclock (x11-apps); uses a private PulseAudio server with a
# null sink when pulseaudio is installed, else SDL's disk audio driver.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
seconds=${2:-60}
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

display=:$(( 90 + RANDOM % 100 ))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 50); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done
export DISPLAY=$display

audio="disk"
if command -v pulseaudio >/dev/null; then
  export PULSE_RUNTIME_PATH=$work/pulse PULSE_STATE_PATH=$work/pulse
  mkdir -p "$work/pulse"
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --disable-shm \
    -L module-null-sink -L "module-native-protocol-unix socket=$work/pulse/native" \
    >"$work/pulse.log" 2>&1 &
  pids+=($!)
  sleep 1
  if [ -S "$work/pulse/native" ]; then
    audio="pulseaudio"
    export SDL_AUDIODRIVER=pulseaudio PULSE_SERVER=unix:$work/pulse/native
  fi
fi
if [ "$audio" = disk ]; then
  export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null
fi

cpu_seconds() {  # utime + stime of a process, in seconds
  awk -v hz="$(getconf CLK_TCK)" '{ sub(/^.*\) /, ""); print ($12 + $13) / hz }' "/proc/$1/stat"
}
status_field() { awk -v f="$2:" '$1 == f { print $2 }' "/proc/$1/status"; }

launch=$(date +%s.%N)
VELM_TRACE=$work/trace.txt "$build/velm" &
velm=$!
pids+=($velm)
xclock -update 1 &
xclock=$!
pids+=($xclock)

# Start-up show: banner, chime, flashing, then the clock. Wait for it.
sleep 4
velm_cpu0=$(cpu_seconds $velm)
xclock_cpu0=$(cpu_seconds $xclock)
mark=$(wc -l <"$work/trace.txt")
sleep "$seconds"
velm_cpu1=$(cpu_seconds $velm)
xclock_cpu1=$(cpu_seconds $xclock)
velm_rss=$(status_field $velm VmHWM)
velm_threads=$(status_field $velm Threads)
xclock_rss=$(status_field $xclock VmHWM)
xclock_threads=$(status_field $xclock Threads)

python3 - "$work/trace.txt" "$mark" "$launch" "$seconds" \
  "$velm_cpu0" "$velm_cpu1" "$xclock_cpu0" "$xclock_cpu1" \
  "$velm_rss" "$velm_threads" "$xclock_rss" "$xclock_threads" "$audio" <<'PY'
import sys, time
(trace, mark, launch, seconds, v0, v1, x0, x1, vrss, vthr, xrss, xthr, audio) = sys.argv[1:]
mark, seconds = int(mark), float(seconds)
def secs(t):
    h, m, s = t.split(":")
    return int(h) * 3600 + int(m) * 60 + float(s)
lines = [l.split() for l in open(trace) if l.strip()]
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
def pct(p): return lat[min(len(lat) - 1, int(p * len(lat)))] if lat else float("nan")
lt = time.localtime(float(launch))
launch_tod = lt.tm_hour * 3600 + lt.tm_min * 60 + lt.tm_sec + float(launch) % 1
first = (secs(lines[0][0]) - launch_tod) * 1000 if lines else float("nan")
vc, xc = float(v1) - float(v0), float(x1) - float(x0)
per_min = 60.0 / seconds
print(f"audio path: {audio}; {seconds:.0f} s of running clock")
print(f"{'':24}{'velm':>12}{'xclock':>12}{'ratio':>8}")
print(f"{'CPU s per minute':24}{vc*per_min:12.3f}{xc*per_min:12.3f}{(vc/xc if xc else float('inf')):8.2f}")
print(f"{'CPU share of a core':24}{100*vc/seconds:11.3f}%{100*xc/seconds:11.3f}%")
print(f"{'peak RSS MiB':24}{int(vrss)/1024:12.1f}{int(xrss)/1024:12.1f}{int(vrss)/int(xrss):8.2f}")
print(f"{'threads':24}{vthr:>12}{xthr:>12}")
print(f"new second on screen after the half second: p50 {pct(0.5):.2f} ms, "
      f"p99 {pct(0.99):.2f} ms, max {lat[-1] if lat else float('nan'):.2f} ms over {len(lat)} seconds")
print(f"start-up to the first presented frame: {first:.1f} ms")
PY

for span in 3600 86400; do
  /usr/bin/time -f "%e %M" -o "$work/time.txt" "$build/velm-record" --until +$span >/dev/null
  read -r elapsed kib <"$work/time.txt"
  echo "velm-record, simulated ${span} s with ticking: ${elapsed} s, peak RSS $((kib / 1024)) MiB"
done
