#!/usr/bin/env bash
# The clock on sway: one headless sway (lib/desktops.sh) with a 1280 x 1024
# output and its Xwayland, velm run as the desktop's user.
#   - With both displays there, the window is velm's own on Wayland (sway
#     draws its title bar: its tree shows an xdg-shell window with a normal
#     border); tiled, it fills its tile at 4:3, crisp and in place
#     (lib/picture.py, on grim's screenshot), with two buffers of its size
#     at most.
#   - Keys from a virtual keyboard that sends a keymap of its own (wtype):
#     "07:30 quit" and Enter typed at `velm --ask` start the clock with that
#     tail, so that at 07:30 (libfaketime) the alarm sounds and QUIT ends the
#     program with status 0. Read by where they sit, wtype's keys are others.
#   - Fullscreen, the window keeps the screen on (inhibit_idle in the tree),
#     and lets it go when sway takes the window out of fullscreen.
# Usage: tests/system/sway_test.sh BUILD_DIR
set -uo pipefail
# shellcheck source=lib/session.sh
source "$(dirname "$0")/lib/session.sh"
command -v sway >/dev/null || skip "sway is not installed (scripts/install-deps.sh --test), so sway is not tested"
session_init "${1:-}" grim wtype convert setpriv dbus-daemon python3
# shellcheck source=lib/desktops.sh
source "$lib_dir/desktops.sh"
desktops_init
start_sway velm
export TZ=UTC

# velm_node NAME: sway's tree node of velm's window as JSON in
# $work/node-NAME.json (up to 15 s); fails when there is none.
velm_node() {
  for _ in $(seq 150); do
    sway_msg -t get_tree 2>/dev/null | python3 -c '
import json, sys
pid = int(sys.argv[1])
def walk(n):
    if n.get("pid") == pid:
        print(json.dumps(n)); sys.exit(0)
    for c in n.get("nodes", []) + n.get("floating_nodes", []):
        walk(c)
walk(json.load(sys.stdin))
sys.exit(1)' "$velm_pid" >"$work/node-$1.json" && return 0
    kill -0 "$velm_pid" 2>/dev/null || break
    sleep 0.1
  done
  fail "$1: velm's window is not in sway's tree"
}

# node_field NAME EXPRESSION: a Python expression over the node `n`.
node_field() { python3 -c 'import json, sys; n = json.load(open(sys.argv[1])); print(eval(sys.argv[2]))' "$work/node-$1.json" "$2"; }

# --- The window: native, decorated, its tile filled ---------------------------
# (with the client's side of the protocol logged, to count its buffers)
velm_env=(WAYLAND_DEBUG=client)
start_velm_on tiled
velm_env=()
wait_trace tiled 20 || fail "tiled: no frame with the time within 20 s"
velm_node tiled
shell=$(node_field tiled 'n.get("shell")')
border=$(node_field tiled 'n.get("border")')
[ "$shell" = xdg_shell ] || fail "tiled: the window is not velm's own on Wayland (shell $shell)"
[ "$border" = normal ] || fail "tiled: sway draws no title bar for the window (border $border)"
# The window's own pixels: window_rect lies inside rect, below the title bar.
geometry=$(node_field tiled '"%d,%d %dx%d" % (n["rect"]["x"] + n["window_rect"]["x"], n["rect"]["y"] + n["window_rect"]["y"], n["window_rect"]["width"], n["window_rect"]["height"])')
sleep 1.5
as_desktop_user grim -g "$geometry" "$desktop_dir/tiled.png" && mv "$desktop_dir/tiled.png" "$work/tiled.png" || fail "tiled: grim could not take a screenshot"
convert "$work/tiled.png" -depth 8 "ppm:$work/tiled.ppm"
echo "tiled: $shell, border $border, at $geometry"
python3 "$lib_dir/picture.py" "$work/tiled.ppm" || fail "tiled: the picture in its tile (above)"
signal_and_wait TERM 5
[ "$status" -eq 0 ] || fail "tiled: SIGTERM ended velm with status $status"
# sway keeps the buffer shown until the next is attached, so two buffers
# of the tile's size serve: a third is memory the window does not need.
tile_size=$(node_field tiled '"%d, %d" % (n["window_rect"]["width"], n["window_rect"]["height"])')
buffers=$(grep -cE "create_buffer\(new id wl_buffer@[0-9]+, [0-9]+, $tile_size," "$work/stderr-tiled.txt")
echo "tiled: $buffers buffers of the tile's size"
[ "$buffers" -ge 1 ] && [ "$buffers" -le 2 ] || fail "tiled: $buffers buffers of the tile's size, not one or two"

# --- Keys from a keymap of the keyboard's own -----------------------------------
velm_env=(DISPLAY=)
faketime_env "$work/offset-keys"
set_fake_time "$work/offset-keys" "07:29:45" >/dev/null
start_velm_on keys --ask
# The keys go to the focused window: velm's, once sway has given it the focus.
for _ in $(seq 100); do
  velm_node keys
  [ "$(node_field keys 'n.get("focused")')" = True ] && break
  sleep 0.1
done
[ "$(node_field keys 'n.get("focused")')" = True ] || fail "keys: sway did not give velm's window the focus"
# One virtual keyboard for the whole tail: sway may drop the first presses
# of a new one, until its keymap is the seat's (later on a busy machine),
# which a Shift pressed and let go first, and a pause after it, take.
as_desktop_user wtype -M shift -m shift -s 500 -d 30 "07:30 quit" -k Return || fail "keys: wtype could not type"
wait_trace keys 20 || fail "keys: the clock did not start after Enter at the question"
wait_exit 60 || fail "keys: velm did not end after the alarm: wtype's keys did not reach the clock as typed"
[ "$status" -eq 0 ] || fail "keys: velm ended with status $status, not 0"
echo "keys: wtype's tail set the alarm and QUIT"

# --- Fullscreen keeps the screen on -------------------------------------------
velm_env=(VELM_FULLSCREEN=1)
start_velm_on fullscreen
wait_trace fullscreen 20 || fail "fullscreen: no frame with the time within 20 s"
velm_node fullscreen
[ "$(node_field fullscreen 'n.get("fullscreen_mode")')" = 1 ] || fail "fullscreen: the window is not fullscreen"
[ "$(node_field fullscreen 'n.get("inhibit_idle")')" = True ] || fail "fullscreen: the window does not keep the screen on"
# Out of fullscreen (as sway's own binding takes it out), the screen may blank again.
sway_msg "[pid=$velm_pid] fullscreen disable" >/dev/null || fail "fullscreen: swaymsg could not take the window out of fullscreen"
for _ in $(seq 50); do
  velm_node windowed
  [ "$(node_field windowed 'n.get("fullscreen_mode")')" = 0 ] &&
    [ "$(node_field windowed 'n.get("inhibit_idle")')" = False ] && break
  sleep 0.1
done
[ "$(node_field windowed 'n.get("fullscreen_mode")')" = 0 ] || fail "fullscreen: sway did not take the window out of fullscreen"
[ "$(node_field windowed 'n.get("inhibit_idle")')" = False ] || fail "fullscreen: out of fullscreen, the window still keeps the screen on"
signal_and_wait TERM 5
[ "$status" -eq 0 ] || fail "fullscreen: SIGTERM ended velm with status $status"

echo "PASS: sway: the native window with sway's title bar fills its tile at 4:3, takes wtype's keys, keeps the screen on fullscreen and only then"
