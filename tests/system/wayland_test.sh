#!/usr/bin/env bash
# The clock drawn natively under Wayland, in a window of its own: a private
# Weston (its X11 backend inside the test's own Xvfb gives it a seat and an
# output to screenshot; its socket in a folder of its own) runs velm with
# WAYLAND_DISPLAY and an empty DISPLAY. velm presents frames whose readout
# is the clock's, draws its window 4:3 and crisp (lib/picture.py) with the
# dial's blue face and red rim in place, ends with status 0 on SIGTERM and,
# in a second run, on a key typed into Weston once Weston has given its
# window the keyboard. It keeps to the program's threads: the main one and
# SDL's sound thread. The window follows the compositor: maximized (a new
# size, wider than 4:3) it draws the whole window again, letterboxed, and
# goes back to its size; started fullscreen it fills the output; on an
# output of scale 2 its 640 x 480 is drawn in 1280 x 960 pixels, crisp;
# when Weston blanks its output (idle) and shows it again, the clock is
# there, still running. Where Xwayland is installed, the clock also runs
# as an X client of Weston's Xwayland and ends cleanly.
# Usage: tests/system/wayland_test.sh BUILD_DIR
set -uo pipefail
# shellcheck source=lib/session.sh
source "$(dirname "$0")/lib/session.sh"
command -v weston >/dev/null || skip "weston is not installed (scripts/install-deps.sh), so Wayland is not tested"
session_init "${1:-}" Xvfb xdotool import python3

# Screen rows that stay the same as the clock runs (the banner below the
# clock), for comparing two screenshots.
static_rows=150-349
start_xvfb 1600x1200x24
export DISPLAY=$display

# shot NAME: Weston's output as $work/NAME.ppm; $box: the window's content
# on it, the rows and columns with much more than the background in them
# (Weston's cursor, left where it was, is small; the shadow libdecor draws
# around the window is the background darkened), below its title bar, or
# "none"; $title_bar: the height of the title bar above the content (rows
# on top in which the console's colours are few), 0 when there is none.
shot() {
  import -window root -crop "$output_size+0+0" +repage -depth 8 "ppm:$work/$1.ppm" 2>/dev/null ||
    fail "import could not take a screenshot"
  read -r box title_bar < <(python3 - "$lib_dir" "$work/$1.ppm" "$weston_background" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
import picture
w, h, px = picture.read_ppm(sys.argv[2])
bg = bytes.fromhex(sys.argv[3])
def window(p):
    if p == bg:
        return False
    if p[2] == 0 or bg[2] == 0:
        return True
    k = p[2] / bg[2]
    return any(abs(p[c] - k * bg[c]) > 4 for c in range(3))  # not a shade of the background
pixel = lambda x, y: px[(y * w + x) * 3:(y * w + x) * 3 + 3]
other = [[window(pixel(x, y)) for x in range(w)] for y in range(h)]
ys = [y for y in range(h) if sum(other[y]) >= 100]
xs = [x for x in range(w) if sum(other[y][x] for y in range(h)) >= 100]
if not xs or not ys:
    print("none 0")
    sys.exit()
bar = 0
while ys and sum(pixel(x, ys[0]) in picture.PALETTE_BYTES for x in xs) * 2 < len(xs):
    ys.pop(0)
    bar += 1
print("%dx%d+%d+%d %d" % (xs[-1] - xs[0] + 1, ys[-1] - ys[0] + 1, xs[0], ys[0], bar) if ys else "none 0")
PY
)
}

# window_shows NAME SIZE WHAT: the screenshot NAME shows a window of SIZE
# whose picture is the screen, 4:3 and crisp (saved as $work/NAME.screen).
window_shows() {
  [ "$box" != none ] || fail "$3: nothing but Weston's background on its output"
  [ "${box%%+*}" = "$2" ] || fail "$3: the window on Weston's $output_size output is $box, not $2"
  convert "$work/$1.ppm" -crop "$box" +repage -depth 8 "ppm:$work/$1-window.ppm"
  python3 "$lib_dir/picture.py" "$work/$1-window.ppm" --save "$work/$1.screen" ||
    fail "$3: the window's picture (above)"
}

# readout_holds NAME AT_LEAST: the frames of run NAME show the clock's time,
# over AT_LEAST seconds.
readout_holds() {
  PYTHONPATH=$lib_dir python3 - "$work/trace-$1.txt" "$2" <<'PY' || fail "$1: the frames' readout (above)"
import sys, velm_trace as vt
shown = [f for f in vt.parse(sys.argv[1]) if f[1]]
wrong = [f for f in shown if not vt.consistent(*f)]
seconds = len({t for _, t in shown})
print("%d frames with the time, %d seconds, %d wrong" % (len(shown), seconds, len(wrong)))
sys.exit(1 if wrong or seconds < int(sys.argv[2]) else 0)
PY
}

# With Xwayland installed, Weston also serves X clients through it.
xwayland=()
command -v Xwayland >/dev/null && xwayland=(--xwayland)
# An output wider than 4:3, so that a maximized window has bars.
start_weston velm-test 1400 1008 1 0 "${xwayland[@]}" || fail "$weston_failure"
runtime=$weston_runtime

velm_env=(DISPLAY= "XDG_RUNTIME_DIR=$runtime" WAYLAND_DISPLAY=velm-test)

start_velm sigterm
wait_trace sigterm 15 || fail "no frame with the time within 15 s under Wayland"
sleep 2.5
threads=$(ls "/proc/$velm_pid/task" | wc -l)
names=$(cat /proc/"$velm_pid"/task/*/comm | sort | tr '\n' ' ')
[ "$threads" -le 3 ] || fail "velm runs $threads threads under Wayland: $names"
echo "threads: $names"

shot output
window_shows output 1280x960 "Wayland (2 x 640x480 on the output)"
# Weston draws no decorations for a Wayland window: libdecor's title bar.
[ "$title_bar" -gt 0 ] || fail "the window on Weston has no title bar above its picture"
echo "the window: $box below a title bar $title_bar high"
python3 - "$work/output.screen" <<'PY' || fail "the dial is not as drawn (above)"
import sys
screen = open(sys.argv[1], "rb").read()
def at(x, y):
    return screen[(y * 640 + x) * 3:(y * 640 + x) * 3 + 3].hex()
# The face: a blue disc about (101, 70), 69 across and 50 down; the hands
# cross it, so most of it, not all, is blue.
inside = [(x, y) for y in range(40, 101) for x in range(61, 142)
          if ((x - 101) / 60) ** 2 + ((y - 70) / 42) ** 2 <= 1]
blue = sum(1 for x, y in inside if at(x, y) == "0000aa")
print("face: %d of %d pixels blue" % (blue, len(inside)))
assert blue >= 0.8 * len(inside), "the face is not blue"
# The rims: red where the dial's edge crosses its middle row, left and right.
for xs in (range(25, 40), range(163, 178)):
    assert any(at(x, 70) == "aa0000" for x in xs), "no red rim at row 70, x %s" % list(xs)[0]
print("rims: red on both sides")
PY
readout_holds sigterm 3
signal_and_wait TERM 5
[ "$status" -eq 0 ] || fail "SIGTERM ended velm under Wayland with status $status"
[ "$elapsed_ms" -le 3000 ] || fail "velm took $elapsed_ms ms to end after SIGTERM: it waited"
[ -s "$work/stderr-sigterm.txt" ] && fail "velm wrote on stderr under Wayland"

# A key typed into Weston's output reaches the focused clock, which ends.
# One key, once: a first key the program drops must fail the test. The key
# is typed once Weston has given the window the keyboard (its protocol log
# says so), and the X focus stays where start_weston put it: a change of it
# can leave Weston without a focused window, and the key with none to go to.
velm_env+=(WAYLAND_DEBUG=1)
start_velm key
unset 'velm_env[-1]'
wait_trace key 15 || fail "key: no frame with the time within 15 s"
wait_keyboard key 15 || fail "key: Weston did not give velm's window the keyboard within 15 s"
xdotool key space || fail "key: xdotool could not type a key"
wait_exit 30 || fail "key: velm did not end within 30 s of one key"
[ "$status" -eq 0 ] || fail "key: velm ended with status $status"

# Maximized (Weston's Super+Shift+M), the window is the output's size, wider
# than 4:3 (its content the output below libdecor's title bar): drawn whole
# again, with bars; and back to its own size after.
start_velm resize
wait_trace resize 15 || fail "resize: no frame with the time within 15 s"
xdotool key super+shift+m
# The pointer on the title bar, where its cursor is not over the picture.
xdotool mousemove 700 0
sleep 1.5
shot maximized
[ "$box" != none ] && [ "$title_bar" -gt 0 ] || fail "resize: maximized, the window has no title bar ($box)"
window_shows maximized "${output_size%x*}x$((${output_size#*x} - ${box##*+}))" "resize: maximized"
xdotool key super+shift+m
sleep 1.5
shot unmaximized
window_shows unmaximized 1280x960 "resize: back from maximized"
sleep 1
readout_holds resize 3
signal_and_wait TERM 5
[ "$status" -eq 0 ] || fail "resize: SIGTERM ended velm with status $status"
[ -s "$work/stderr-resize.txt" ] && fail "resize: velm wrote on stderr"

# Started fullscreen, the window fills the output at once.
velm_env+=(VELM_FULLSCREEN=1)
start_velm fullscreen
unset 'velm_env[-1]'
wait_trace fullscreen 15 || fail "fullscreen: no frame with the time within 15 s"
sleep 1
shot fullscreen
window_shows fullscreen "$output_size" "fullscreen"
signal_and_wait TERM 5
[ "$status" -eq 0 ] || fail "fullscreen: SIGTERM ended velm with status $status"

# Under Xwayland the clock runs on SDL's X11 driver, as on any X server.
if [ ${#xwayland[@]} -eq 0 ]; then
  echo "Xwayland is not installed (package xwayland): the clock under Xwayland is not tested"
else
  xdisplay=$weston_xdisplay
  velm_env=(DISPLAY="$xdisplay" WAYLAND_DISPLAY= "XDG_RUNTIME_DIR=$runtime")
  start_velm xwayland
  wait_trace xwayland 20 || fail "xwayland: no frame with the time within 20 s"
  sleep 1.5
  signal_and_wait TERM 5
  [ "$status" -eq 0 ] || fail "xwayland: SIGTERM ended velm with status $status"
  [ -s "$work/stderr-xwayland.txt" ] && fail "xwayland: velm wrote on stderr"
  echo "xwayland: frames on $xdisplay, SIGTERM, status 0"

  # Both displays there: the window is velm's own on Wayland, windowed
  # (decorated by libdecor, as Weston draws no decorations) and fullscreen.
  velm_env=(DISPLAY="$xdisplay" WAYLAND_DISPLAY=velm-test "XDG_RUNTIME_DIR=$runtime")
  for mode in windowed fullscreen; do
    [ "$mode" = fullscreen ] && velm_env+=(VELM_FULLSCREEN=1)
    start_velm "both-$mode"
    wait_trace "both-$mode" 20 || fail "both, $mode: no frame with the time within 20 s"
    on_x=$(DISPLAY=$xdisplay xdotool search --pid "$velm_pid" --name '^VELM Clock & Alarm$' 2>/dev/null | head -1)
    signal_and_wait TERM 5
    [ "$status" -eq 0 ] || fail "both, $mode: SIGTERM ended velm with status $status"
    [ -z "$on_x" ] || fail "both displays, $mode: the window is on Xwayland"
  done
  echo "both displays: windowed and fullscreen on Wayland"
fi

# An output of scale 2, blanked after 3 s without input: the 640 x 480
# window is drawn in 1280 x 960 of the output's pixels, crisp; once the
# output is blanked and shown again, the clock is there and still runs.
kill "$weston_pid" 2>/dev/null
wait "$weston_pid" 2>/dev/null
# The output has room above the window for libdecor's title bar: on one
# exactly as tall as the decorated window, Weston 10 showed the picture
# softened at its rows' edges.
start_weston velm-scaled 1400 1108 2 3 || fail "$weston_failure"
velm_env=(DISPLAY= "XDG_RUNTIME_DIR=$runtime" WAYLAND_DISPLAY=velm-scaled)
start_velm scaled
wait_trace scaled 15 || fail "scale 2: no frame with the time within 15 s"
# Input on the output's top row (over a title bar or the background, not the
# picture): the idle time starts over.
xdotool mousemove 700 0 mousemove 704 0
sleep 1
shot scaled
window_shows scaled 1280x960 "scale 2"
sleep 4
shot blanked
[ "$box" = none ] || [ "$(python3 -c 'import sys; d=open(sys.argv[1],"rb").read(); print(d.count(b"\x00\x00\xaa"))' "$work/blanked.ppm")" -lt 1000 ] ||
  fail "scale 2: Weston's output was not blanked after 3 s idle, so hiding is not tested"
xdotool mousemove 700 0 mousemove 704 0
sleep 1.5
shot shown
window_shows shown 1280x960 "scale 2, shown again"
python3 "$lib_dir/picture.py" "$work/shown-window.ppm" --compare "$work/scaled.screen" --rows "$static_rows" ||
  fail "scale 2: the picture shown again is not the clock's (above)"
readout_holds scaled 6
signal_and_wait TERM 5
[ "$status" -eq 0 ] || fail "scale 2: SIGTERM ended velm with status $status"
[ -s "$work/stderr-scaled.txt" ] && fail "scale 2: velm wrote on stderr"

echo "PASS: Wayland: frames with the right time, a crisp 4:3 window with its dial, SIGTERM, a key, maximized and back, fullscreen, scale 2, blanked and shown"

