# The desktops people run, for the system tests: headless sway, mutter and
# GNOME Shell, each with its own Xwayland, run as an unprivileged user (sway
# refuses root; the others are run the same way), with velm started as that
# user too. Sourced after lib/session.sh, once session_init has run:
#
#   source "$(dirname "$0")/lib/desktops.sh"
#   desktops_init                 # the user, and the clean-up of the desktops
#   start_sway NAME [WxH]         # or start_mutter / start_gnome_shell
#   start_velm_on NAME ARG...     # velm as the desktop's user, as start_velm
#
# A desktop sets $desktop_env (what a client of it needs: XDG_RUNTIME_DIR,
# WAYLAND_DISPLAY, DISPLAY, XAUTHORITY, DBUS_SESSION_BUS_ADDRESS, and for
# sway SWAYSOCK), $desktop_dir (its runtime folder, the user's), $xdisplay
# (its Xwayland) and $xauth. Each desktop runs in a process group of its own,
# which the clean-up ends whole: the services its bus or Xwayland started go
# with it.

desktops_init() {
  desktop_groups=()
  if [ "$(id -u)" -eq 0 ]; then
    desktop_uid=65534
    desktop_gid=65534
    as_user=(setpriv --reuid="$desktop_uid" --regid="$desktop_gid" --clear-groups)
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
  for _ in $(seq 150); do
    grep -q '^DISPLAY=' "$desktop_dir/client-env.txt" 2>/dev/null && break
    sleep 0.1
  done
  grep -q '^WAYLAND_DISPLAY=' "$desktop_dir/client-env.txt" 2>/dev/null ||
    fail "sway did not start: $(tail -5 "$work/sway-$name.log")"
  local wayland sock
  wayland=$(sed -n 's/^WAYLAND_DISPLAY=//p' "$desktop_dir/client-env.txt")
  sock=$(sed -n 's/^SWAYSOCK=//p' "$desktop_dir/client-env.txt")
  xdisplay=$(sed -n 's/^DISPLAY=//p' "$desktop_dir/client-env.txt")
  xauth=
  for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X${xdisplay#:}" ] && break; sleep 0.1; done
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
