#!/usr/bin/env bash
# What a running clock costs the whole machine, velm beside xclock: the
# program's own threads, the X server it draws on and the sound server it
# plays on, all in one Xvfb and with one private sound server.
#
# For each sound server (a private PulseAudio, and a private PipeWire with
# its pulse server, each when installed) it measures the server idle, with
# nothing connected, and then, one program at a time, `velm QUIET`, `velm`
# (ticking), `xclock -update 1` and, when the benchmarks are built,
# tick_floor (the least a tick a second costs through libpulse), each for
# SECONDS once its start-up is over:
#   - the program's wake-ups a second (voluntary context switches of all its
#     threads), its CPU time a minute, peak RSS and threads;
#   - the X server's CPU time and wake-ups;
#   - the sound server's wake-ups and CPU above its idle figure.
# CPU time is read from /proc/PID/task/*/schedstat (nanoseconds on the CPU,
# every thread), since the clock-tick counts of /proc/PID/stat are too coarse
# for xclock. The sink's sound while velm ticks is kept, and its ticks
# counted: a sink that drops them would flatter the figures. It also
# measures how soon each new second reaches the screen
# (from VELM_TRACE), start-up from the exec to the first presented frame (in
# runs of their own), and velm-record's simulated hour and day.
#
# Prints every figure, the ratios to xclock's and whether the targets hold;
# exits 0 once it has measured, whatever the figures.
# Usage: bench/window_bench.sh [BUILD_DIR] [SECONDS] [STARTS]
#   (defaults: build 30 7; BUILD_DIR should be a Release build)
# Needs Xvfb, xdotool, python3 and xclock (x11-apps); pulseaudio and/or
# pipewire, pipewire-pulse and wireplumber for the sound servers (without
# either, velm plays on SDL's disk driver and no server is measured).
set -euo pipefail
seconds=${2:-30}
starts=${3:-7}
# The system tests' helpers: a private Xvfb and sound servers, a work
# folder, and the clean-up of whatever was started (the last first).
# shellcheck source=../tests/system/lib/session.sh
source "$(dirname "$0")/../tests/system/lib/session.sh"
session_init "${1:-build}" Xvfb xdotool python3 xclock
start_xvfb
export DISPLAY=$display
results=$work/results.txt
: >"$results"

# "wakeups cpu_ns" summed over every thread of the processes given.
usage_of() {
  local p t w=0 c=0 v n
  for p in "$@"; do
    for t in /proc/"$p"/task/*; do
      v=$(awk '$1 == "voluntary_ctxt_switches:" { print $2 }' "$t/status" 2>/dev/null) || continue
      n=$(awk '{ print $1 }' "$t/schedstat" 2>/dev/null) || continue
      w=$(( w + ${v:-0} ))
      c=$(( c + ${n:-0} ))
    done
  done
  echo "$w $c"
}
status_field() { awk -v f="$2:" '$1 == f { print $2 }' "/proc/$1/status"; }

# Measures for $seconds: program pid $2 (or - for none), the X server and
# the sound server pids ($sound_pids); writes one result line labelled $1:
#   label prog_wakeups prog_ns x_wakeups x_ns sound_wakeups sound_ns rss_kib threads
measure() {
  local label=$1 prog=$2 p0 p1 x0 x1 s0 s1 rss=0 threads=0
  p0="0 0"; p1="0 0"; s0="0 0"; s1="0 0"
  [ "$prog" != - ] && p0=$(usage_of "$prog")
  x0=$(usage_of "$xvfb_pid")
  [ ${#sound_pids[@]} -gt 0 ] && s0=$(usage_of "${sound_pids[@]}")
  sleep "$seconds"
  [ "$prog" != - ] && p1=$(usage_of "$prog")
  x1=$(usage_of "$xvfb_pid")
  [ ${#sound_pids[@]} -gt 0 ] && s1=$(usage_of "${sound_pids[@]}")
  if [ "$prog" != - ]; then
    rss=$(status_field "$prog" VmHWM)
    threads=$(status_field "$prog" Threads)
  fi
  read -r pw0 pc0 <<<"$p0"; read -r pw1 pc1 <<<"$p1"
  read -r xw0 xc0 <<<"$x0"; read -r xw1 xc1 <<<"$x1"
  read -r sw0 sc0 <<<"$s0"; read -r sw1 sc1 <<<"$s1"
  echo "$server $label $((pw1 - pw0)) $((pc1 - pc0)) $((xw1 - xw0)) $((xc1 - xc0))" \
    "$((sw1 - sw0)) $((sc1 - sc0)) $rss $threads" >>"$results"
}

# Runs one program ($2...) as $1 in the current sound environment, waits
# until its start-up is over, measures it and ends it.
run_program() {
  local label=$1 pid
  shift
  "$@" >/dev/null 2>>"$work/stderr-$label.txt" &
  pid=$!
  echo "$pid" >"$work/run-$label.pid"  # for the clean-up, should the benchmark be stopped
  # velm's start-up show (banner, chime, flashing) takes about 5 s; its
  # sound has drained well before 8 s.
  sleep 8
  kill -0 "$pid" 2>/dev/null || { echo "$label ended early: $(tail -2 "$work/stderr-$label.txt")"; return 0; }
  if [ "$label" = velm ]; then heard_begin; fi
  measure "$label" "$pid"
  if [ "$label" = velm ]; then heard_end; fi
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null || true
  rm -f "$work/run-$label.pid"
}

# What the sink played while the ticking clock was measured, into
# $work/heard-$server.raw (48 kHz mono S16), for counting its ticks.
heard_begin() {
  case $server in
    pulseaudio) heard_from=$(stat -c %s "$work/sink.raw") ;;
    pipewire)
      env "${pulse_env[@]}" parecord --device=velm-null.monitor --raw --format=s16le --rate=48000 \
        --channels=1 "$work/heard-$server.raw" &
      heard_pid=$!
      remember "$heard_pid"
      ;;
  esac
}
heard_end() {
  case $server in
    pulseaudio)
      tail -c +$((heard_from + 1)) "$work/sink.raw" |
        head -c $(($(stat -c %s "$work/sink.raw") - heard_from)) >"$work/heard-$server.raw"
      ;;
    pipewire) kill "$heard_pid" 2>/dev/null; wait "$heard_pid" 2>/dev/null || true ;;
  esac
}

run_all() {
  run_program "velm-QUIET" env VELM_TRACE="$work/trace-$server-quiet.txt" "$build/velm" QUIET
  run_program "velm" env VELM_TRACE="$work/trace-$server-ticking.txt" "$build/velm"
  run_program "xclock" xclock -update 1
  # The least a tick a second costs through libpulse (bench/tick_floor.cpp),
  # when the benchmarks are built.
  if [ "$server" != none ] && [ -x "$build/tick_floor" ]; then
    run_program "tick-floor" "$build/tick_floor"
  fi
}

# --- Each sound server: idle, then the three programs ------------------------
servers=()
command -v pulseaudio >/dev/null && servers+=(pulseaudio)
command -v pipewire >/dev/null && command -v pipewire-pulse >/dev/null && \
  declare -F start_pipewire >/dev/null && servers+=(pipewire)
[ ${#servers[@]} -eq 0 ] && servers=(none)
for server in "${servers[@]}"; do
  sound_pids=()
  case $server in
    pulseaudio)
      # The pipe sink, read at its pace, plays on its own clock as a sound
      # card does: a new stream starts at once. (PulseAudio's null sink, idle,
      # mixes 2 s ahead and rewinds for a new stream only as far as the
      # stream's latency, so it starts each stream up to 2 s late: most
      # ticks would never play, and the figures would be a quieter clock's.)
      mkfifo "$work/sink.fifo"
      cat "$work/sink.fifo" >"$work/sink.raw" &
      remember $!
      start_pulse bench "module-pipe-sink file=$work/sink.fifo format=s16le rate=48000 channels=1 use_system_clock_for_timing=yes"
      sound_pids=("$pulse_pid")
      ;;
    pipewire)
      # A sink that pauses when nothing plays, as a desktop's does.
      pipewire_sink=desktop start_pipewire bench
      read -r -a sound_pids <<<"$pipewire_pids"
      ;;
    none)
      pulse_env=(SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null)
      ;;
  esac
  (
    export "${pulse_env[@]}"
    sleep 2
    measure idle -
    run_all
  )
  # Each server ends before the next starts, so that neither wakes the other.
  for p in "${sound_pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${sound_pids[@]}"; do wait "$p" 2>/dev/null || true; done
done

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
  SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null VELM_TRACE=$work/start-trace.$i \
    python3 "$launcher" "$work/start-exec.$i" "$build/velm" 2>/dev/null &
  p=$!
  for _ in $(seq 100); do [ -s "$work/start-trace.$i" ] && break; sleep 0.05; done
  kill "$p" 2>/dev/null || true
  wait "$p" 2>/dev/null || true
done

PYTHONPATH=$lib_dir python3 - "$work" "$seconds" "$starts" <<'PY'
import glob, os, sys, time
import velm_trace as vt
work, seconds, starts = sys.argv[1], float(sys.argv[2]), int(sys.argv[3])
per_s, per_min = 1.0 / seconds, 60.0 / seconds

def secs(t):
    h, m, s = t.split(":")
    return int(h) * 3600 + int(m) * 60 + float(s)
def tod(epoch):
    lt = time.localtime(epoch)
    return lt.tm_hour * 3600 + lt.tm_min * 60 + lt.tm_sec + epoch % 1
def pct(values, p):
    return values[min(len(values) - 1, int(p * len(values)))] if values else float("nan")

rows = {}
for line in open(os.path.join(work, "results.txt")):
    f = line.split()
    server, label = f[0], f[1]
    pw, pc, xw, xc, sw, sc, rss, thr = map(int, f[2:])
    rows[(server, label)] = dict(pw=pw * per_s, pc=pc / 1e6 * per_min, xw=xw * per_s,
                                 xc=xc / 1e6 * per_min, sw=sw * per_s, sc=sc / 1e6 * per_min,
                                 rss=rss / 1024, thr=thr)

def verdict(ok):
    return "met" if ok else "NOT MET"

for server in dict.fromkeys(k[0] for k in rows):
    idle = rows.get((server, "idle"))
    print(f"\n== sound server: {server}; {seconds:.0f} s a program, after its start-up ==")
    if server != "none" and idle:
        print(f"sound server idle: {idle['sw']:.2f} wake-ups/s, {idle['sc']:.1f} ms CPU a minute")
    print(f"{'':12}{'own wake/s':>11}{'own ms/min':>11}{'X ms/min':>10}{'X wake/s':>10}"
          f"{'snd +wake/s':>12}{'snd +ms/min':>12}{'all ms/min':>11}{'RSS MiB':>9}{'thr':>5}")
    table = {}
    for label in ("velm-QUIET", "velm", "xclock", "tick-floor"):
        r = rows.get((server, label))
        if not r:
            continue
        sw = r["sw"] - (idle["sw"] if idle else 0)
        sc = r["sc"] - (idle["sc"] if idle else 0)
        table[label] = dict(r, sw_above=sw, sc_above=sc, all=r["pc"] + r["xc"] + sc)
        t = table[label]
        print(f"{label:12}{t['pw']:11.2f}{t['pc']:11.1f}{t['xc']:10.1f}{t['xw']:10.2f}"
              f"{sw:12.2f}{sc:12.1f}{t['all']:11.1f}{t['rss']:9.1f}{t['thr']:5d}")
    x = table.get("xclock")
    q = table.get("velm-QUIET")
    v = table.get("velm")
    if not (x and q and v):
        continue
    xbase = x["pc"] + x["xc"]
    qr = (q["pc"] + q["xc"]) / xbase if xbase else float("inf")
    vr = v["all"] / xbase if xbase else float("inf")
    print(f"velm QUIET: velm + X = {q['pc'] + q['xc']:.1f} ms/min, {qr:.2f} x xclock + X "
          f"(target 1.25): {verdict(qr <= 1.25)}")
    print(f"velm QUIET: {q['pw']:.2f} wake-ups/s (target 1.1; xclock {x['pw']:.2f}): {verdict(q['pw'] <= 1.1)}")
    if server != "none":
        print(f"velm QUIET: sound server {q['sw_above']:+.2f} wake-ups/s above idle (target 2): "
              f"{verdict(q['sw_above'] <= 2)}")
    print(f"velm ticking: velm + X + sound = {v['all']:.1f} ms/min, {vr:.2f} x xclock + X "
          f"(target 2): {verdict(vr <= 2)}")
    print(f"velm ticking: {v['pw']:.2f} wake-ups/s (target 3): {verdict(v['pw'] <= 3)}")
    if server != "none":
        print(f"velm ticking: sound server {v['sw_above']:+.2f} wake-ups/s above idle (target 10): "
              f"{verdict(v['sw_above'] <= 10)}")
    f = table.get("tick-floor")
    if f:
        print(f"velm ticking beside the least a tick a second costs (tick-floor): own "
              f"{v['pw']:.2f} vs {f['pw']:.2f} wake-ups/s, sound server {v['sw_above']:+.2f} vs "
              f"{f['sw_above']:+.2f} wake-ups/s, all {v['all']:.1f} vs {f['all']:.1f} ms/min")
    heard = os.path.join(work, f"heard-{server}.raw")
    if os.path.exists(heard):
        # The ticks the sink played while velm ticking was measured: bursts
        # of sound with no 10 ms of silence inside, one a second.
        samples = vt.read_sound(heard)
        bursts = len(vt.bursts(samples))
        print(f"velm ticking: {bursts} ticks played in {len(samples) / 48000:.1f} s of the sink's sound "
              f"(one a second: {verdict(abs(bursts - len(samples) / 48000) <= 2)})")
    rss, thr = max(q["rss"], v["rss"]), max(q["thr"], v["thr"])
    print(f"velm peak RSS {rss:.1f} MiB (target 32): {verdict(rss < 32)}; "
          f"threads {thr} (target 3): {verdict(thr <= 3)}")

lat = []
for trace in sorted(glob.glob(os.path.join(work, "trace-*.txt"))):
    lines = [l.split() for l in open(trace) if len(l.split()) == 2]
    prev = None
    for wall, text in lines[len(lines) // 4:]:
        if text != prev and prev is not None:
            d = (secs(wall) - (secs(text) - 0.5)) % 86400
            if d < 3600:
                lat.append(d * 1000)
        prev = text
lat.sort()
print(f"\nnew second on screen after the half second: p50 {pct(lat, 0.5):.2f} ms, "
      f"p99 {pct(lat, 0.99):.2f} ms, max {lat[-1] if lat else float('nan'):.2f} ms "
      f"over {len(lat)} seconds (target 2 ms)")
startup = []
for i in range(1, starts + 1):
    try:
        first = open(os.path.join(work, f"start-trace.{i}")).readline().split()[0]
        launched = float(open(os.path.join(work, f"start-exec.{i}")).read())
    except (OSError, IndexError, ValueError):
        continue
    startup.append(((secs(first) - tod(launched)) % 86400) * 1000)
startup.sort()
print(f"start-up, exec to the first presented frame: median {pct(startup, 0.5):.1f} ms, "
      f"max {startup[-1] if startup else float('nan'):.1f} ms over {len(startup)} starts "
      f"(target 100 ms)")
PY

for span in 3600 86400; do
  /usr/bin/time -f "%e %M" -o "$work/time.txt" "$build/velm-record" --until +$span >/dev/null
  read -r elapsed kib <"$work/time.txt"
  echo "velm-record, simulated ${span} s with ticking: ${elapsed} s, peak RSS $((kib / 1024)) MiB"
done
# What one bare wake-up a second costs here: the floor under any clock's
# figure, xclock's included.
if [ -x "$build/wakeup_cost" ]; then
  echo "one bare wake-up a second on this machine: $("$build/wakeup_cost" 1 10)"
fi
exit 0
