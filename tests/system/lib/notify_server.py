"""A desktop notification server for the system tests: owns
org.freedesktop.Notifications on the session bus that
DBUS_SESSION_BUS_ADDRESS names and writes each Notify call it gets as one
JSON line (app_name, summary, body, urgency, expire_timeout, replaces_id,
and the id it answers with: 1, 2, ... in turn) to OUTPUT.
Touches READY once it owns the name.

  notify_server.py OUTPUT READY
"""
import dbus.service

from bus_service import Recorder, serve

NAME = "org.freedesktop.Notifications"


class Server(Recorder):
    def __init__(self, bus, output):
        super().__init__(bus, "/org/freedesktop/Notifications", output)
        self.last_id = 0

    @dbus.service.method(NAME, in_signature="susssasa{sv}i", out_signature="u")
    def Notify(self, app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout):
        self.last_id += 1
        urgency = hints.get("urgency")
        self.record(app_name=str(app_name), app_icon=str(app_icon), summary=str(summary),
                    body=str(body), urgency=None if urgency is None else int(urgency),
                    urgency_type=type(urgency).__name__, expire_timeout=int(expire_timeout),
                    replaces_id=int(replaces_id), id=self.last_id)
        return self.last_id

    @dbus.service.method(NAME, in_signature="", out_signature="as")
    def GetCapabilities(self):
        return ["body"]

    @dbus.service.method(NAME, in_signature="", out_signature="ssss")
    def GetServerInformation(self):
        return ["test", "velm tests", "1", "1.2"]


if __name__ == "__main__":
    serve(NAME, Server)
