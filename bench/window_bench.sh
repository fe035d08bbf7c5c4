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
# Then, in one private Weston (its X11 backend and pixman, inside the same
# Xvfb, with Xwayland) on the PulseAudio server: `velm QUIET` in its own
# Wayland window, `velm QUIET` and `xclock -update 1` as X clients of
# Weston's Xwayland, and `velm` ticking in its own window; there the display's
# cost is Xvfb's, Weston's and its children's (Xwayland, the shell's helper).
# Then on headless sway and mutter (run as an unprivileged user): `velm
# QUIET` in its own window against `xclock -update 1` through that
# compositor's Xwayland, at its own small size and at velm's 1280 x 960.
#
# Prints every figure, the ratios to xclock's and whether the targets hold;
# exits 0 once it has measured, whatever the figures.
# Usage: bench/window_bench.sh [BUILD_DIR] [SECONDS] [STARTS]
#   (defaults: build 30 7; BUILD_DIR should be a Release build)
# Needs Xvfb, xdotool, python3 and xclock (x11-apps); weston and xwayland
# for the Wayland rows; pulseaudio and/or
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

# "wakeups cpu_ns" summed over every thread of the processes given, but for
# threads named $skip_thread (when set).
skip_thread=
usage_of() {
  local p t w=0 c=0 v n
  for p in "$@"; do
    for t in /proc/"$p"/task/*; do
      if [ -n "$skip_thread" ] && [ "$(cat "$t/comm" 2>/dev/null)" = "$skip_thread" ]; then continue; fi
      v=$(awk '$1 == "voluntary_ctxt_switches:" { print $2 }' "$t/status" 2>/dev/null) || continue
      n=$(awk '{ print $1 }' "$t/schedstat" 2>/dev/null) || continue
      w=$(( w + ${v:-0} ))
      c=$(( c + ${n:-0} ))
    done
  done
  echo "$w $c"
}
status_field() { awk -v f="$2:" '$1 == f { print $2 }' "/proc/$1/status"; }
# The display's processes: the X server, and under Wayland the compositor
# and what it has started.
weston_pid=
desktop_pid=  # a desktop of lib/desktops.sh: its compositor's process group
display_pids() {
  if [ -n "$desktop_pid" ]; then
    pgrep -g "$desktop_pid" || true
    return
  fi
  echo "$xvfb_pid"
  if [ -n "$weston_pid" ]; then
    echo "$weston_pid"
    pgrep -P "$weston_pid" || true
  fi
}

# Measures for $seconds: program pid $2 (or - for none), the X server and
# the sound server pids ($sound_pids); writes one result line labelled $1:
#   label prog_wakeups prog_ns x_wakeups x_ns sound_wakeups sound_ns rss_kib threads sink_ns
# PulseAudio's pipe sink renders in real time on a thread of its own whatever
# plays (about 150 ms a minute with nothing connected, wandering by tens of
# ms between runs): its CPU is counted apart (sink_ns), not in the server's.
sink_thread_ns() {
  local t
  for t in /proc/"$1"/task/*; do
    [ "$(cat "$t/comm" 2>/dev/null)" = pipe-sink ] && awk '{ print $1 }' "$t/schedstat" && return
  done
  echo 0
}
measure() {
  local label=$1 prog=$2 p0 p1 x0 x1 s0 s1 rss=0 threads=0 k0=0 k1=0
  p0="0 0"; p1="0 0"; s0="0 0"; s1="0 0"
  [ "$prog" != - ] && p0=$(usage_of "$prog")
  local shown
  mapfile -t shown < <(display_pids)
  x0=$(usage_of "${shown[@]}")
  if [ ${#sound_pids[@]} -gt 0 ]; then
    s0=$(skip_thread=pipe-sink usage_of "${sound_pids[@]}")
    k0=$(sink_thread_ns "${sound_pids[0]}")
  fi
  sleep "$seconds"
  [ "$prog" != - ] && p1=$(usage_of "$prog")
  mapfile -t shown < <(display_pids)  # Xwayland starts with its first client
  x1=$(usage_of "${shown[@]}")
  if [ ${#sound_pids[@]} -gt 0 ]; then
    s1=$(skip_thread=pipe-sink usage_of "${sound_pids[@]}")
    k1=$(sink_thread_ns "${sound_pids[0]}")
  fi
  if [ "$prog" != - ]; then
    rss=$(status_field "$prog" VmHWM)
    threads=$(status_field "$prog" Threads)
  fi
  read -r pw0 pc0 <<<"$p0"; read -r pw1 pc1 <<<"$p1"
  read -r xw0 xc0 <<<"$x0"; read -r xw1 xc1 <<<"$x1"
  read -r sw0 sc0 <<<"$s0"; read -r sw1 sc1 <<<"$s1"
  echo "$server $label $((pw1 - pw0)) $((pc1 - pc0)) $((xw1 - xw0)) $((xc1 - xc0))" \
    "$((sw1 - sw0)) $((sc1 - sc0)) $rss $threads $((k1 - k0))" >>"$results"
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
sink_raw() { [ "$server" = wayland ] && echo "$work/wayland-sink.raw" || echo "$work/sink.raw"; }
heard_begin() {
  case $server in
    pulseaudio | wayland) heard_from=$(stat -c %s "$(sink_raw)") ;;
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
    pulseaudio | wayland)
      tail -c +$((heard_from + 1)) "$(sink_raw)" |
        head -c $(($(stat -c %s "$(sink_raw)") - heard_from)) >"$work/heard-$server.raw"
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

# --- Wayland: one private Weston, velm's own window and Xwayland's ---------
if command -v weston >/dev/null && command -v Xwayland >/dev/null && command -v pulseaudio >/dev/null
then
  server=wayland
  sound_pids=()
  mkfifo "$work/wayland-sink.fifo"
  cat "$work/wayland-sink.fifo" >"$work/wayland-sink.raw" &
  remember $!
  start_pulse wayland "module-pipe-sink file=$work/wayland-sink.fifo format=s16le rate=48000 channels=1 use_system_clock_for_timing=yes"
  sound_pids=("$pulse_pid")
  if start_weston velm-bench 1344 1008 1 0 --xwayland; then
    xdisplay=$weston_xdisplay
    (
      export "${pulse_env[@]}" XDG_RUNTIME_DIR=$weston_runtime
      sleep 2
      measure idle -
      run_program "velm-QUIET" env DISPLAY= WAYLAND_DISPLAY=velm-bench "$build/velm" QUIET
      run_program "velm" env DISPLAY= WAYLAND_DISPLAY=velm-bench "$build/velm"
      run_program "velm-QUIET-xwayland" env DISPLAY="$xdisplay" WAYLAND_DISPLAY= "$build/velm" QUIET
      run_program "xclock" env DISPLAY="$xdisplay" WAYLAND_DISPLAY= xclock -update 1
    )
  else
    echo "no Wayland rows: $weston_failure"
  fi
  kill "$weston_pid" "$pulse_pid" 2>/dev/null || true
  wait "$weston_pid" "$pulse_pid" 2>/dev/null || true
  weston_pid=
fi

# --- sway and mutter: velm's own window, xclock through their Xwayland -------
# Each desktop headless (lib/desktops.sh), as its unprivileged user; the
# display's cost is the compositor's process group (it, its Xwayland and
# what they start). velm plays on SDL's dummy driver (no sound server, and no
# thread writing a file).
# shellcheck source=../tests/system/lib/desktops.sh
source "$lib_dir/desktops.sh"
desktops_init
for desktop in sway mutter; do
  command -v "$desktop" >/dev/null || { echo "no $desktop rows: $desktop is not installed"; continue; }
  "start_$desktop" bench
  desktop_pid=${desktop_groups[-1]}
  server=$desktop
  sound_pids=()
  user_env=("${as_user[@]}" env -i "HOME=$desktop_dir" PATH=/usr/bin:/bin "${desktop_env[@]}")
  sleep 2
  measure idle -
  run_program "velm-QUIET" "${user_env[@]}" DISPLAY= SDL_AUDIODRIVER=dummy "$build/velm" QUIET
  run_program "xclock" "${user_env[@]}" WAYLAND_DISPLAY= xclock -update 1
  # xclock at the size velm's window opens at on a 1280 x 1024 output: like
  # with like, since the compositors' cost grows with the window's area.
  run_program "xclock-1280x960" "${user_env[@]}" WAYLAND_DISPLAY= xclock -update 1 -geometry 1280x960
  desktops_cleanup
  desktop_pid=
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
    pw, pc, xw, xc, sw, sc, rss, thr, sink = map(int, f[2:])
    rows[(server, label)] = dict(pw=pw * per_s, pc=pc / 1e6 * per_min, xw=xw * per_s,
                                 xc=xc / 1e6 * per_min, sw=sw * per_s, sc=sc / 1e6 * per_min,
                                 rss=rss / 1024, thr=thr, sink=sink / 1e6 * per_min)

def verdict(ok):
    return "met" if ok else "NOT MET"

def table_of(server, labels):
    idle = rows.get((server, "idle"))
    table = {}
    for label in labels:
        r = rows.get((server, label))
        if not r:
            continue
        sw = r["sw"] - (idle["sw"] if idle else 0)
        sc = r["sc"] - (idle["sc"] if idle else 0)
        table[label] = dict(r, sw_above=sw, sc_above=sc, all=r["pc"] + r["xc"] + sc)
    return table

x11_ticking_extra = {}  # per sound server: what ticking adds to QUIET on X11
desktops = ("sway", "mutter")
for server in [k for k in dict.fromkeys(k[0] for k in rows) if k != "wayland" and k not in desktops]:
    idle = rows.get((server, "idle"))
    print(f"\n== sound server: {server}; {seconds:.0f} s a program, after its start-up ==")
    if server != "none" and idle:
        print(f"sound server idle: {idle['sw']:.2f} wake-ups/s, {idle['sc']:.1f} ms CPU a minute")
    if server == "pulseaudio":
        sinks = ", ".join(f"{label} {r['sink']:.0f}" for (srv, label), r in rows.items() if srv == server)
        print(f"(the pipe sink's I/O thread, counted apart, ms CPU a minute: {sinks})")
    print(f"{'':12}{'own wake/s':>11}{'own ms/min':>11}{'X ms/min':>10}{'X wake/s':>10}"
          f"{'snd +wake/s':>12}{'snd +ms/min':>12}{'all ms/min':>11}{'RSS MiB':>9}{'thr':>5}")
    table = table_of(server, ("velm-QUIET", "velm", "xclock", "tick-floor"))
    for label, t in table.items():
        print(f"{label:12}{t['pw']:11.2f}{t['pc']:11.1f}{t['xc']:10.1f}{t['xw']:10.2f}"
              f"{t['sw_above']:12.2f}{t['sc_above']:12.1f}{t['all']:11.1f}{t['rss']:9.1f}{t['thr']:5d}")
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
    x11_ticking_extra[server] = (v["pc"] + v["xc"] - q["pc"] - q["xc"], v["sc_above"] - q["sc_above"])
    f = table.get("tick-floor")
    if f and server != "none":
        # The floor a tick a second sets: xclock's display cost plus what
        # tick_floor costs the sound server.
        floor = xbase + f["sc_above"]
        fr = v["all"] / floor if floor > 0 else float("inf")
        print(f"velm ticking: velm + X + sound server above idle = {v['all']:.1f} ms/min, {fr:.2f} x "
              f"(xclock + X + tick_floor's server cost) = {floor:.1f} (target 1.25): {verdict(fr <= 1.25)}")
    else:
        print(f"velm ticking: velm + X + sound = {v['all']:.1f} ms/min, {vr:.2f} x xclock + X")
    print(f"velm ticking: {v['pw']:.2f} wake-ups/s over its threads (target 4): {verdict(v['pw'] <= 4)}")
    if server != "none":
        print(f"velm ticking: sound server {v['sw_above']:+.2f} wake-ups/s above idle")
        print(f"velm ticking: {v['thr']} threads on a sound server (target 1): {verdict(v['thr'] <= 1)}")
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

for desktop in desktops:
    d = table_of(desktop, ("velm-QUIET", "xclock", "xclock-1280x960"))
    if not d:
        continue
    idle = rows.get((desktop, "idle"))
    print(f"\n== {desktop}, headless, as an unprivileged user; {seconds:.0f} s a program ==")
    if idle:
        print(f"{desktop} idle: {idle['xw']:.2f} wake-ups/s, {idle['xc']:.1f} ms CPU a minute")
    print(f"{'':22}{'own wake/s':>11}{'own ms/min':>11}{'display ms/min':>15}{'RSS MiB':>9}{'thr':>5}")
    names = {"velm-QUIET": "velm QUIET native", "xclock": "xclock Xwayland",
             "xclock-1280x960": "xclock 1280x960"}
    for label, t in d.items():
        print(f"{names[label]:22}{t['pw']:11.2f}{t['pc']:11.1f}{t['xc']:15.1f}{t['rss']:9.1f}{t['thr']:5d}")
    q, x = d.get("velm-QUIET"), d.get("xclock")
    if q and x:
        base = x["pc"] + x["xc"]
        r = (q["pc"] + q["xc"]) / base if base else float("inf")
        print(f"velm QUIET native on {desktop}: velm + {desktop} = {q['pc'] + q['xc']:.1f} ms/min, {r:.2f} x "
              f"xclock + Xwayland + {desktop} = {base:.1f} (target 1.25): {verdict(r <= 1.25)}")
    big = d.get("xclock-1280x960")
    if q and big:
        base = big["pc"] + big["xc"]
        r = (q["pc"] + q["xc"]) / base if base else float("inf")
        print(f"velm QUIET native on {desktop} against xclock at 1280x960: {r:.2f} x "
              f"({q['pc'] + q['xc']:.1f} against {base:.1f} ms/min)")

wl = table_of("wayland", ("velm-QUIET", "velm", "velm-QUIET-xwayland", "xclock"))
if wl:
    print(f"\n== Wayland: one Weston (x11 backend, pixman) in the Xvfb, PulseAudio; {seconds:.0f} s a program ==")
    print(f"{'':20}{'own wake/s':>11}{'own ms/min':>11}{'display ms/min':>15}"
          f"{'snd +ms/min':>12}{'all ms/min':>11}{'RSS MiB':>9}{'thr':>5}")
    names = {"velm-QUIET": "velm QUIET native", "velm": "velm native", "velm-QUIET-xwayland":
             "velm QUIET Xwayland", "xclock": "xclock Xwayland"}
    for label, t in wl.items():
        print(f"{names[label]:20}{t['pw']:11.2f}{t['pc']:11.1f}{t['xc']:15.1f}{t['sc_above']:12.1f}"
              f"{t['all']:11.1f}{t['rss']:9.1f}{t['thr']:5d}")
    q, x, v, qx = wl.get("velm-QUIET"), wl.get("xclock"), wl.get("velm"), wl.get("velm-QUIET-xwayland")
    if q and x:
        base = x["pc"] + x["xc"]
        r = (q["pc"] + q["xc"]) / base if base else float("inf")
        print(f"velm QUIET native: velm + Weston + Xvfb = {q['pc'] + q['xc']:.1f} ms/min, {r:.2f} x "
              f"xclock + Xwayland + Weston + Xvfb = {base:.1f} (target 1.25): {verdict(r <= 1.25)}")
        print(f"velm QUIET native: {q['pw']:.2f} wake-ups/s (target 2): {verdict(q['pw'] <= 2.05)}; "
              f"peak RSS {q['rss']:.1f} MiB (target 32): {verdict(q['rss'] < 32)}; "
              f"threads {q['thr']} (target 2): {verdict(q['thr'] <= 2)}")
    if q and qx:
        print(f"velm QUIET: native {q['pc'] + q['xc']:.1f} ms/min against {qx['pc'] + qx['xc']:.1f} "
              f"through Xwayland")
    if q and v:
        own = v["pc"] + v["xc"] - q["pc"] - q["xc"]
        sound = v["sc_above"] - q["sc_above"]
        on_x11 = x11_ticking_extra.get("pulseaudio")
        beside = (f" (on X11 and PulseAudio: {on_x11[0]:+.1f} and {on_x11[1]:+.1f})"
                  if on_x11 is not None else "")
        print(f"velm ticking native: {v['pw']:.2f} wake-ups/s; ticking adds {own:+.1f} ms/min to "
              f"velm + display and {sound:+.1f} to the sound server{beside}")
        heard = os.path.join(work, "heard-wayland.raw")
        if os.path.exists(heard):
            samples = vt.read_sound(heard)
            bursts = len(vt.bursts(samples))
            print(f"velm ticking native: {bursts} ticks played in {len(samples) / 48000:.1f} s "
                  f"(one a second: {verdict(abs(bursts - len(samples) / 48000) <= 2)})")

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
