"""A Wayland client's WAYLAND_DEBUG lines, as the system tests read them:
the xdg windows it made and, for one window's surface, what happened to it
in order (the buffers made, attached, let go and destroyed, the toplevel's
configures, the surface's commits).

  log = Log(path)
  xdg_surface, surface = log.windows[0]
  made, attached, configures = log.buffers(surface)
"""
import re

SHELL = re.compile(r"get_xdg_surface\(new id xdg_surface@(\d+), wl_surface@(\d+)\)")
MADE = re.compile(r"create_buffer\(new id wl_buffer@(\d+), \d+, (\d+), (\d+),")
RELEASE = re.compile(r"^\[[\d.]+\] wl_buffer@(\d+)\.release\(\)")
DESTROY = re.compile(r"-> wl_buffer@(\d+)\.destroy\(\)")
CONFIGURE = re.compile(r"xdg_toplevel@\d+\.configure\((\d+), (\d+),")


class Log:
    def __init__(self, path):
        with open(path, errors="replace") as f:
            self.lines = f.read().splitlines()
        # (xdg_surface id, wl_surface id) of each xdg window made.
        self.windows = [m.groups() for m in map(SHELL.search, self.lines) if m]

    def events(self, surface):
        """The story of `surface` in order: ("made", buffer id, (w, h)),
        ("attach", id), ("release", id), ("destroy", id), ("configure",
        (w, h)) and ("commit",). Buffer ids are used again once destroyed."""
        attach = re.compile(r"wl_surface@%s\.attach\(wl_buffer@(\d+)" % surface)
        commit = re.compile(r"-> wl_surface@%s\.commit\(\)" % surface)
        for line in self.lines:
            if m := MADE.search(line):
                yield "made", m.group(1), (int(m.group(2)), int(m.group(3)))
            elif m := attach.search(line):
                yield "attach", m.group(1)
            elif m := RELEASE.search(line):
                yield "release", m.group(1)
            elif m := DESTROY.search(line):
                yield "destroy", m.group(1)
            elif m := CONFIGURE.search(line):
                yield "configure", (int(m.group(1)), int(m.group(2)))
            elif commit.search(line):
                yield ("commit",)

    def buffers(self, surface):
        """(made, attached, configures): each buffer made, in order, as
        {"size": (w, h), "window": whether `surface` showed it}; the size of
        each buffer `surface` showed, in order; each configure's size."""
        made, attached, configures = [], [], []
        made_as = {}  # a buffer's id to what was made last under it
        for event in self.events(surface):
            if event[0] == "made":
                made.append({"size": event[2], "window": False})
                made_as[event[1]] = made[-1]
            elif event[0] == "attach":
                made_as[event[1]]["window"] = True
                attached.append(made_as[event[1]]["size"])
            elif event[0] == "configure":
                configures.append(event[1])
        return made, attached, configures
