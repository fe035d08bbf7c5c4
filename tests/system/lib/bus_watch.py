"""Names every process that connects to the session bus that
DBUS_SESSION_BUS_ADDRESS names: for each new connection it asks the bus for
the connection's process and writes one line to OUTPUT, its unique name, pid
and command line, and those of its parent and grandparent. A connection that has gone before it could be
asked is written with its name alone. Touches READY once it is listening.

  bus_watch.py OUTPUT READY
"""
import sys

import dbus
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib


def command_line(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            return f.read().replace(b"\0", b" ").decode(errors="replace").strip()
    except OSError:
        return "?"


def parent(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return int(f.read().rsplit(")", 1)[1].split()[1])
    except (OSError, ValueError, IndexError):
        return 0


def main():
    output, ready = sys.argv[1:3]
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    driver = dbus.Interface(bus.get_object("org.freedesktop.DBus", "/org/freedesktop/DBus"),
                            "org.freedesktop.DBus")
    own = bus.get_unique_name()

    def changed(name, old_owner, new_owner):
        if not name.startswith(":") or old_owner or name == own:
            return
        line = str(name)
        try:
            pid = int(driver.GetConnectionUnixProcessID(name))
            chain = []
            while pid > 1 and len(chain) < 3:
                chain.append(f"{pid} {command_line(pid)}")
                pid = parent(pid)
            line += " " + " <- ".join(chain)
        except dbus.DBusException:
            line += " (gone before it could be asked)"
        with open(output, "a") as f:
            f.write(line + "\n")

    bus.add_signal_receiver(changed, signal_name="NameOwnerChanged",
                            dbus_interface="org.freedesktop.DBus", path="/org/freedesktop/DBus")
    open(ready, "w").close()
    GLib.MainLoop().run()


if __name__ == "__main__":
    main()
