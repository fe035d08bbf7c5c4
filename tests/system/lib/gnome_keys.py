"""Presses keys on a headless GNOME Shell as a keyboard would, through
mutter's RemoteDesktop service on the session bus that
DBUS_SESSION_BUS_ADDRESS names. The overview that GNOME shows as it starts
is closed first (it would take the keys), so the keys go to the focused
window or to GNOME's own key bindings. Each argument is a chord of keysyms
joined by "+", in hex or by name among those below, pressed in order and
let go in reverse:

  gnome_keys.py super+f11
"""
import sys
import time

import dbus

KEYSYMS = {"super": 0xFFEB, "f11": 0xFFC8, "escape": 0xFF1B, "space": 0x20}
SERVICE = "org.gnome.Mutter.RemoteDesktop"


def keysym(name):
    return KEYSYMS[name] if name in KEYSYMS else int(name, 16)


def main():
    bus = dbus.SessionBus()
    shell = bus.get_object("org.gnome.Shell", "/org/gnome/Shell")
    shell.Set("org.gnome.Shell", "OverviewActive", False, dbus_interface=dbus.PROPERTIES_IFACE)
    for _ in range(50):
        if not shell.Get("org.gnome.Shell", "OverviewActive", dbus_interface=dbus.PROPERTIES_IFACE):
            break
        time.sleep(0.1)
    else:
        sys.exit("the overview did not close")
    time.sleep(0.5)  # the focus goes back to the window
    remote = bus.get_object(SERVICE, "/org/gnome/Mutter/RemoteDesktop")
    path = remote.CreateSession(dbus_interface=SERVICE)
    session = dbus.Interface(bus.get_object(SERVICE, path), SERVICE + ".Session")
    session.Start()
    try:
        for chord in sys.argv[1:]:
            keys = [keysym(k) for k in chord.lower().split("+")]
            for k in keys:
                session.NotifyKeyboardKeysym(dbus.UInt32(k), True)
                time.sleep(0.05)
            for k in reversed(keys):
                session.NotifyKeyboardKeysym(dbus.UInt32(k), False)
                time.sleep(0.05)
        time.sleep(0.5)  # the keys are handled before the device goes
    finally:
        session.Stop()


if __name__ == "__main__":
    main()
