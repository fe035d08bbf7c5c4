#!/usr/bin/env bash
# The clock on GNOME: one headless GNOME Shell (lib/desktops.sh) on a
# 1280 x 1024 monitor, its Xwayland, and velm run as the desktop's user.
#   - Through Xwayland, GNOME maximises a window of nearly the monitor's
#     size: velm's window is maximised, and its picture fills it at 4:3,
#     crisp and in place (lib/picture.py), in each of two starts.
#   - With both displays there and not fullscreen, velm's own Wayland window
#     is chosen, and as mutter draws no decorations, libdecor draws them: a
#     title bar in a subsurface above the window's content, the window's
#     geometry the bar and the content, and velm's buffers the content's
#     size as GNOME configures it (read from velm's WAYLAND_DEBUG lines).
#   - GNOME has no idle-inhibit protocol: velm's own window, fullscreen,
#     keeps the screen on through the session bus (the ScreenSaver service's
#     Inhibit, let go with UnInhibit as velm ends, or when GNOME's key
#     binding takes the window out of fullscreen, keys pressed through
#     mutter's RemoteDesktop: lib/gnome_keys.py); not fullscreen, it asks
#     nothing.
#   - On mutter alone, which configures the maximised window twice at one
#     size, the second configure gets no new picture, and no buffer is made
#     while one of its size is free.
# Usage: tests/system/gnome_test.sh BUILD_DIR
set -uo pipefail
# shellcheck source=lib/session.sh
source "$(dirname "$0")/lib/session.sh"
command -v gnome-shell >/dev/null ||
  skip "gnome-shell is not installed (scripts/install-deps.sh --test), so GNOME is not tested"
session_init "${1:-}" xdotool xprop xwininfo import setpriv dbus-daemon python3
# shellcheck source=lib/desktops.sh
source "$lib_dir/desktops.sh"
desktops_init
start_gnome_shell velm

# xwayland_shot NAME: velm's X window ($window) as $work/NAME.ppm; sets
# $shot_size (WxH).
xwayland_shot() {
  on_xwayland import -window "$window" -depth 8 "ppm:$work/$1.ppm" 2>/dev/null ||
    fail "$1: import could not take the window's picture"
  shot_size=$(on_xwayland xwininfo -id "$window" |
    awk '/Width:/ { w = $NF } /Height:/ { h = $NF } END { print w "x" h }')
}

# Through Xwayland (no Wayland display given), twice: the window GNOME
# maximises is filled.
for run in 1 2; do
  velm_env=(WAYLAND_DISPLAY=)
  start_velm_on "xwayland-$run"
  find_xwayland_window || fail "xwayland $run: no window on GNOME's Xwayland"
  wait_trace "xwayland-$run" 20 || fail "xwayland $run: no frame with the time within 20 s"
  state=
  for _ in $(seq 50); do
    state=$(on_xwayland xprop -id "$window" _NET_WM_STATE 2>/dev/null)
    [[ $state == *_NET_WM_STATE_MAXIMIZED_VERT* ]] && break
    sleep 0.1
  done
  [[ $state == *_NET_WM_STATE_MAXIMIZED_VERT* ]] ||
    fail "xwayland $run: GNOME did not maximise the window ($state), so the fill is not tested"
  sleep 1.5  # whatever the window manager does after it, velm has drawn
  xwayland_shot "xwayland-$run"
  echo "xwayland $run: maximised to $shot_size"
  python3 "$lib_dir/picture.py" "$work/xwayland-$run.ppm" ||
    fail "xwayland $run: the picture in the maximised $shot_size window (above)"
  signal_and_wait TERM 5
  [ "$status" -eq 0 ] || fail "xwayland $run: SIGTERM ended velm with status $status"
done

# --- The native window, decorated by libdecor ---------------------------------
velm_env=(WAYLAND_DEBUG=1)
start_velm_on native
wait_trace native 20 || fail "native: no frame with the time within 20 s"
sleep 1.5  # GNOME's maximising configure is answered
signal_and_wait TERM 5
[ "$status" -eq 0 ] || fail "native: SIGTERM ended velm with status $status"
PYTHONPATH=$lib_dir python3 - "$work/stderr-native.txt" <<'PY' || fail "native: the window and its decorations (above)"
import re, sys
from wayland_log import Log
log = Log(sys.argv[1])
assert len(log.windows) == 1, "velm's own Wayland window was not chosen (%d xdg surfaces)" % len(log.windows)
xdg_surface, surface = log.windows[0]
made, attached, configures = log.buffers(surface)
# libdecor's subsurfaces of the window's surface, and where they sit.
children = set()
bar = None
geometry = None
for l in log.lines:
    if m := re.search(r"get_subsurface\(new id wl_subsurface@(\d+), wl_surface@\d+, wl_surface@(\d+)\)", l):
        if m.group(2) == surface: children.add(m.group(1))
    elif m := re.search(r"wl_subsurface@(\d+)\.set_position\(0, (-?\d+)\)", l):
        if m.group(1) in children and int(m.group(2)) < 0: bar = -int(m.group(2))
    elif m := re.search(r"xdg_surface@%s\.set_window_geometry\((-?\d+), (-?\d+), (\d+), (\d+)\)" % xdg_surface, l):
        geometry = tuple(int(g) for g in m.groups())
print("subsurfaces %s, title bar %s high, configures %s, geometry %s, shown %s"
      % (sorted(children), bar, configures, geometry, attached[-1:] ))
# The window's buffers of a size it showed before GNOME's maximised one:
# one each, for the first present after the configure and the presents
# that come straight after it, which wait for the compositor to show it.
early = [b["size"] for b in made if b["window"] and b["size"] != attached[-1]]
print("the window's buffers before its last size: %s" % early)
assert all(early.count(size) == 1 for size in early), \
    "more than one buffer of a size shown only before GNOME's configure: %s" % early
assert children, "no decorations: the window's surface has no subsurfaces"
assert bar, "no title bar: no subsurface sits above the window's content"
assert attached, "the window showed nothing"
w, h = attached[-1]
assert geometry == (0, -bar, w, h + bar), "the window's geometry is not its title bar and content"
asked = [c for c in configures if c != (0, 0)]
assert asked, "GNOME gave the window no size (it maximises one of this size)"
assert (w, h + bar) == asked[-1], "the content is not the size GNOME gave the window, less the title bar"
PY
echo "native: velm's own window, with libdecor's title bar"

# --- Fullscreen keeps the screen on through the session bus ------------------
# GNOME has no idle-inhibit: velm's own window, fullscreen, asks the
# ScreenSaver service on the session bus (lib/screensaver_server.py, on
# GNOME's private bus) to keep the screen on and lets go as it ends or as
# it leaves fullscreen; a window that is not fullscreen asks nothing.
saver_log=$desktop_dir/screensaver.txt
as_desktop_user /usr/bin/python3 "$lib_dir/screensaver_server.py" "$saver_log" "$desktop_dir/saver-ready" \
  >"$work/screensaver-server.log" 2>&1 &
remember $!
for _ in $(seq 150); do [ -e "$desktop_dir/saver-ready" ] && break; sleep 0.1; done
[ -e "$desktop_dir/saver-ready" ] || fail "the ScreenSaver service did not start: $(cat "$work/screensaver-server.log")"
for mode in windowed fullscreen fullscreen-left; do
  velm_env=(DISPLAY=)
  [ "$mode" != windowed ] && velm_env+=(VELM_FULLSCREEN=1)
  [ "$mode" = fullscreen-left ] && velm_env+=(WAYLAND_DEBUG=1)  # when it has the keyboard
  before=$(cat "$saver_log" 2>/dev/null | wc -l)
  start_velm_on "saver-$mode"
  wait_trace "saver-$mode" 20 || fail "saver, $mode: no frame with the time within 20 s"
  sleep 1
  tail -n +$((before + 1)) "$saver_log" 2>/dev/null >"$work/saver-$mode-running.txt"
  if [ "$mode" = fullscreen-left ]; then
    # Out of fullscreen by GNOME's key binding, as a person would take it,
    # once the window has the keyboard. A busy GNOME has been seen to let
    # the keys go by: when no configure reaches the window within 3 s of
    # them, they are pressed again (up to three times in all); once one
    # has, the screen must be let go within 10 s.
    log=$work/stderr-saver-$mode.txt
    for _ in 1 2 3; do
      configured=$(grep -c 'xdg_toplevel@[0-9]*\.configure(' "$log")
      as_desktop_user /usr/bin/python3 "$lib_dir/gnome_keys.py" --after-enter "$log" super+f11 ||
        fail "saver, $mode: the keys could not be pressed on GNOME"
      for _ in $(seq 30); do
        [ "$(grep -c 'xdg_toplevel@[0-9]*\.configure(' "$log")" -gt "$configured" ] && break 2
        sleep 0.1
      done
    done
    for _ in $(seq 100); do
      tail -n +$((before + 1)) "$saver_log" 2>/dev/null | grep -q '"UnInhibit"' && break
      sleep 0.1
    done
    grep -E 'wl_keyboard@[0-9]+\.(enter|leave)|xdg_toplevel@[0-9]+\.configure\(' "$log" >"$work/saver-$mode-focus.txt"
    kill -0 "$velm_pid" 2>/dev/null || fail "saver, $mode: velm ended at GNOME's key binding"
  fi
  tail -n +$((before + 1)) "$saver_log" 2>/dev/null >"$work/saver-$mode-before-end.txt"
  signal_and_wait TERM 5
  [ "$status" -eq 0 ] || fail "saver, $mode: SIGTERM ended velm with status $status"
  sleep 0.5
  tail -n +$((before + 1)) "$saver_log" 2>/dev/null >"$work/saver-$mode-ended.txt"
  python3 - "$mode" "$work/saver-$mode-running.txt" "$work/saver-$mode-before-end.txt" "$work/saver-$mode-ended.txt" \
    "$work/saver-$mode-focus.txt" <<'PY' || fail "saver, $mode: the ScreenSaver calls (above)"
import json, sys
mode, running, before_end, ended = sys.argv[1], *[[json.loads(l) for l in open(p)] for p in sys.argv[2:5]]
print("%s: while running %s; then %s; at the end %s"
      % (mode, running, before_end[len(running):], ended[len(before_end):]))
if mode == "windowed":
    assert ended == [], "a window that is not fullscreen kept the screen on"
else:
    assert [c["call"] for c in running] == ["Inhibit"], "no one Inhibit while fullscreen"
    assert running[0]["application"] == "velm", running[0]
    let_go = [{"call": "UnInhibit", "cookie": running[0]["cookie"]}]
    if mode == "fullscreen":
        assert ended[1:] == let_go, "the screen was not let go at the end"
    else:
        assert before_end[1:] == let_go, "the screen was not let go when the window left fullscreen " \
            "(the window's keyboard focus and configures: %s)" % open(sys.argv[5]).read().split("\n")[-8:]
        assert ended == before_end, "the end asked more of the ScreenSaver service"
PY
done

# --- mutter alone: a configure of the same size asks for no new picture -----
# mutter sends the maximised window two configures of one size in a row
# (the second adds a state). Each is answered by a commit; the one that
# answers a configure of the size the window already has attaches no
# picture. mutter lets go of each buffer soon after it has copied it, and
# a buffer is made only when every other one of its size is still held:
# the window, once at its size, needs one buffer of it, and a second only
# where mutter was slow to let go of the first (a busy machine).
start_mutter plain
velm_env=(WAYLAND_DEBUG=1)
start_velm_on mutter
wait_trace mutter 20 || fail "mutter: no frame with the time within 20 s"
sleep 1.5
signal_and_wait TERM 5
[ "$status" -eq 0 ] || fail "mutter: SIGTERM ended velm with status $status"
PYTHONPATH=$lib_dir python3 - "$work/stderr-mutter.txt" <<'PY' || fail "mutter: the window's buffers (above)"
import sys
from wayland_log import Log
log = Log(sys.argv[1])
surface = log.windows[0][1]
made = []  # each buffer made, with its size and whether the window's surface showed it
live = {}  # the buffers not destroyed, by id
configures = []
same_size = False  # the configure acknowledged last leaves the size as it was
attached = False  # since the window's last commit
pictures_for_same_size = 0
made_while_one_was_free = []
for event in log.events(surface):
    kind = event[0]
    if kind == "made":
        size = event[2]
        free = [i for i, b in live.items() if b["window"] and b["size"] == size and not b["held"]]
        if free:
            made_while_one_was_free.append((size, free))
        made.append({"size": size, "window": False, "held": False})
        live[event[1]] = made[-1]
    elif kind == "attach":
        live[event[1]].update(window=True, held=True)
        last = live[event[1]]["size"]
        attached = True
    elif kind == "release":
        if event[1] in live:
            live[event[1]]["held"] = False
    elif kind == "destroy":
        live.pop(event[1], None)
    elif kind == "configure":
        same_size = bool(configures) and configures[-1] == event[1]
        configures.append(event[1])
    elif kind == "commit":
        if same_size and attached:
            pictures_for_same_size += 1
        same_size = attached = False
at_last = [b for b in made if b["window"] and b["size"] == last]
print("configures %s; %d buffers of the window's last size %s" % (configures, len(at_last), last))
assert pictures_for_same_size == 0, \
    "%d configures of an unchanged size answered by a new picture" % pictures_for_same_size
assert not made_while_one_was_free, \
    "buffers made while one of their size was free: %s" % made_while_one_was_free
assert 1 <= len(at_last) <= 2, "%d buffers of the window's last size" % len(at_last)
PY

echo "PASS: GNOME: through Xwayland the maximised window is filled at 4:3; velm's own window is chosen and decorated by libdecor; fullscreen keeps the screen on through the session bus, and only while fullscreen; on mutter no new picture for a configure of the same size, and no buffer made while one was free"
