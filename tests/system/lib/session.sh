# Shared helpers for the system tests: a private Xvfb (and a window manager
# when one is asked for), velm started with its sound on SDL's disk driver and
# a VELM_TRACE, waiting for its window and its end, and cleaning up whatever
# was started. Sourced by tests/system/*.sh; not a test of its own (it sits
# below tests/system, out of the tests' glob).
#
#   source "$(dirname "$0")/lib/session.sh"
#   session_init "$1" Xvfb xdotool        # BUILD_DIR, then the tools needed
#
# KEEP_WORK=1 keeps the temporary folder (traces, sound, stderr) and names it.
#
# A test run from a desktop's terminal sees none of that desktop
# (session_environment): everything it starts reaches only the servers the
# test starts itself, and the person's displays, bus, sound server, runtime
# folder and home are left as they were.

session_init() {
  build=$(cd "${1:?usage: $0 BUILD_DIR}" && pwd)
  shift
  velm=$build/velm
  work=$(mktemp -d)
  session_environment
  run_pids=()
  run_names=()
  reserved_paths=()
  velm_env=()
  velm_pid=
  trap session_cleanup EXIT
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/install-deps.sh)"
  done
  [ -x "$velm" ] || fail "$velm is missing; build it first"
  lib_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
}

# Takes the desktop session out of the environment: no display (each test
# names the Xvfb or Weston it starts), no sound server, no SDL or velm
# settings, a runtime folder and a home of the test's own (in $work), and a
# session bus address that leads nowhere. An unset address is not enough:
# SDL's video opens the session bus, and where Debian's dbus-x11 is
# installed libdbus then starts a bus for the display through dbus-launch,
# which outlives the test and writes under ~/.dbus; a test that means "no
# bus at all" unsets it for its own run.
session_environment() {
  local name
  unset DISPLAY WAYLAND_DISPLAY WAYLAND_SOCKET XAUTHORITY AUDIODEV \
    XDG_SESSION_TYPE XDG_CURRENT_DESKTOP XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME
  for name in $(compgen -e); do
    case $name in PULSE_*|PIPEWIRE_*|SDL_*|VELM_*) unset "$name" ;; esac
  done
  mkdir -m 700 "$work/runtime" "$work/home"
  export XDG_RUNTIME_DIR=$work/runtime HOME=$work/home
  export DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-session-bus
}

session_cleanup() {
  # Runs on every exit, also of scripts under `set -e`: a process that has
  # already ended must not stop the clean-up before the servers are gone.
  set +e
  local p i
  [ -n "${velm_pid:-}" ] && kill -KILL "$velm_pid" 2>/dev/null
  # velm runs started by background subshells leave their pid in a file.
  for p in "$work"/*.pid; do
    [ -e "$p" ] && kill -KILL "$(cat "$p")" 2>/dev/null
  done
  # Every process remembered, also by a background subshell, newest first:
  # velm runs and probes before the servers they talk to.
  local remembered=()
  mapfile -t remembered < <(ls "$work/started" 2>/dev/null | sort -r | sed 's/^[0-9]*-//')
  for p in "${remembered[@]}"; do kill "$p" 2>/dev/null; done
  # A server that does not end on SIGTERM within two seconds is killed.
  for _ in $(seq 20); do
    local alive=0
    for p in "${remembered[@]}"; do kill -0 "$p" 2>/dev/null && alive=1; done
    [ "$alive" -eq 0 ] && break
    sleep 0.1
  done
  for p in "${remembered[@]}"; do kill -KILL "$p" 2>/dev/null; done
  wait 2>/dev/null
  # An X server killed (by the test or above) leaves its lock and socket:
  # they go once no live process holds the lock.
  for p in "$work"/x-displays/*; do
    [ -e "$p" ] || continue
    i=${p##*/}
    if ! kill -0 "$(lock_holder "$i")" 2>/dev/null; then
      rm -f "/tmp/.X$i-lock" "/tmp/.X11-unix/X$i"
    fi
  done
  for p in "${reserved_paths[@]}"; do rm -f "$p"; done
  if [ -n "${KEEP_WORK:-}" ]; then echo "kept $work" >&2; else rm -rf "$work"; fi
  return 0
}

# Remembers a background process for the clean-up, in a file, so that one a
# background subshell started is ended too.
remember() {
  mkdir -p "$work/started"
  : >"$work/started/$(date +%s%N)-$1"
}

# Runs "$@" in a background subshell as run NAME, its report going to
# $work/result-NAME.txt; finish_runs waits for all of them.
spawn_run() {
  local name=$1
  shift
  "$@" >"$work/result-$name.txt" 2>&1 &
  run_pids+=($!)
  run_names+=("$name")
}

# Waits for every spawned run and prints their reports, each line marked
# with its run's name; fails when any run failed.
finish_runs() {
  local failed=0 i
  for i in "${!run_pids[@]}"; do
    wait "${run_pids[i]}" || failed=1
  done
  for i in "${!run_names[@]}"; do
    sed "s/^/[${run_names[i]}] /" "$work/result-${run_names[i]}.txt"
  done
  run_pids=()
  run_names=()
  return "$failed"
}

# The exit status of a system test that could not run here (ctest's
# SKIP_RETURN_CODE): ctest reports it as skipped, never as passed.
skip_status=77

# Ends the test as skipped, saying why; a machine set up by
# scripts/install-deps.sh skips nothing.
skip() {
  echo "SKIP: $*"
  exit "$skip_status"
}

fail() {
  echo "FAIL: $*" >&2
  local f
  for f in "$work"/stderr-${current_run:-*}.txt; do
    [ -s "$f" ] && { echo "--- $(basename "$f"):" >&2; tail -20 "$f" >&2; }
  done
  exit 1
}

# Milliseconds since the epoch.
now_ms() { date +%s%3N; }

# The pid in the lock file of display number $1 (nothing without one).
lock_holder() { tr -d ' \n' 2>/dev/null <"/tmp/.X$1-lock"; }

# Starts Xvfb on a free display number with the given screen (default
# 1280x1024x24) and sets $display and $xvfb_pid. DISPLAY is not changed.
# Two tests may pick one number at the same moment: the display is taken
# only when its lock file holds this Xvfb's pid, not when the server that
# answers there is the other test's.
start_xvfb() {
  local screen=${1:-1280x1024x24} n
  display=
  xvfb_pid=
  for _ in $(seq 20); do
    n=$(( 100 + RANDOM % 800 ))
    # A lock whose process has gone is stale: the X server takes it over.
    if [ -e "/tmp/.X$n-lock" ]; then
      kill -0 "$(lock_holder "$n")" 2>/dev/null && continue
    elif [ -e "/tmp/.X11-unix/X$n" ]; then
      continue
    fi
    Xvfb ":$n" -screen 0 "$screen" -nolisten tcp -noreset >>"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 50); do
      [ -e "/tmp/.X11-unix/X$n" ] && DISPLAY=":$n" xdotool getmouselocation >/dev/null 2>&1 && break
      kill -0 "$xvfb_pid" 2>/dev/null || break
      sleep 0.1
    done
    if kill -0 "$xvfb_pid" 2>/dev/null && [ -e "/tmp/.X11-unix/X$n" ] &&
       [ "$(lock_holder "$n")" = "$xvfb_pid" ]; then
      display=":$n"
      remember "$xvfb_pid"
      mkdir -p "$work/x-displays"
      : >"$work/x-displays/$n"
      return 0
    fi
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
    xvfb_pid=
  done
  fail "could not start Xvfb on a free display"
}

# Takes a display number that no X server has and none can take while the
# test runs: its lock file is made the way X servers make theirs (created
# only if absent, holding a live pid: this script's), so the number is
# reserved at once, with no gap between looking and taking. Sets
# $reserved_display (":N"); the lock (and a socket a test binds at
# /tmp/.X11-unix/XN) goes in the clean-up.
reserve_display() {
  local n
  reserved_display=
  for _ in $(seq 50); do
    n=$(( 1000 + RANDOM % 8000 ))
    [ -e "/tmp/.X11-unix/X$n" ] && continue
    if ( set -C; printf '%10d\n' "$$" >"/tmp/.X$n-lock" ) 2>/dev/null; then
      reserved_paths+=("/tmp/.X$n-lock" "/tmp/.X11-unix/X$n")
      # A server that started on it just before the lock keeps its socket.
      if [ -e "/tmp/.X11-unix/X$n" ]; then
        rm -f "/tmp/.X$n-lock"
        continue
      fi
      reserved_display=":$n"
      return 0
    fi
  done
  fail "could not reserve a free display number"
}

# Starts lib/x_proxy.py in MODE ($1) in front of the X server $display, on a
# display number reserved for it (so no X server and no other test can have
# it), as NAME ($2); sets $proxy_display and $proxy_pid.
start_x_proxy() {
  local ready=$work/proxy-ready-$2
  reserve_display
  python3 "$lib_dir/x_proxy.py" "$1" "/tmp/.X11-unix/X${reserved_display#:}" "/tmp/.X11-unix/X${display#:}" \
    "$ready" >"$work/proxy-$2.log" 2>&1 &
  proxy_pid=$!
  remember "$proxy_pid"
  for _ in $(seq 50); do
    [ -e "$ready" ] && break
    sleep 0.1
  done
  [ -e "$ready" ] || fail "the X proxy did not start: $(tail -3 "$work/proxy-$2.log")"
  proxy_display=$reserved_display
}

# Starts openbox on $DISPLAY and waits until it manages the screen.
start_wm() {
  HOME=$work openbox --sm-disable --config-file /dev/null >"$work/openbox.log" 2>&1 &
  remember $!
  for _ in $(seq 50); do
    wmctrl -m >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  fail "openbox did not start"
}

# Starts velm in the background as NAME with the given arguments; sets
# $velm_pid. Its stderr goes to $work/stderr-NAME.txt, its trace to
# $work/trace-NAME.txt and its sound through SDL's disk driver to
# $work/audio-NAME.raw (48 kHz mono S16). The signals that end it are given
# their default action, since bash would start a background job with SIGINT
# ignored. Extra environment (which may name another SDL_AUDIODRIVER): the
# array velm_env.
start_velm() {
  local name=$1
  shift
  current_run=$name
  env --default-signal=INT,TERM,HUP SDL_AUDIODRIVER=disk "SDL_DISKAUDIOFILE=$work/audio-$name.raw" \
    VELM_TRACE="$work/trace-$name.txt" \
    "${velm_env[@]}" "$velm" "$@" >"$work/stdout-$name.txt" 2>"$work/stderr-$name.txt" &
  velm_pid=$!
  echo "$velm_pid" >"$work/$name.pid"
}

# Sets $window to the id of velm's window ($velm_pid's) once it is there (up
# to 10 s).
find_window() {
  window=
  for _ in $(seq 100); do
    window=$(xdotool search --all --pid "$velm_pid" --name "^VELM Clock & Alarm\$" 2>/dev/null | head -1)
    [ -n "$window" ] && return 0
    kill -0 "$velm_pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# Waits up to $1 seconds for velm ($velm_pid) to end; sets $status.
wait_exit() {
  status=
  local tenths=$(( ${1%.*} * 10 ))
  for _ in $(seq "$tenths"); do
    if ! kill -0 "$velm_pid" 2>/dev/null; then
      wait "$velm_pid"
      status=$?
      grep -lx "$velm_pid" "$work"/*.pid 2>/dev/null | xargs -r rm -f
      velm_pid=
      return 0
    fi
    sleep 0.1
  done
  return 1
}

# Sends signal $1 to velm and waits for it to end (killing it after $2
# seconds); sets $status and $elapsed_ms, from the signal to the end.
signal_and_wait() {
  local signal=$1
  shift
  act_and_wait "$1" kill -"$signal" "$velm_pid"
}

# Runs the command $2... and waits for velm to end (killing it after $1
# seconds); sets $status and $elapsed_ms, from the command to the end.
act_and_wait() {
  local t0 t1 watchdog limit=$1
  shift
  # The watchdog takes its sleep with it when it is stopped, so that no
  # process outlives the test.
  ( sleep "$limit" & trap 'kill $! 2>/dev/null; exit 0' TERM; wait $!; kill -KILL "$velm_pid" 2>/dev/null ) &
  watchdog=$!
  t0=$(date +%s%N)
  "$@"
  wait "$velm_pid"
  status=$?
  t1=$(date +%s%N)
  kill "$watchdog" 2>/dev/null
  wait "$watchdog" 2>/dev/null
  elapsed_ms=$(( (t1 - t0) / 1000000 ))
  grep -lx "$velm_pid" "$work"/*.pid 2>/dev/null | xargs -r rm -f
  velm_pid=
}

# Waits up to $2 seconds until the trace of run $1 has a line matching the
# regular expression $3 (default: any line with a time text).
wait_trace() {
  local trace=$work/trace-$1.txt pattern=${3:-' [0-9][0-9]:[0-9][0-9]:[0-9][0-9]$'}
  for _ in $(seq $(( $2 * 10 ))); do
    grep -qE "$pattern" "$trace" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

# Waits up to $2 seconds until run $1 is in the middle of a stall that only
# the alarm makes: its trace has shown the time and then no frame for 1.3 s
# (a running clock presents several frames a second), and velm ($velm_pid)
# is still running: a trace that stopped because velm ended is no stall.
# Use it instead of a sleep that assumes the alarm has begun.
wait_alarm_stall() {
  local trace=$work/trace-$1.txt lines last=-1 still=0
  for _ in $(seq $(( $2 * 20 ))); do
    kill -0 "$velm_pid" 2>/dev/null || return 1
    lines=$(wc -l <"$trace" 2>/dev/null || echo 0)
    if [ "$lines" -eq "$last" ] && tail -1 "$trace" | grep -qE ' [0-9][0-9]:[0-9][0-9]:[0-9][0-9]$'; then
      still=$(( still + 1 ))
      [ "$still" -ge 26 ] && return 0
    else
      still=0
    fi
    last=$lines
    sleep 0.05
  done
  return 1
}

# The time text of the last frame in run $1's trace that shows one.
last_time_text() {
  tail -n 4 "$work/trace-$1.txt" 2>/dev/null | grep -oE ' [0-9][0-9]:[0-9][0-9]:[0-9][0-9]$' | tail -1
}

# Waits up to $2 seconds until the trace of run $1 shows a time text other
# than the one it showed when called: a pass of the main loop has just
# begun, and the next is a second away.
wait_new_second() {
  local trace=$work/trace-$1.txt first
  first=$(last_time_text "$1")
  for _ in $(seq $(( $2 * 100 ))); do
    [ "$(last_time_text "$1")" != "$first" ] && return 0
    sleep 0.01
  done
  return 1
}

# Adds to velm_env the libfaketime that makes run $1's wall clock read the
# local time "$2" (a date that `date -d` takes) at launch; the offset lives
# in $work/offset-$1.txt, which write_offset can rewrite to step the clock.
fake_time_from() {
  faketime_env "$work/offset-$1.txt"
  set_fake_time "$work/offset-$1.txt" "$2" >/dev/null
}

# velm's resident memory in KiB.
rss_kib() { awk '$1 == "VmRSS:" { print $2 }' "/proc/$1/status"; }

# libfaketime for velm: the wall clock (CLOCK_REALTIME) is moved by the
# offset in seconds written to the file $1 (re-read on every reading, so
# rewriting the file steps the clock); the monotonic clock is left alone.
faketime_env() {
  local lib
  for lib in /usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1 \
             /usr/lib/*/faketime/libfaketime.so.1; do
    [ -e "$lib" ] && break
  done
  [ -e "$lib" ] || fail "libfaketime.so.1 is not installed (package faketime)"
  velm_env+=(LD_PRELOAD="$lib" FAKETIME_TIMESTAMP_FILE="$1" FAKETIME_NO_CACHE=1
             FAKETIME_DONT_FAKE_MONOTONIC=1)
}

# Writes the wall clock's offset $2 (seconds, e.g. +3600 or -1.5) into the
# faketime file $1 in one step (a reader never finds it half written).
write_offset() {
  echo "$2" >"$1.new" && mv -f "$1.new" "$1"
}

# Writes the offset that makes the wall clock read local time "$2" (a date
# that `date -d` takes, in the current TZ) now into the faketime file $1, and
# prints it.
set_fake_time() {
  local target offset
  target=$(date -d "$2" +%s) || fail "bad date $2"
  offset=$(printf '%+d' $(( target - $(date +%s) )))
  write_offset "$1" "$offset"
  echo "$offset"
}

# Sleeps until the fraction of the current second lies between $1 and $2
# (e.g. 0.15 0.35), so that a clock step falls where velm is idle.
sleep_to_phase() {
  local frac
  for _ in $(seq 200); do
    frac=$(date +0.%N)
    awk -v f="$frac" -v a="$1" -v b="$2" 'BEGIN { exit !(f >= a && f <= b) }' && return 0
    sleep 0.01
  done
}

# Starts a private PulseAudio server NAME ($1) with a null sink, or the sink
# module and arguments $2, listening on a socket in a folder of its own (it
# runs as root here too, with a warning); sets $pulse_pid and $pulse_env, the
# environment that points velm to it. The server sees no display and no
# session bus, as the PipeWire servers below: it would otherwise take the
# name org.PulseAudio1 on whatever bus it found (a desktop's, or one that
# libdbus starts for the display through dbus-launch), where only the first
# of several servers gets it and the others end.
start_pulse() {
  local dir=$work/pulse-$1 sink=${2:-module-null-sink}
  mkdir -p "$dir"
  env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS \
    HOME=$dir PULSE_RUNTIME_PATH=$dir PULSE_STATE_PATH=$dir XDG_RUNTIME_DIR=$dir \
    pulseaudio -n --daemonize=no --exit-idle-time=-1 --disable-shm --use-pid-file=no \
    ${pulse_log_level:+--log-level=$pulse_log_level} \
    -L "$sink" -L "module-native-protocol-unix socket=$dir/native auth-anonymous=1" \
    >"$work/pulse-$1.log" 2>&1 &
  pulse_pid=$!
  remember "$pulse_pid"
  echo "$pulse_pid" >"$work/pulse-$1.pid"
  pulse_env=(SDL_AUDIODRIVER=pulseaudio "PULSE_SERVER=unix:$dir/native" "PULSE_RUNTIME_PATH=$dir"
             "PULSE_STATE_PATH=$dir")
  for _ in $(seq 50); do
    env "${pulse_env[@]}" pactl info >/dev/null 2>&1 && return 0
    kill -0 "$pulse_pid" 2>/dev/null || break
    sleep 0.1
  done
  fail "the private PulseAudio server did not start: $(tail -3 "$work/pulse-$1.log")"
}

# The brightest channel value in a region of the root window (0 = all black).
brightest() {  # geometry WxH+X+Y
  import -window root -crop "$1" +repage "$work/region.png" 2>/dev/null &&
    convert "$work/region.png" -format "%[fx:round(255*maxima)]" info:
}

# Waits until something lights in a region of the root window, looking
# TRIES times PAUSE seconds apart; 1 when it never did (ImageMagick's import
# failing is a failure of the test).
wait_lit() {  # geometry WxH+X+Y, tries, pause
  local value
  for _ in $(seq "$2"); do
    sleep "$3"
    value=$(brightest "$1") || fail "import could not take a screenshot"
    [ "$value" -gt 0 ] && return 0
  done
  return 1
}

# Seconds since the epoch with microseconds.
now_s() { date +%s.%6N; }

# Starts a private PipeWire server NAME ($1) with its pulse server and
# WirePlumber, in a folder of its own (runtime, configuration and state; no
# D-Bus: WirePlumber's portal and device monitors are left out), with one
# mono 48 kHz null sink "velm-null" that never suspends, so its monitor is a
# steady timeline (with pipewire_sink=desktop, one that pauses when idle). Sets $pipewire_pids (the three servers), $pulse_env (as
# start_pulse does) and $pipewire_env (the servers' own environment, for
# pw-* tools). Returns 1, with the reason in $pipewire_failure, when
# PipeWire cannot run here.
start_pipewire() {
  local dir=$work/pipewire-$1 p
  mkdir -p "$dir/config/pipewire/pipewire.conf.d" "$dir/config/wireplumber/main.lua.d" "$dir/state"
  # A steady sink runs from the first sound on, for a recording without gaps;
  # a sink like a desktop's (pipewire_sink=desktop) pauses when nothing plays
  # and is suspended after WirePlumber's 5 s, as a sound card is.
  local steady="session.suspend-timeout-seconds = 0
      node.always-process = true"
  [ "${pipewire_sink:-steady}" = desktop ] && steady=
  cat >"$dir/config/pipewire/pipewire.conf.d/velm-null.conf" <<CONF
context.objects = [
  { factory = adapter
    args = {
      factory.name = support.null-audio-sink
      node.name = "velm-null"
      media.class = "Audio/Sink"
      audio.position = [ MONO ]
      audio.rate = 48000
      $steady
    }
  }
]
CONF
  sed '/bluetooth.lua/d' /usr/share/wireplumber/wireplumber.conf >"$dir/config/wireplumber/wireplumber.conf"
  cat >"$dir/config/wireplumber/main.lua.d/90-enable-all.lua" <<'CONF'
default_access.properties["enable-flatpak-portal"] = false
load_module("metadata")
default_access.enable()
device_defaults.enable()
stream_defaults.enable()
CONF
  pipewire_env=(env -u DISPLAY -u DBUS_SESSION_BUS_ADDRESS "HOME=$dir" "XDG_RUNTIME_DIR=$dir"
                "PIPEWIRE_RUNTIME_DIR=$dir" "XDG_CONFIG_HOME=$dir/config" "XDG_STATE_HOME=$dir/state")
  pipewire_pids=
  "${pipewire_env[@]}" pipewire >"$work/pipewire-$1.log" 2>&1 &
  remember $!
  pipewire_pids=$!
  for _ in $(seq 50); do [ -S "$dir/pipewire-0" ] && break; sleep 0.1; done
  if [ ! -S "$dir/pipewire-0" ]; then
    pipewire_failure="pipewire did not start: $(tail -1 "$work/pipewire-$1.log")"
    return 1
  fi
  "${pipewire_env[@]}" wireplumber >"$work/wireplumber-$1.log" 2>&1 &
  remember $!
  pipewire_pids+=" $!"
  "${pipewire_env[@]}" pipewire-pulse >"$work/pipewire-pulse-$1.log" 2>&1 &
  remember $!
  pipewire_pids+=" $!"
  pulse_env=(SDL_AUDIODRIVER=pulseaudio "PULSE_SERVER=unix:$dir/pulse/native")
  for _ in $(seq 50); do
    if env "${pulse_env[@]}" pactl list short sinks 2>/dev/null | grep -q velm-null; then
      for p in $pipewire_pids; do
        kill -0 "$p" 2>/dev/null || { pipewire_failure="a PipeWire server ended: $(tail -q -n1 "$work"/*-"$1".log)"; return 1; }
      done
      return 0
    fi
    sleep 0.1
  done
  pipewire_failure="PipeWire's pulse server did not offer the null sink: $(tail -q -n1 "$work"/*-"$1".log)"
  return 1
}

# start_weston NAME WIDTH HEIGHT [SCALE [IDLE [ARG...]]]: a private Weston on
# its X11 backend (pixman) inside $DISPLAY, which gives it a seat and an
# output window to screenshot. Its socket is NAME in $weston_runtime (a
# folder of the test's own, for XDG_RUNTIME_DIR); its output is WIDTH x
# HEIGHT pixels at SCALE (default 1) and blanks after IDLE seconds without
# input (default 0: never), with the background $weston_background (a colour
# none of the screen's 16 is), no panel, no lock and no input method; ARG...
# goes to Weston as well (--xwayland). Sets $weston_pid, $output (the output
# window on the X server) and $output_size, and with --xwayland
# $weston_xdisplay, Xwayland's display. The output window is given the X
# focus at once and keeps it: Weston's X11 backend can miss the focus coming
# back after a change (on a busy machine), and its seat then sends a key to
# no window. The pointer is left in the output's bottom-right corner, where
# Weston draws its cursor off the clock's window.
# Returns 1, with the reason in $weston_failure, when Weston did not start.
weston_background=336699
start_weston() {
  local name=$1 width=$2 height=$3 scale=${4:-1} idle=${5:-0} arg xwayland=no
  shift $(( $# < 5 ? $# : 5 ))
  for arg in "$@"; do [ "$arg" = --xwayland ] && xwayland=yes; done
  weston_runtime=$work/wayland
  mkdir -p -m 700 "$weston_runtime"
  cat >"$work/weston-$name.ini" <<INI
[core]
idle-time=$idle
[shell]
background-color=0xff$weston_background
panel-position=none
locking=false
[input-method]
path=
INI
  XDG_RUNTIME_DIR=$weston_runtime weston --backend=x11-backend.so --use-pixman "$@" --socket="$name" \
    --width=$((width / scale)) --height=$((height / scale)) --scale="$scale" \
    --config="$work/weston-$name.ini" >"$work/weston-$name.log" 2>&1 &
  weston_pid=$!
  remember "$weston_pid"
  for _ in $(seq 100); do
    [ -S "$weston_runtime/$name" ] && break
    sleep 0.1
  done
  if [ ! -S "$weston_runtime/$name" ]; then
    weston_failure="weston did not start: $(tail -3 "$work/weston-$name.log")"
    return 1
  fi
  output=$(timeout 10 xdotool search --sync --pid "$weston_pid" --class '^Weston Compositor$' | head -1)
  if [ -z "$output" ]; then
    weston_failure="weston's output window did not appear on the X server"
    return 1
  fi
  output_size=${width}x$height
  xdotool windowfocus --sync "$output" 2>/dev/null
  xdotool mousemove $((width - 6)) $((height - 6))
  weston_xdisplay=
  if [ "$xwayland" = yes ]; then
    # Xwayland's display is named once Weston listens for X clients.
    for _ in $(seq 50); do
      weston_xdisplay=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$work/weston-$name.log" | head -1)
      [ -n "$weston_xdisplay" ] && break
      sleep 0.1
    done
    if [ -z "$weston_xdisplay" ]; then
      weston_failure="weston did not start Xwayland: $(tail -3 "$work/weston-$name.log")"
      return 1
    fi
  fi
  return 0
}

# wait_keyboard NAME SECONDS: waits up to SECONDS until the window of run
# NAME, started with WAYLAND_DEBUG=1, has the keyboard: the last keyboard
# focus event in its protocol log (its stderr) is wl_keyboard.enter.
wait_keyboard() {
  local last
  for _ in $(seq $(( $2 * 10 ))); do
    last=$(grep -oE 'wl_keyboard[@#][0-9]+\.(enter|leave)\(' "$work/stderr-$1.txt" 2>/dev/null | tail -1)
    case $last in *.enter\() return 0 ;; esac
    sleep 0.1
  done
  return 1
}

# cover_the_clock NAME: another window (an xmessage in the top-left corner)
# takes the focus from velm's, as when the clock sits behind others; fails
# when the window manager does not give it the focus.
cover_the_clock() {
  local name=$1 cover
  xmessage -geometry 300x100+0+0 "covering the clock ($name)" >/dev/null 2>&1 &
  remember $!
  cover=$(xdotool search --sync --onlyvisible --name '^xmessage$' | head -1)
  wmctrl -i -a "$cover" || fail "$name: the covering window did not take the focus"
  for _ in $(seq 50); do
    [ "$(xdotool getactivewindow 2>/dev/null)" = "$cover" ] && return 0
    sleep 0.1
  done
  fail "$name: the covering window does not have the focus"
}

# bus_config TYPE SOCKET: the configuration of a private D-Bus bus of TYPE
# (session or system) that listens on the Unix socket SOCKET and lets every
# client send, own any name and watch the others (a test's own probes do).
bus_config() {
  cat <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>$1</type>
  <listen>unix:path=$2</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
}

# Takes out of run NAME's ($1) stderr the one line in which velm says that
# the alarm could not be shown as a desktop notification, which it writes
# where the test gives it no session bus; a test of something else then
# sees only the lines it is about.
drop_notification_line() {
  sed -i '/^velm: the alarm was not shown as a desktop notification /d' "$work/stderr-$1.txt"
}
