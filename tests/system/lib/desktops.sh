# The desktops people run, for the system tests: headless sway, mutter,
# GNOME Shell and KWin, each with its own Xwayland, run as an unprivileged
# user (sway refuses root; the others are run the same way), with velm
# started as that user too. Sourced after lib/session.sh, once
# session_init has run:
#
#   source "$(dirname "$0")/lib/desktops.sh"
#   desktops_init                 # the user, and the clean-up of the desktops
#   start_sway NAME [WxH]         # or start_mutter / start_gnome_shell / start_kwin
#   start_velm_on NAME ARG...     # velm as the desktop's user, as start_velm
#
# A desktop sets $desktop_env (what a client of it needs: XDG_RUNTIME_DIR,
# WAYLAND_DISPLAY, DISPLAY, XAUTHORITY, DBUS_SESSION_BUS_ADDRESS, and for
# sway SWAYSOCK), $desktop_dir (its runtime folder, the user's), $xdisplay
# (its Xwayland) and $xauth (none for KWin's, which takes any local
# client). Each desktop runs in a process group of its own, which the
# clean-up ends whole: the services its bus or Xwayland started go with it.

desktops_init() {
  desktop_groups=()
  if [ "$(id -u)" -eq 0 ]; then
    desktop_uid=65534
    desktop_gid=65534
    as_user=(setpriv --reuid="$desktop_uid" --regid="$desktop_gid" --clear-groups)
    # The folder of X sockets, as a booted system's tmpfiles makes it:
    # root's, writable by all, sticky. On a machine that has had no X
    # server yet it is missing, and the first Xwayland started by the user
    # would make it the user's, mode 1755, which mutter then refuses.
    mkdir -p /tmp/.X11-unix
    chown root:root /tmp/.X11-unix
    chmod 1777 /tmp/.X11-unix
  else
    desktop_uid=$(id -u)
    desktop_gid=$(id -g)
    as_user=()
  fi
  # The user reaches its own folders below the test's.
  chmod o+x "$work"
  trap 'desktops_cleanup; session_cleanup' EXIT
}

desktops_cleanup() {
  local g
  for g in "${desktop_groups[@]}"; do kill -TERM -- "-$g" 2>/dev/null || true; done
  for _ in $(seq 20); do
    local alive=0
    for g in "${desktop_groups[@]}"; do kill -0 -- "-$g" 2>/dev/null && alive=1; done
    [ "$alive" -eq 0 ] && break
    sleep 0.1
  done
  for g in "${desktop_groups[@]}"; do kill -KILL -- "-$g" 2>/dev/null || true; done
  desktop_groups=()
  return 0  # a group already gone is no failure (the benchmark runs under set -e)
}

# wait_client_env DESKTOP LOG: waits up to 15 s for the environment that
# DESKTOP's start-up command writes for its clients to
# $desktop_dir/client-env.txt, with its Xwayland's DISPLAY; fails with the
# end of its LOG when there is none. Sets $xdisplay, that DISPLAY, and waits
# up to 10 s more for its socket.
wait_client_env() {
  for _ in $(seq 150); do
    grep -q '^DISPLAY=' "$desktop_dir/client-env.txt" 2>/dev/null && break
    sleep 0.1
  done
  grep -q '^WAYLAND_DISPLAY=' "$desktop_dir/client-env.txt" 2>/dev/null ||
    fail "$1 did not start: $(tail -5 "$2")"
  xdisplay=$(sed -n 's/^DISPLAY=//p' "$desktop_dir/client-env.txt")
  for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X${xdisplay#:}" ] && break; sleep 0.1; done
}

# A folder of the user's, mode 700: a desktop's runtime folder and home.
user_dir() {
  mkdir -p "$1"
  chown "$desktop_uid:$desktop_gid" "$1"
  chmod 700 "$1"
}

# A private bus of the user's at $1/NAME.socket, of the given type
# (session or system), which activates nothing: a desktop's services that
# it would start are not there. Sets $user_bus, its address.
start_user_bus() {
  local dir=$1 name=$2 type=$3
  bus_config "$type" "$dir/$name.socket" >"$dir/$name.conf"
  chown "$desktop_uid:$desktop_gid" "$dir/$name.conf"
  setsid "${as_user[@]}" dbus-daemon --config-file="$dir/$name.conf" --nofork --nopidfile \
    >"$dir/$name.log" 2>&1 &
  desktop_groups+=($!)
  for _ in $(seq 50); do
    [ -S "$dir/$name.socket" ] && { user_bus=unix:path=$dir/$name.socket; return 0; }
    sleep 0.1
  done
  fail "the private $type bus did not start: $(tail -3 "$dir/$name.log")"
}

# Runs "$@" as the desktop's user with its environment (desktop_env).
as_desktop_user() {
  "${as_user[@]}" env "${desktop_env[@]}" "HOME=$desktop_dir" PATH=/usr/bin:/bin "$@"
}

# Waits until the compositor's log ($1) names the Xwayland display it
# serves (pattern $2, the number in its first group) and its socket is
# there; sets $xdisplay.
wait_xwayland() {
  local log=$1 pattern=$2
  xdisplay=
  for _ in $(seq 150); do
    xdisplay=$(sed -n "s/$pattern/:\\1/p" "$log" | head -1)
    [ -n "$xdisplay" ] && [ -e "/tmp/.X11-unix/X${xdisplay#:}" ] && return 0
    sleep 0.1
  done
  fail "no Xwayland came up: $(tail -5 "$log")"
}

# start_sway NAME [WxH]: headless sway with one output of WxH (default
# 1280x1024) and its Xwayland. Its windows tile; the focused one is the
# newest.
start_sway() {
  local name=$1 size=${2:-1280x1024}
  desktop_dir=$work/sway-$name
  user_dir "$desktop_dir"
  cat >"$desktop_dir/config" <<CONF
output HEADLESS-1 resolution $size
xwayland enable
exec env >$desktop_dir/client-env.txt
CONF
  start_user_bus "$desktop_dir" session-bus session
  setsid "${as_user[@]}" env -i "HOME=$desktop_dir" "XDG_RUNTIME_DIR=$desktop_dir" PATH=/usr/bin:/bin \
    "DBUS_SESSION_BUS_ADDRESS=$user_bus" WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    sway --config "$desktop_dir/config" >"$work/sway-$name.log" 2>&1 &
  desktop_groups+=($!)
  wait_client_env sway "$work/sway-$name.log"
  local wayland sock
  wayland=$(sed -n 's/^WAYLAND_DISPLAY=//p' "$desktop_dir/client-env.txt")
  sock=$(sed -n 's/^SWAYSOCK=//p' "$desktop_dir/client-env.txt")
  xauth=
  desktop_env=("XDG_RUNTIME_DIR=$desktop_dir" "WAYLAND_DISPLAY=$wayland" "DISPLAY=$xdisplay"
               "SWAYSOCK=$sock" "DBUS_SESSION_BUS_ADDRESS=$user_bus")
}

# swaymsg as the desktop's user.
sway_msg() { as_desktop_user swaymsg "$@"; }

# start_mutter NAME [WxH]: headless mutter on a private session bus, with
# one virtual monitor and its Xwayland.
start_mutter() { start_gnome_compositor mutter "$@"; }

# start_gnome_shell NAME [WxH]: GNOME Shell the same way, with a private
# system bus beside its session bus (it asks the system bus for logind).
start_gnome_shell() { start_gnome_compositor gnome-shell "$@"; }

start_gnome_compositor() {
  local program=$1 name=$2 size=${3:-1280x1024} session system
  desktop_dir=$work/$program-$name
  user_dir "$desktop_dir"
  start_user_bus "$desktop_dir" session-bus session
  session=$user_bus
  start_user_bus "$desktop_dir" system-bus system
  system=$user_bus
  # The settings are GLib's key file in the desktop's home (there is no
  # dconf service on the private bus), with a key binding GNOME leaves unset
  # by default: Super+F11 takes the focused window in and out of fullscreen.
  mkdir -p "$desktop_dir/.config/glib-2.0/settings"
  printf '[org/gnome/desktop/wm/keybindings]\ntoggle-fullscreen=[%s]\n' "'<Super>F11'" \
    >"$desktop_dir/.config/glib-2.0/settings/keyfile"
  chown -R "$desktop_uid:$desktop_gid" "$desktop_dir/.config"
  setsid "${as_user[@]}" env -i "HOME=$desktop_dir" "XDG_RUNTIME_DIR=$desktop_dir" PATH=/usr/bin:/bin \
    "DBUS_SESSION_BUS_ADDRESS=$session" "DBUS_SYSTEM_BUS_ADDRESS=$system" GSETTINGS_BACKEND=keyfile \
    "$program" --headless --wayland --virtual-monitor "$size" --wayland-display="wayland-$name" \
    >"$work/$program-$name.log" 2>&1 &
  desktop_groups+=($!)
  wait_xwayland "$work/$program-$name.log" '.*Using public X11 display :\([0-9]*\).*'
  for _ in $(seq 50); do [ -S "$desktop_dir/wayland-$name" ] && break; sleep 0.1; done
  [ -S "$desktop_dir/wayland-$name" ] || fail "$program did not start: $(tail -5 "$work/$program-$name.log")"
  xauth=$(ls "$desktop_dir"/.mutter-Xwaylandauth.* 2>/dev/null | head -1)
  desktop_env=("XDG_RUNTIME_DIR=$desktop_dir" "WAYLAND_DISPLAY=wayland-$name" "DISPLAY=$xdisplay"
               "XAUTHORITY=$xauth" "DBUS_SESSION_BUS_ADDRESS=$session")
}

# start_kwin NAME [WxH]: headless KWin (kwin_wayland --virtual) on a
# private session bus, with one virtual output of WxH and its Xwayland, as
# a KDE session runs it with Breeze drawing its title bars. It composites
# with OpenGL (Mesa's llvmpipe), which its screenshot service
# (org.kde.KWin.ScreenShot2, kwin_shot.py) needs: KWin's QPainter
# compositor (KWIN_COMPOSE=Q) offers none. Sets $kwin_log, KWin's log,
# where the scripts kwin_script runs print.
start_kwin() {
  local name=$1 size=${2:-1280x1024}
  desktop_dir=$work/kwin-$name
  user_dir "$desktop_dir"
  # Debian's kwin_wayland carries a file capability (to raise its limits),
  # and exec refuses a binary whose capability lies outside the bounding
  # set, as in a container; a copy has none, and KWin runs without it.
  cp "$(command -v kwin_wayland)" "$work/kwin_wayland"
  start_user_bus "$desktop_dir" session-bus session
  kwin_log=$work/kwin-$name.log
  # The virtual backend needs no seat, logind or GPU. KWin starts the
  # command given after its options once its Wayland socket and Xwayland
  # are up, with what its clients get in the environment (as sway's exec).
  # KWIN_SCREENSHOT_NO_PERMISSION_CHECKS lets the test's screenshot tool
  # call the screenshot service, which otherwise serves only the programs
  # whose desktop files list it.
  setsid "${as_user[@]}" env -i "HOME=$desktop_dir" "XDG_RUNTIME_DIR=$desktop_dir" PATH=/usr/bin:/bin \
    "DBUS_SESSION_BUS_ADDRESS=$user_bus" KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 \
    "$work/kwin_wayland" --virtual --width "${size%x*}" --height "${size#*x}" --socket "wayland-$name" \
    --xwayland "sh -c \"env >$desktop_dir/client-env.txt\"" >"$kwin_log" 2>&1 &
  desktop_groups+=($!)
  wait_client_env KWin "$kwin_log"
  xauth=
  [ -e "/tmp/.X11-unix/X${xdisplay#:}" ] || fail "KWin's Xwayland did not come up: $(tail -5 "$kwin_log")"
  desktop_env=("XDG_RUNTIME_DIR=$desktop_dir" "WAYLAND_DISPLAY=wayland-$name" "DISPLAY=$xdisplay"
               "DBUS_SESSION_BUS_ADDRESS=$user_bus")
  kwin_scripts=0
}

# kwin_script TAG JAVASCRIPT: runs a KWin script once, through KWin's
# Scripting service, and sets $kwin_output to what it printed: the lines
# that begin with TAG, TAG taken off. KWin writes a script's print() to its
# log as "js: ..."; the script's end is known by a last line of TAG's own.
kwin_script() {
  local tag=$1 file id before
  kwin_scripts=$((kwin_scripts + 1))
  file=$desktop_dir/script-$kwin_scripts.js
  printf '%s\nprint("%s end");\n' "$2" "$tag" >"$file"
  chown "$desktop_uid:$desktop_gid" "$file"
  before=$(wc -l <"$kwin_log")
  id=$(as_desktop_user dbus-send --session --print-reply=literal --dest=org.kde.KWin /Scripting \
    org.kde.kwin.Scripting.loadScript "string:$file" "string:velm-test-$kwin_scripts" | awk '{ print $2 }')
  [ -n "$id" ] && [ "$id" -ge 0 ] || fail "KWin did not load a script ($id): $(tail -3 "$kwin_log")"
  as_desktop_user dbus-send --session --print-reply --dest=org.kde.KWin /Scripting org.kde.kwin.Scripting.start >/dev/null
  for _ in $(seq 50); do
    tail -n +$((before + 1)) "$kwin_log" | grep -q "^js: $tag end\$" && break
    sleep 0.1
  done
  as_desktop_user dbus-send --session --print-reply --dest=org.kde.KWin /Scripting \
    org.kde.kwin.Scripting.unloadScript "string:velm-test-$kwin_scripts" >/dev/null
  tail -n +$((before + 1)) "$kwin_log" | grep -q "^js: $tag end\$" ||
    fail "a KWin script did not run to its end: $(tail -n +$((before + 1)) "$kwin_log" | tail -3)"
  kwin_output=$(tail -n +$((before + 1)) "$kwin_log" | sed -n "s/^js: $tag //p" | grep -vx end)
}

# An X tool ($@) run by the test on the desktop's Xwayland.
on_xwayland() { DISPLAY=$xdisplay XAUTHORITY=$xauth "$@"; }

# start_velm_on NAME ARG...: as start_velm, with the desktop's environment
# and as its user (velm_env is added after the desktop's, so a test may
# take a display away with DISPLAY= or WAYLAND_DISPLAY=).
start_velm_on() {
  local name=$1 f
  shift
  current_run=$name
  for f in "$work/trace-$name.txt" "$work/audio-$name.raw"; do
    : >"$f"
    chown "$desktop_uid:$desktop_gid" "$f"
  done
  "${as_user[@]}" env -i --default-signal=INT,TERM,HUP "HOME=$desktop_dir" PATH=/usr/bin:/bin \
    "${desktop_env[@]}" SDL_AUDIODRIVER=disk "SDL_DISKAUDIOFILE=$work/audio-$name.raw" \
    VELM_TRACE="$work/trace-$name.txt" ${TZ:+TZ=$TZ} \
    "${velm_env[@]}" "$velm" "$@" >"$work/stdout-$name.txt" 2>"$work/stderr-$name.txt" &
  velm_pid=$!
  echo "$velm_pid" >"$work/$name.pid"
}

# Sets $window to velm's window on the desktop's Xwayland once it is there
# (up to 15 s).
find_xwayland_window() {
  window=
  for _ in $(seq 150); do
    window=$(on_xwayland xdotool search --all --pid "$velm_pid" --name '^VELM Clock & Alarm$' 2>/dev/null | head -1)
    [ -n "$window" ] && return 0
    kill -0 "$velm_pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
