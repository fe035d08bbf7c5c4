"""A screenshot of one window on KWin, through its screenshot service on the
session bus (org.kde.KWin.ScreenShot2's CaptureWindow): the window's own
pixels, without KWin's decorations, its shadow or the pointer, one image
pixel to a buffer pixel.

  kwin_shot.py WINDOW OUT.ppm

WINDOW is the window's internal id as KWin's scripts give it ("{uuid}").
KWin writes the image into a pipe given with the call, as raw rows of the
QImage format the reply names; this writes it as a binary PPM and prints
its size.
"""
import os
import sys

import dbus

# QImage formats KWin sends, and where red, green and blue lie in a pixel's
# four bytes: Format_RGB32 and the two ARGB32 are 0xAARRGGBB words (bytes
# B, G, R, A on a little-endian machine); the RGBA8888 ones are bytes R, G,
# B, A. An opaque window's premultiplied colours are its colours.
CHANNELS = {4: (2, 1, 0), 5: (2, 1, 0), 6: (2, 1, 0), 17: (0, 1, 2), 18: (0, 1, 2), 19: (0, 1, 2)}
if sys.byteorder == "big":
    CHANNELS.update({f: (1, 2, 3) for f in (4, 5, 6)})


def main(argv):
    window, out = argv[1], argv[2]
    service = dbus.Interface(dbus.SessionBus().get_object("org.kde.KWin", "/org/kde/KWin/ScreenShot2"),
                             "org.kde.KWin.ScreenShot2")
    options = dbus.Dictionary({"include-decoration": False, "include-shadow": False,
                               "include-cursor": False, "native-resolution": True}, signature="sv")
    read_end, write_end = os.pipe()
    try:
        reply = service.CaptureWindow(window, options, dbus.types.UnixFd(write_end))
    finally:
        os.close(write_end)  # KWin holds its own copy until it has written
    data = bytearray()
    while chunk := os.read(read_end, 1 << 20):
        data += chunk
    os.close(read_end)
    if reply.get("type", "raw") != "raw":
        sys.exit("kwin_shot: an image of type %s, not raw" % reply["type"])
    width, height, stride, image_format = (int(reply[k]) for k in ("width", "height", "stride", "format"))
    if image_format not in CHANNELS:
        sys.exit("kwin_shot: an image in QImage format %d, which this does not read" % image_format)
    if len(data) < stride * height:
        sys.exit("kwin_shot: %d bytes for a %dx%d image of stride %d" % (len(data), width, height, stride))
    r, g, b = CHANNELS[image_format]
    pixels = bytearray()
    for y in range(height):
        row = data[y * stride:y * stride + width * 4]
        line = bytearray(width * 3)
        line[0::3], line[1::3], line[2::3] = row[r::4], row[g::4], row[b::4]
        pixels += line
    with open(out, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (width, height) + bytes(pixels))
    print("%dx%d" % (width, height))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
