"""What the tests' stand-ins for desktop services share: an object that
writes each call it gets as one JSON line to a file, and a main that owns
the service's name on the session bus that DBUS_SESSION_BUS_ADDRESS names,
touches a file once it does and serves until it is ended.
"""
import json
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib


class Recorder(dbus.service.Object):
    def __init__(self, bus, path, output):
        super().__init__(bus, path)
        self.output = output

    def record(self, **fields):
        with open(self.output, "a") as f:
            f.write(json.dumps(fields) + "\n")


def serve(name, make):
    """Owns NAME with the object make(bus, OUTPUT); the command line is
    OUTPUT READY."""
    output, ready = sys.argv[1:3]
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    owned = dbus.service.BusName(name, bus, do_not_queue=True)
    service = make(bus, output)
    open(ready, "w").close()
    GLib.MainLoop().run()
    del owned, service
