#!/usr/bin/env bash
# Runs the console's concurrent parts under ThreadSanitizer, in a build with
# -fsanitize=thread (g++):
#  1. the tests of the console (test_console) and of its sound
#     (test_console_sound: the tone queue and the square-wave renderer), and
#     those of the desktop platform's parts (test_platform_desktop_*);
#  2. when Xvfb and xdotool are installed, the real velm in a window on a
#     private Xvfb server with SDL's disk audio driver, whose audio thread
#     runs the speaker's callback beside the program: once to the main loop
#     and a key (the chime, the sprites and the end with sound queued), once
#     ended by SIGHUP during the banner; and, when pulseaudio is installed,
#     once more to a key on a private PulseAudio server, where libpulse's
#     main loop runs in the program's own sleeps (no thread of its own: the
#     run shows that nothing else renders or feeds the streams).
#
# Usage: tests/tsan/run_tsan.sh [BUILD_DIR]   (default build-tsan in the repository)
#        make test-tsan
# Reports inside system libraries are suppressed by tests/tsan/suppressions.txt,
# each with its reason; a report in VELM's own code fails the run. Logs are
# kept in BUILD_DIR/tsan-logs. Not part of `make test`.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$repo/build-tsan}
mkdir -p "$build/tsan-logs"
build=$(cd "$build" && pwd)
logs=$build/tsan-logs

desktop_tests=$(cd "$repo/tests/platform/desktop" && for d in */; do echo "test_platform_desktop_${d%/}"; done)
# The tsan preset (CMakePresets.json): a debug build with -fsanitize=thread.
cmake -S "$repo" --preset tsan -B "$build" >"$logs/configure.log" 2>&1 ||
  { cat "$logs/configure.log"; exit 1; }
cmake --build "$build" -j "${JOBS:-6}" --target test_console test_console_sound $desktop_tests velm >"$logs/build.log" 2>&1 ||
  { tail -50 "$logs/build.log"; exit 1; }


export TSAN_OPTIONS="suppressions=$repo/tests/tsan/suppressions.txt second_deadlock_stack=1 history_size=4 ${TSAN_OPTIONS:-}"
# Without a display the SDL suites use SDL's dummy drivers.
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-dummy} SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
# ThreadSanitizer's shadow memory needs the classic address layout; newer
# kernels randomise mappings beyond what it allows, so ASLR is turned off
# for the run where setarch can do it.
no_aslr=()
if setarch "$(uname -m)" -R true 2>/dev/null; then no_aslr=(setarch "$(uname -m)" -R); fi

# --- 1. The unit tests ---------------------------------------------------------
for test in test_console test_console_sound $desktop_tests; do
  "${no_aslr[@]}" "$build/tests/$test"
done

# --- 2. The real window and speaker ---------------------------------------------
for tool in Xvfb xdotool; do
  if ! command -v "$tool" >/dev/null; then
    echo "TSan: $tool is not installed; the window run is skipped"
    exit 0
  fi
done
# The system tests' helpers: a private Xvfb and PulseAudio server, and the
# clean-up of whatever was started.
# shellcheck source=../system/lib/session.sh
source "$repo/tests/system/lib/session.sh"
session_init "$build" Xvfb xdotool
start_xvfb
export DISPLAY=$display
unset SDL_VIDEODRIVER

# Runs velm until `how` ends it: "key" or "pulse" after MAIN_LOOP seconds
# (the banner, chime and sprites take about 10), or "hup" after 2; fails on
# a report. "pulse" plays into the PulseAudio server of $pulse_env.
run_window() {
  local how=$1 status
  local audio=(SDL_AUDIODRIVER=disk "SDL_DISKAUDIOFILE=$logs/audio-$how.raw")
  # The pulse run leaves the choice to velm: libpulse, not SDL's audio.
  [ "$how" = pulse ] && audio=("${pulse_env[@]}" SDL_AUDIODRIVER=)
  env "${audio[@]}" "${no_aslr[@]}" "$build/velm" >/dev/null 2>"$logs/velm-$how.log" &
  velm_pid=$!
  if [ "$how" != hup ]; then
    sleep "${MAIN_LOOP:-14}"
    local window
    window=$(xdotool search --name "^VELM Clock & Alarm\$" 2>/dev/null | head -1)
    [ -n "$window" ] || { echo "TSan: no velm window" >&2; return 1; }
    xdotool windowfocus --sync "$window" 2>/dev/null || true
    xdotool key --window "$window" space
  else
    sleep 2
    kill -HUP "$velm_pid"
  fi
  status=0
  for _ in $(seq 600); do kill -0 "$velm_pid" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$velm_pid" 2>/dev/null; then
    echo "TSan: velm did not end within 60 s of the $how" >&2
    return 1  # the trap ends it
  fi
  wait "$velm_pid" || status=$?
  velm_pid=
  local reports
  reports=$(grep -c "WARNING: ThreadSanitizer" "$logs/velm-$how.log" || true)
  local sound
  if [ "$how" = pulse ]; then
    if grep -q "no sound device" "$logs/velm-$how.log"; then
      echo "TSan: velm found no PulseAudio server: $(cat "$logs/velm-$how.log")" >&2
      return 1
    fi
    sound="sound through PulseAudio"
  else
    sound="$(stat -c %s "$logs/audio-$how.raw" 2>/dev/null || echo 0) bytes through the audio thread"
  fi
  echo "TSan: velm ended by $how with status $status, $reports reports, $sound"
  if [ "$reports" -gt 0 ] || [ "$status" -ne 0 ]; then
    cat "$logs/velm-$how.log" >&2
    return 1
  fi
}
run_window key
run_window hup
if command -v pulseaudio >/dev/null; then
  start_pulse tsan
  run_window pulse
else
  echo "TSan: pulseaudio is not installed; the PulseAudio run is skipped"
fi
echo "TSan: no reports"
