"""Checks a screenshot of velm's window (a binary PPM of exactly the window's
pixels) against how the window must show the 640 x 350 screen:

  - at 4:3, the largest such rectangle that fits, centred (halves to even),
    and black everywhere outside it (the letterbox bars);
  - crisply, when enlarged: every window pixel that lies wholly inside one
    screen pixel has that screen pixel's colour, one of the 16 palette
    colours, so each screen pixel is a uniform block and only the one row or
    column of window pixels that straddles a boundary between two screen
    pixels may be a blend;
  - in its place: the bounding box of everything lit in the window is where
    the lit screen pixels land (within a pixel), so the picture's size and
    aspect are right;
  - the same picture: the screen read back from the blocks matches, in the
    rows given (those that do not change as the clock runs), the screen read
    back from another screenshot.
A shrunk picture (smaller than 640 x 350 along an axis) is checked for its
bars only.

  picture.py SHOT.ppm [--save SCREEN] [--compare SCREEN --rows FIRST-LAST]

prints what it found and exits 1 when a check fails.
"""
import sys

PALETTE = [0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
           0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF]
PALETTE_BYTES = {bytes(((c >> 16) & 255, (c >> 8) & 255, c & 255)) for c in PALETTE}
SCREEN_W, SCREEN_H = 640, 350
SHOWN_W, SHOWN_H = 640, 480


def round_half_even(x):
    return int(round(x))  # Python's round() goes to the even neighbour


def letterbox(width, height):
    w, h = width, height
    if width * SHOWN_H <= height * SHOWN_W:
        h = round_half_even(width * SHOWN_H / SHOWN_W)
    else:
        w = round_half_even(height * SHOWN_W / SHOWN_H)
    w = min(max(w, 1), width)
    h = min(max(h, 1), height)
    return round_half_even((width - w) / 2), round_half_even((height - h) / 2), w, h


def read_ppm(path):
    data = open(path, "rb").read()
    fields = []
    pos = 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    assert fields[0] == b"P6" and fields[3] == b"255", "not an 8-bit binary PPM"
    width, height = int(fields[1]), int(fields[2])
    pixels = data[pos + 1:pos + 1 + width * height * 3]
    return width, height, pixels


def pure_spans(origin, size, screen):
    """For each screen pixel along an axis, the window pixels (first, last)
    that lie wholly inside it (None where there is none), or None when the
    axis is shrunk."""
    if size < screen:
        return None
    spans = [None] * screen
    for d in range(size):
        # Window pixel d covers screen [d s / n, (d + 1) s / n); it lies in
        # screen pixel i alone when (d + 1) s <= (i + 1) n.
        first = d * screen // size
        last = ((d + 1) * screen - 1) // size
        if first == last:
            if spans[first] is None:
                spans[first] = [d, d]
            else:
                spans[first][1] = d
    return [(origin + s[0], origin + s[1]) if s else None for s in spans]


def check(path):
    width, height, px = read_ppm(path)
    vx, vy, vw, vh = letterbox(width, height)
    problems = []
    row_bytes = width * 3

    def row(y):
        return px[y * row_bytes:(y + 1) * row_bytes]

    # The bars.
    lit_outside = 0
    for y in range(height):
        r = row(y)
        if y < vy or y >= vy + vh:
            lit_outside += len(r) - r.count(0)
        else:
            lit_outside += vx * 3 - r[:vx * 3].count(0)
            lit_outside += len(r) - (vx + vw) * 3 - r[(vx + vw) * 3:].count(0)
    if lit_outside:
        problems.append("%d lit bytes in the letterbox bars" % lit_outside)

    # The blocks.
    columns = pure_spans(vx, vw, SCREEN_W)
    rows = pure_spans(vy, vh, SCREEN_H)
    screen = None
    if columns and rows and all(columns) and all(rows):
        screen = []
        uneven = 0
        off_palette = 0
        for ry, (y1, y2) in enumerate(rows):
            first = row(y1)
            line = [first[x1 * 3:x1 * 3 + 3] for (x1, _) in columns]
            off_palette += sum(1 for c in line if c not in PALETTE_BYTES)
            for y in range(y1, y2 + 1):
                r = first if y == y1 else row(y)
                for c, (x1, x2) in zip(line, columns):
                    if r[x1 * 3:(x2 + 1) * 3] != c * (x2 - x1 + 1):
                        uneven += 1
            screen.append(b"".join(line))
        if uneven:
            problems.append("%d screen pixels are not uniform blocks (a blurred scale)" % uneven)
        if off_palette:
            problems.append("%d screen pixels are not palette colours" % off_palette)
        # Where the lit screen pixels must land.
        lit_rows = [ry for ry, line in enumerate(screen) if line.count(0) != len(line)]
        lit_cols = [c for c in range(SCREEN_W) if any(line[c * 3:c * 3 + 3] != b"\0\0\0" for line in screen)]
        lit_y = [y for y in range(height) if row(y).count(0) != row_bytes]
        if lit_rows and lit_y:
            want = (vx + lit_cols[0] * vw // SCREEN_W, vy + lit_rows[0] * vh // SCREEN_H,
                    vx + -(-(lit_cols[-1] + 1) * vw // SCREEN_W) - 1,
                    vy + -(-(lit_rows[-1] + 1) * vh // SCREEN_H) - 1)
            xs = []
            for y in (lit_y[0], lit_y[-1]) + tuple(range(lit_y[0], lit_y[-1] + 1, 7)):
                r = row(y)
                lit = [x for x in range(width) if r[x * 3:x * 3 + 3] != b"\0\0\0"]
                if lit:
                    xs += [lit[0], lit[-1]]
            got = (min(xs), lit_y[0], max(xs), lit_y[-1])
            off = max(abs(a - b) for a, b in zip(want, got))
            if off > 1:
                problems.append("the lit area is %s, not %s: the picture is out of place or shape"
                                % (got, want))
    return width, height, (vx, vy, vw, vh), screen, problems


def main(argv):
    path = argv[1]
    width, height, viewport, screen, problems = check(path)
    aspect = viewport[2] / viewport[3]
    print("%dx%d window: picture %dx%d at (%d,%d), aspect %.4f%s" % (
        width, height, viewport[2], viewport[3], viewport[0], viewport[1], aspect,
        "" if screen else " (shrunk: blocks not checked)"))
    if "--save" in argv and screen:
        open(argv[argv.index("--save") + 1], "wb").write(b"".join(screen))
    if "--compare" in argv and screen:  # a shrunk picture cannot be read back
        reference = open(argv[argv.index("--compare") + 1], "rb").read()
        first, last = map(int, argv[argv.index("--rows") + 1].split("-"))
        differ = [y for y in range(first, last + 1)
                  if screen[y] != reference[y * SCREEN_W * 3:(y + 1) * SCREEN_W * 3]]
        if differ:
            problems.append("screen rows %d-%d differ from the reference (%d rows, first %d)"
                            % (first, last, len(differ), differ[0]))
    for p in problems:
        print("  " + p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
