#!/usr/bin/env bash
# The clock drawn natively under Wayland: a private Weston (its X11 backend
# inside the test's own Xvfb gives it a seat and an output to screenshot;
# its socket in a folder of its own) runs velm with SDL_VIDEODRIVER=wayland
# and an empty DISPLAY. velm presents frames whose readout is the clock's, draws
# its window 4:3 and crisp (lib/picture.py) with the dial's blue face and
# red rim in place, ends with status 0 on SIGTERM and, in a second run, on
# a key typed into Weston. It keeps to the program's threads: the main one
# and SDL's sound thread. Where Xwayland is installed, the clock also runs
# as an X client of Weston's Xwayland and ends cleanly.
# Usage: tests/system/wayland_test.sh BUILD_DIR
set -uo pipefail
# shellcheck source=lib/session.sh
source "$(dirname "$0")/lib/session.sh"
command -v weston >/dev/null || skip "weston is not installed (scripts/install-deps.sh), so Wayland is not tested"
session_init "${1:-}" Xvfb xdotool import python3

# Weston's background, a colour that is none of the screen's 16.
background=336699
start_xvfb 1600x1200x24
export DISPLAY=$display

runtime=$work/wayland
mkdir -m 700 "$runtime"
cat >"$work/weston.ini" <<INI
[core]
idle-time=0
[shell]
background-color=0xff$background
panel-position=none
locking=false
[input-method]
path=
INI
# With Xwayland installed, Weston also serves X clients through it.
xwayland=()
command -v Xwayland >/dev/null && xwayland=(--xwayland)
XDG_RUNTIME_DIR=$runtime weston --backend=x11-backend.so --use-pixman "${xwayland[@]}" --socket=velm-test \
  --width=1344 --height=1008 --config="$work/weston.ini" >"$work/weston.log" 2>&1 &
remember $!
for _ in $(seq 100); do
  [ -S "$runtime/velm-test" ] && break
  sleep 0.1
done
[ -S "$runtime/velm-test" ] || fail "weston did not start: $(tail -3 "$work/weston.log")"
output=$(timeout 10 xdotool search --sync --class '^Weston Compositor$' | head -1)
[ -n "$output" ] || fail "weston's output window did not appear on the X server"
# Weston draws its cursor where the pointer last was on its output: in the
# output's bottom-right corner it stays off the clock's window.
xdotool mousemove 1338 1002

velm_env=(DISPLAY= "XDG_RUNTIME_DIR=$runtime" WAYLAND_DISPLAY=velm-test SDL_VIDEODRIVER=wayland)

start_velm sigterm
wait_trace sigterm 15 || fail "no frame with the time within 15 s under Wayland"
sleep 2.5
threads=$(ls "/proc/$velm_pid/task" | wc -l)
names=$(cat /proc/"$velm_pid"/task/*/comm | sort | tr '\n' ' ')
[ "$threads" -le 3 ] || fail "velm runs $threads threads under Wayland: $names"
echo "threads: $names"

# The window on Weston's output: the rows and columns with much more than
# the background in them (Weston's cursor, left where it was, is small).
import -window root -crop 1344x1008+0+0 +repage -depth 8 "ppm:$work/output.ppm" 2>/dev/null ||
  fail "import could not take a screenshot"
box=$(python3 - "$lib_dir" "$work/output.ppm" "$background" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
import picture
w, h, px = picture.read_ppm(sys.argv[2])
bg = bytes.fromhex(sys.argv[3])
other = [[px[(y * w + x) * 3:(y * w + x) * 3 + 3] != bg for x in range(w)] for y in range(h)]
ys = [y for y in range(h) if sum(other[y]) >= 100]
xs = [x for x in range(w) if sum(other[y][x] for y in range(h)) >= 100]
print("%dx%d+%d+%d" % (xs[-1] - xs[0] + 1, ys[-1] - ys[0] + 1, xs[0], ys[0]) if xs and ys else "none")
PY
)
[ "$box" != none ] || fail "nothing but Weston's background on its output"
[ "${box%%+*}" = 1280x960 ] || fail "the window on Weston's 1344x1008 output is $box, not 1280x960 (2 x 640x480)"
convert "$work/output.ppm" -crop "$box" +repage -depth 8 "ppm:$work/window.ppm"
python3 "$lib_dir/picture.py" "$work/window.ppm" --save "$work/window.screen" ||
  fail "the window's picture under Wayland (above)"
python3 - "$work/window.screen" <<'PY' || fail "the dial is not as drawn (above)"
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
PYTHONPATH=$lib_dir python3 - "$work/trace-sigterm.txt" <<'PY' || fail "the frames' readout (above)"
import sys, velm_trace as vt
shown = [f for f in vt.parse(sys.argv[1]) if f[1]]
wrong = [f for f in shown if not vt.consistent(*f)]
seconds = len({t for _, t in shown})
print("%d frames with the time, %d seconds, %d wrong" % (len(shown), seconds, len(wrong)))
sys.exit(1 if wrong or seconds < 3 else 0)
PY
signal_and_wait TERM 5
[ "$status" -eq 0 ] || fail "SIGTERM ended velm under Wayland with status $status"
[ "$elapsed_ms" -le 3000 ] || fail "velm took $elapsed_ms ms to end after SIGTERM: it waited"
[ -s "$work/stderr-sigterm.txt" ] && fail "velm wrote on stderr under Wayland"

# A key typed into Weston's output reaches the focused clock, which ends.
# One key, once: a first key the program drops must fail the test.
start_velm key
wait_trace key 15 || fail "key: no frame with the time within 15 s"
xdotool windowfocus --sync "$output" 2>/dev/null
xdotool key space || fail "key: xdotool could not type a key"
wait_exit 30 || fail "key: velm did not end within 30 s of one key"
[ "$status" -eq 0 ] || fail "key: velm ended with status $status"

# Under Xwayland the clock runs on SDL's X11 driver, as on any X server.
if [ ${#xwayland[@]} -eq 0 ]; then
  echo "Xwayland is not installed (package xwayland): the clock under Xwayland is not tested"
else
  xdisplay=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$work/weston.log" | head -1)
  [ -n "$xdisplay" ] || fail "weston did not start Xwayland: $(tail -3 "$work/weston.log")"
  velm_env=(DISPLAY="$xdisplay" WAYLAND_DISPLAY= "XDG_RUNTIME_DIR=$runtime")
  start_velm xwayland
  wait_trace xwayland 20 || fail "xwayland: no frame with the time within 20 s"
  sleep 1.5
  signal_and_wait TERM 5
  [ "$status" -eq 0 ] || fail "xwayland: SIGTERM ended velm with status $status"
  [ -s "$work/stderr-xwayland.txt" ] && fail "xwayland: velm wrote on stderr"
  echo "xwayland: frames on $xdisplay, SIGTERM, status 0"
fi

echo "PASS: Wayland: frames with the right time, a crisp 4:3 window with its dial, SIGTERM and a key"
