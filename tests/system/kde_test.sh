#!/usr/bin/env bash
# The clock on KDE: one headless KWin (lib/desktops.sh) with a 1280 x 1024
# output, Breeze's title bars and its Xwayland, velm run as the desktop's
# user.
#   - With both displays there, the window is velm's own on Wayland (one
#     xdg-shell toplevel in velm's WAYLAND_DEBUG lines) that asks KWin to
#     draw its decorations (xdg-decoration, server side) and draws none of
#     its own (no libdecor subsurface); KWin gives it a title bar above the
#     content (its frame and buffer geometry, read by a KWin script), and
#     velm's buffers are the size KWin configures.
#   - The picture fills the window at 4:3, crisp and in place
#     (lib/picture.py), and is velm-record's screen for the second shown at
#     every console pixel, read from KWin's own screenshot of the window
#     (lib/kwin_shot.py); fullscreen, it is letterboxed the same way.
#   - Fullscreen, the window keeps the screen on (an idle inhibitor on its
#     surface, which KWin offers), and lets it go when KWin takes the
#     window out of fullscreen; not fullscreen, it makes none.
#   - SIGTERM ends it with status 0.
# Keys are not typed: KWin 5.27 offers no virtual keyboard to clients
# (zwp_virtual_keyboard_manager_v1, which wtype needs, is not among its
# globals).
# Usage: tests/system/kde_test.sh BUILD_DIR
set -uo pipefail
# shellcheck source=lib/session.sh
source "$(dirname "$0")/lib/session.sh"
command -v kwin_wayland >/dev/null ||
  skip "kwin_wayland is not installed (scripts/install-deps.sh --test), so KDE is not tested"
session_init "${1:-}" setpriv dbus-daemon dbus-send python3 convert
/usr/bin/python3 -c 'import dbus' 2>/dev/null || fail "python3-dbus is not installed (scripts/install-deps.sh)"
record=$build/velm-record
[ -x "$record" ] || fail "$record is missing; build it first"
# shellcheck source=lib/desktops.sh
source "$lib_dir/desktops.sh"
desktops_init
start_kwin velm
export TZ=UTC

# kwin_window NAME: KWin's view of velm's window as JSON in
# $work/window-NAME.json (up to 15 s): its internal id, frame and buffer
# geometry ([x, y, width, height]), whether it has no border and whether
# it is fullscreen. Fails when KWin has no window of velm's.
kwin_window() {
  for _ in $(seq 50); do
    kwin_script window "
var all = workspace.clientList();
function rect(g) { return [g.x, g.y, g.width, g.height]; }
for (var i = 0; i < all.length; i++) {
  var w = all[i];
  if (w.pid != $velm_pid) continue;
  print('window ' + JSON.stringify({id: w.internalId.toString(), frame: rect(w.frameGeometry),
        buffer: rect(w.bufferGeometry), noBorder: w.noBorder, fullScreen: w.fullScreen}));
}"
    [ -n "$kwin_output" ] && { printf '%s\n' "$kwin_output" | head -1 >"$work/window-$1.json"; return 0; }
    kill -0 "$velm_pid" 2>/dev/null || break
    sleep 0.2
  done
  fail "$1: velm's window is not among KWin's"
}

# window_field NAME EXPRESSION: a Python expression over the window `w`.
window_field() { python3 -c 'import json, sys; w = json.load(open(sys.argv[1])); print(eval(sys.argv[2]))' "$work/window-$1.json" "$2"; }

# seconds_of HH:MM:SS, and back: times of day as seconds since midnight.
seconds_of() { local h m s; IFS=: read -r h m s <<<"$1"; echo $(( (10#$h * 60 + 10#$m) * 60 + 10#$s )); }
time_of() { local t=$(( ($1 % 86400 + 86400) % 86400 )); printf '%02d:%02d:%02d' $((t / 3600)) $((t / 60 % 60)) $((t % 60)); }

# shot_is_records NAME: KWin's screenshot of velm's window (run NAME's,
# kwin_window NAME first) must show the picture at 4:3, crisp and in place,
# and be velm-record's screen at every console pixel for a second velm
# showed as it was taken. The shown second is read from velm's trace
# before and after the screenshot, one second wider on each side: a frame
# is traced as it is presented, so the one on the screen may be traced a
# moment before or after the reading.
shot_is_records() {
  local name=$1 before after first last t size
  before=$(last_time_text "$name" | tr -d " ")
  size=$(as_desktop_user /usr/bin/python3 "$lib_dir/kwin_shot.py" "$(window_field "$name" 'w["id"]')" \
    "$desktop_dir/$name.ppm") || fail "$name: KWin's screenshot service gave no picture: $size"
  mv "$desktop_dir/$name.ppm" "$work/$name.ppm"
  after=$(last_time_text "$name" | tr -d " ")
  [ -n "$before" ] && [ -n "$after" ] || fail "$name: velm's trace shows no time around the screenshot"
  echo "$name: a $size screenshot taken between the frames of $before and $after"
  python3 "$lib_dir/picture.py" "$work/$name.ppm" --save "$work/$name.screen" ||
    fail "$name: the picture in the window (above)"
  # (picture.py reads the screen back only where each console pixel has a
  # window pixel of its own)
  [ -s "$work/$name.screen" ] || fail "$name: the picture is too small to read the screen back"
  first=$(( $(seconds_of "$before") - 1 ))
  last=$(( $(seconds_of "$after") + 1 ))
  [ "$last" -lt "$first" ] && last=$((last + 86400))  # across midnight
  local snaps=()
  for t in $(seq "$first" "$last"); do snaps+=(--snap "$(time_of "$t")=$work/$name-$t.png"); done
  "$record" --start "$(time_of $((first - 10)))" --until "$(time_of $((last + 1)))" "${snaps[@]}" \
    >"$work/record-$name.txt" 2>&1 || fail "$name: velm-record failed: $(tail -3 "$work/record-$name.txt")"
  local differ=()
  for t in $(seq "$first" "$last"); do
    convert "$work/$name-$t.png" -depth 8 "rgb:$work/$name-$t.rgb" || fail "$name: could not read velm-record's screen"
    if cmp -s "$work/$name.screen" "$work/$name-$t.rgb"; then
      echo "$name: the screen is velm-record's at $(time_of "$t") at every pixel"
      return 0
    fi
    differ+=("$(time_of "$t"): $(cmp -l "$work/$name.screen" "$work/$name-$t.rgb" 2>&1 |
      awk '{ p[int(($1 - 1) / 3)] = 1 } END { print length(p) }') pixels")
  done
  fail "$name: the screen is velm-record's at none of the seconds around the screenshot ($(printf "%s; " "${differ[@]}"))"
}

# --- The native window, with KWin's title bar ----------------------------------
velm_env=(WAYLAND_DEBUG=client)
start_velm_on native
wait_trace native 20 || fail "native: no frame with the time within 20 s"
sleep 1  # KWin's configure after the first frame is answered
kwin_window native
echo "native: KWin's window $(cat "$work/window-native.json")"
[ "$(window_field native 'w["noBorder"]')" = False ] || fail "native: KWin draws no border for the window"
# The title bar: the frame reaches above the buffer, which it holds.
bar=$(window_field native 'w["buffer"][1] - w["frame"][1]')
window_field native 'w["frame"][0] <= w["buffer"][0] and w["buffer"][0] + w["buffer"][2] <= w["frame"][0] + w["frame"][2] and w["buffer"][1] + w["buffer"][3] <= w["frame"][1] + w["frame"][3]' |
  grep -qx True || fail "native: the window's content is not inside KWin's frame"
[ "${bar%.*}" -gt 0 ] || fail "native: KWin's frame has no title bar above the content ($bar pixels)"
shot_is_records native
signal_and_wait TERM 5
[ "$status" -eq 0 ] || fail "native: SIGTERM ended velm with status $status"
PYTHONPATH=$lib_dir python3 - "$work/stderr-native.txt" "$(window_field native '"%d %d" % tuple(w["buffer"][2:])')" <<'PY' || fail "native: the window's protocol (above)"
import re, sys
from wayland_log import Log
log = Log(sys.argv[1])
lines = log.lines
kwin_size = tuple(int(v) for v in sys.argv[2].split())
assert len(log.windows) == 1, "velm's own Wayland window was not chosen (%d xdg surfaces)" % len(log.windows)
decorations = [l for l in lines if "get_toplevel_decoration(" in l]
modes = [l for l in lines if re.search(r"zxdg_toplevel_decoration_v1@\d+\.set_mode\(2\)", l)]
assert len(decorations) == 1 and modes, "the window did not ask KWin for server-side decorations"
subsurfaces = [l for l in lines if "get_subsurface(" in l]
assert not subsurfaces, "decorations of the window's own (libdecor): %d subsurfaces" % len(subsurfaces)
_, attached, configures = log.buffers(log.windows[0][1])
asked = [c for c in configures if c != (0, 0)]
print("configures %s, last shown %s, KWin's buffer %s" % (configures, attached[-1:], kwin_size))
assert attached, "the window showed nothing"
assert asked, "KWin gave the window no size"
assert attached[-1] == asked[-1], "the last buffer is not the size KWin configured"
assert attached[-1] == kwin_size, "KWin shows a buffer of another size"
inhibitors = [l for l in lines if "create_inhibitor(" in l]
assert not inhibitors, "a window that is not fullscreen keeps the screen on"
PY
echo "native: velm's own window, decorated by KWin ($bar pixels of title bar), keeps nothing on"

# --- Fullscreen keeps the screen on, and only then ---------------------------------
velm_env=(WAYLAND_DEBUG=client VELM_FULLSCREEN=1)
start_velm_on fullscreen
wait_trace fullscreen 20 || fail "fullscreen: no frame with the time within 20 s"
sleep 1
kwin_window fullscreen
[ "$(window_field fullscreen 'w["fullScreen"]')" = True ] || fail "fullscreen: KWin did not make the window fullscreen"
[ "$(window_field fullscreen 'w["buffer"]')" = "[0, 0, 1280, 1024]" ] ||
  fail "fullscreen: the window does not cover the output ($(window_field fullscreen 'w["buffer"]'))"
shot_is_records fullscreen
# The inhibitor: one, on the window's surface, while fullscreen.
inhibitor=$(python3 - "$work/stderr-fullscreen.txt" <<'PY'
import re, sys
lines = open(sys.argv[1]).read().splitlines()
surface = [m.group(1) for m in (re.search(r"get_xdg_surface\(new id xdg_surface@\d+, wl_surface@(\d+)\)", l) for l in lines) if m]
made = [m for m in (re.search(r"create_inhibitor\(new id zwp_idle_inhibitor_v1@(\d+), wl_surface@(\d+)\)", l) for l in lines) if m]
ok = len(surface) == 1 and len(made) == 1 and made[0].group(2) == surface[0]
print(made[0].group(1) if ok else "surfaces %s, inhibitors %s" % (surface, [m.groups() for m in made]))
sys.exit(0 if ok else 1)
PY
) || fail "fullscreen: the window does not keep the screen on: $inhibitor"
grep -q "zwp_idle_inhibitor_v1@$inhibitor\.destroy()" "$work/stderr-fullscreen.txt" &&
  fail "fullscreen: the window let the screen go while fullscreen"
# Out of fullscreen (as KWin's own shortcut takes it out), the screen may
# blank again.
kwin_script leave "
var all = workspace.clientList();
for (var i = 0; i < all.length; i++) if (all[i].pid == $velm_pid) { all[i].fullScreen = false; print('leave done'); }"
[ "$kwin_output" = done ] || fail "fullscreen: no window of velm's to take out of fullscreen"
for _ in $(seq 50); do
  grep -q "zwp_idle_inhibitor_v1@$inhibitor\.destroy()" "$work/stderr-fullscreen.txt" && break
  sleep 0.1
done
kwin_window windowed
[ "$(window_field windowed 'w["fullScreen"]')" = False ] || fail "fullscreen: KWin did not take the window out of fullscreen"
grep -q "zwp_idle_inhibitor_v1@$inhibitor\.destroy()" "$work/stderr-fullscreen.txt" ||
  fail "fullscreen: out of fullscreen, the window still keeps the screen on"
signal_and_wait TERM 5
[ "$status" -eq 0 ] || fail "fullscreen: SIGTERM ended velm with status $status"
echo "fullscreen: an idle inhibitor on the window's surface, destroyed out of fullscreen"

echo "PASS: KDE: velm's own window with KWin's title bar is velm-record's picture at 4:3, keeps the screen on fullscreen and only then, and ends on SIGTERM with status 0"
