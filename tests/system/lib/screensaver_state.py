"""Prints the X server's screensaver state for $DISPLAY: "on" (the screen is
blanked), "off" or "disabled", from the MIT-SCREEN-SAVER extension
(XScreenSaverQueryInfo in libXss, through ctypes; no Xlib bindings needed).

  screensaver_state.py
"""
import ctypes
import ctypes.util
import sys

STATES = {0: "off", 1: "on", 2: "cycle", 3: "disabled"}


class Info(ctypes.Structure):
    _fields_ = [("window", ctypes.c_ulong), ("state", ctypes.c_int), ("kind", ctypes.c_int),
                ("til_or_since", ctypes.c_ulong), ("idle", ctypes.c_ulong),
                ("event_mask", ctypes.c_ulong)]


def main():
    x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    xss = ctypes.CDLL(ctypes.util.find_library("Xss") or "libXss.so.1")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XDefaultRootWindow.restype = ctypes.c_ulong
    x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    xss.XScreenSaverQueryInfo.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(Info)]
    display = x.XOpenDisplay(None)
    if not display:
        print("cannot open the display", file=sys.stderr)
        return 2
    info = Info()
    if not xss.XScreenSaverQueryInfo(display, x.XDefaultRootWindow(display), ctypes.byref(info)):
        print("the display has no MIT-SCREEN-SAVER extension", file=sys.stderr)
        return 2
    print(STATES.get(info.state, str(info.state)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
