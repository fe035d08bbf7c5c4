"""An X client for the system tests, on libX11 through ctypes (no Xlib
bindings needed): measures how soon a window's client answers.

  x_probe.py ping WINDOW SECONDS [INTERVAL]

sends the window manager's ping (_NET_WM_PING in a WM_PROTOCOLS client
message) to WINDOW every INTERVAL seconds (default 0.02) for SECONDS, and
reads the answers, which the client sends back to the root window (SDL does
so from its event pump). Prints one line: the number of pings, the answers,
and the median and largest round trip in milliseconds. A ping not answered
within a second counts as lost.
"""
import ctypes
import ctypes.util
import select
import sys
import time

CLIENT_MESSAGE = 33
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19


class ClientMessageData(ctypes.Union):
    _fields_ = [("b", ctypes.c_char * 20), ("s", ctypes.c_short * 10), ("l", ctypes.c_long * 5)]


class ClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ClientMessageData)]


class Event(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xclient", ClientMessageEvent),
                ("pad", ctypes.c_long * 24)]


def open_x():
    x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XDefaultRootWindow.restype = ctypes.c_ulong
    x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
    x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                             ctypes.POINTER(Event)]
    x.XFlush.argtypes = [ctypes.c_void_p]
    x.XPending.argtypes = [ctypes.c_void_p]
    x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(Event)]
    x.XConnectionNumber.argtypes = [ctypes.c_void_p]
    display = x.XOpenDisplay(None)
    if not display:
        sys.exit("x_probe: cannot open the display")
    return x, display


def ping(window, seconds, interval):
    x, display = open_x()
    root = x.XDefaultRootWindow(display)
    protocols = x.XInternAtom(display, b"WM_PROTOCOLS", 0)
    net_wm_ping = x.XInternAtom(display, b"_NET_WM_PING", 0)
    x.XSelectInput(display, root, SUBSTRUCTURE_NOTIFY_MASK)
    fd = x.XConnectionNumber(display)
    sent = {}
    trips = []
    serial = 1000
    end = time.monotonic() + seconds
    next_ping = time.monotonic()
    event = Event()
    while True:
        now = time.monotonic()
        if now >= end and (not sent or now >= end + 1.0):
            break
        if now >= next_ping and now < end:
            serial += 1
            message = Event()
            message.xclient.type = CLIENT_MESSAGE
            message.xclient.window = window
            message.xclient.message_type = protocols
            message.xclient.format = 32
            message.xclient.data.l[0] = net_wm_ping
            message.xclient.data.l[1] = serial  # the "timestamp" the answer carries back
            message.xclient.data.l[2] = window
            x.XSendEvent(display, window, 0, 0, ctypes.byref(message))
            x.XFlush(display)
            sent[serial] = now
            next_ping = now + interval
        while x.XPending(display):
            x.XNextEvent(display, ctypes.byref(event))
            if (event.type == CLIENT_MESSAGE and event.xclient.message_type == protocols
                    and event.xclient.data.l[0] == net_wm_ping):
                t0 = sent.pop(event.xclient.data.l[1], None)
                if t0 is not None:
                    trips.append(time.monotonic() - t0)
        for s, t0 in list(sent.items()):
            if time.monotonic() - t0 > 1.0:
                del sent[s]
        select.select([fd], [], [], 0.002)
    count = serial - 1000
    trips.sort()
    median = trips[len(trips) // 2] * 1000 if trips else float("nan")
    worst = trips[-1] * 1000 if trips else float("nan")
    print("pings %d answered %d median_ms %.1f max_ms %.1f" % (count, len(trips), median, worst))


if __name__ == "__main__":
    if len(sys.argv) >= 4 and sys.argv[1] == "ping":
        ping(int(sys.argv[2], 0), float(sys.argv[3]), float(sys.argv[4]) if len(sys.argv) > 4 else 0.02)
    else:
        sys.exit(__doc__)
