"""Presses keys on a headless GNOME Shell as a keyboard would, through
mutter's RemoteDesktop service on the session bus that
DBUS_SESSION_BUS_ADDRESS names. The overview that GNOME shows as it starts
is closed first (it would take the keys). The seat has a keyboard only
once the service has made its virtual one, at the first key it is given,
so a window is given the keyboard only then: with --after-enter LOG, a
Shift is pressed and let go first (a modifier alone, which gives a program
no key), and the keys wait (up to 15 s) until LOG, the WAYLAND_DEBUG lines
of the window's program, says that its last keyboard focus event is
wl_keyboard.enter. Each KEYS is a chord of keysyms
joined by "+", in hex or by name among those below, pressed in order and
let go in reverse:

  gnome_keys.py [--after-enter LOG] KEYS...   e.g. super+f11
"""
import re
import sys
import time

import dbus

KEYSYMS = {"shift": 0xFFE1, "super": 0xFFEB, "f11": 0xFFC8, "escape": 0xFF1B, "space": 0x20}
SERVICE = "org.gnome.Mutter.RemoteDesktop"
FOCUS = re.compile(r"wl_keyboard[@#]\d+\.(enter|leave)\(")


def keysym(name):
    return KEYSYMS[name] if name in KEYSYMS else int(name, 16)


def press(session, chord):
    keys = [keysym(k) for k in chord.lower().split("+")]
    for k in keys:
        session.NotifyKeyboardKeysym(dbus.UInt32(k), True)
        time.sleep(0.05)
    for k in reversed(keys):
        session.NotifyKeyboardKeysym(dbus.UInt32(k), False)
        time.sleep(0.05)


def has_keyboard(log):
    try:
        with open(log, errors="replace") as f:
            events = FOCUS.findall(f.read())
    except OSError:
        return False
    return bool(events) and events[-1] == "enter"


def main():
    args = sys.argv[1:]
    log = None
    if args[:1] == ["--after-enter"]:
        log, args = args[1], args[2:]
    bus = dbus.SessionBus()
    shell = bus.get_object("org.gnome.Shell", "/org/gnome/Shell")
    shell.Set("org.gnome.Shell", "OverviewActive", False, dbus_interface=dbus.PROPERTIES_IFACE)
    for _ in range(50):
        if not shell.Get("org.gnome.Shell", "OverviewActive", dbus_interface=dbus.PROPERTIES_IFACE):
            break
        time.sleep(0.1)
    else:
        sys.exit("the overview did not close")
    remote = bus.get_object(SERVICE, "/org/gnome/Mutter/RemoteDesktop")
    path = remote.CreateSession(dbus_interface=SERVICE)
    session = dbus.Interface(bus.get_object(SERVICE, path), SERVICE + ".Session")
    session.Start()
    try:
        if log is not None:
            press(session, "shift")
            for _ in range(150):
                if has_keyboard(log):
                    break
                time.sleep(0.1)
            else:
                sys.exit("the window was not given the keyboard")
        for chord in args:
            press(session, chord)
        time.sleep(0.5)  # the keys are handled before the device goes
    finally:
        session.Stop()


if __name__ == "__main__":
    main()
