"""A freedesktop ScreenSaver service for the system tests: owns
org.freedesktop.ScreenSaver on the session bus that DBUS_SESSION_BUS_ADDRESS
names and writes each Inhibit and UnInhibit call it gets as one JSON line
(call, application, reason, cookie; the cookies it gives are 101, 102, ...)
to OUTPUT. Touches READY once it owns the name.

  screensaver_server.py OUTPUT READY
"""
import json
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = "org.freedesktop.ScreenSaver"


class Service(dbus.service.Object):
    def __init__(self, bus, output):
        super().__init__(bus, "/org/freedesktop/ScreenSaver")
        self.output = output
        self.last_cookie = 100

    def record(self, **fields):
        with open(self.output, "a") as f:
            f.write(json.dumps(fields) + "\n")

    @dbus.service.method(NAME, in_signature="ss", out_signature="u")
    def Inhibit(self, application, reason):
        self.last_cookie += 1
        self.record(call="Inhibit", application=str(application), reason=str(reason),
                    cookie=self.last_cookie)
        return self.last_cookie

    @dbus.service.method(NAME, in_signature="u", out_signature="")
    def UnInhibit(self, cookie):
        self.record(call="UnInhibit", cookie=int(cookie))


def main():
    output, ready = sys.argv[1:3]
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    name = dbus.service.BusName(NAME, bus, do_not_queue=True)
    service = Service(bus, output)
    open(ready, "w").close()
    GLib.MainLoop().run()
    del name, service


if __name__ == "__main__":
    main()
