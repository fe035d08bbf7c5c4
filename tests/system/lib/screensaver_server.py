"""A freedesktop ScreenSaver service for the system tests: owns
org.freedesktop.ScreenSaver on the session bus that DBUS_SESSION_BUS_ADDRESS
names and writes each Inhibit and UnInhibit call it gets as one JSON line
(call, application, reason, cookie; the cookies it gives are 101, 102, ...)
to OUTPUT. Touches READY once it owns the name.

  screensaver_server.py OUTPUT READY
"""
import dbus.service

from bus_service import Recorder, serve

NAME = "org.freedesktop.ScreenSaver"


class Service(Recorder):
    def __init__(self, bus, output):
        super().__init__(bus, "/org/freedesktop/ScreenSaver", output)
        self.last_cookie = 100

    @dbus.service.method(NAME, in_signature="ss", out_signature="u")
    def Inhibit(self, application, reason):
        self.last_cookie += 1
        self.record(call="Inhibit", application=str(application), reason=str(reason),
                    cookie=self.last_cookie)
        return self.last_cookie

    @dbus.service.method(NAME, in_signature="u", out_signature="")
    def UnInhibit(self, cookie):
        self.record(call="UnInhibit", cookie=int(cookie))


if __name__ == "__main__":
    serve(NAME, Service)
