"""Reading velm's VELM_TRACE and its disk-audio sound, for the system tests.

A trace line is "<wall clock HH:MM:SS.uuuuuu> <time text>": one per presented
frame, the wall clock (local time of day, as velm read it) when the frame was
shown and the time text velm had last read (empty during the start-up show).
"""
import array
import subprocess


def seconds_of_day(clock):
    h, m, s = clock.split(":")
    return int(h) * 3600 + int(m) * 60 + float(s)


def parse(path):
    """[(wall seconds of day, time text or "")] in file order."""
    frames = []
    with open(path) as f:
        for line in f:
            parts = line.split()
            if not parts:
                continue
            frames.append((seconds_of_day(parts[0]), parts[1] if len(parts) > 1 else ""))
    return frames


def text_at(sec):
    """The time text the console gives at `sec` seconds of the day:
    hundredths truncated, 50 or more rounding up to the next second."""
    hundredths = int(round(sec * 1e6)) // 10000
    whole = (hundredths + 50) // 100
    return "%02d:%02d:%02d" % (whole // 3600, whole // 60 % 60, whole % 60)


def seconds_digits(text):
    return text[-2:]


def stalls(frames, min_gap):
    """Gaps of at least `min_gap` seconds between consecutive frames:
    [(index of the frame before, index after, gap)], the day's wrap allowed for."""
    found = []
    for i in range(1, len(frames)):
        gap = (frames[i][0] - frames[i - 1][0]) % 86400
        if gap >= min_gap:
            found.append((i - 1, i, gap))
    return found


def read_sound(raw_path):
    """The samples of a 48 kHz mono S16 sound file (a torn last sample is
    dropped)."""
    samples = array.array("h")
    with open(raw_path, "rb") as f:
        data = f.read()
    samples.frombytes(data[: len(data) // 2 * 2])
    return samples


def bursts(samples, level=200, gap=480):
    """The runs of sound in `samples`, as (first, last) sample indices: samples
    louder than `level`, with no silence of more than `gap` samples (10 ms at
    48 kHz) inside a run."""
    runs = []
    start = last = None
    for i, x in enumerate(samples):
        if abs(x) > level:
            if start is None:
                start = i
            elif i - last > gap:
                runs.append((start, last))
                start = i
            last = i
    if start is not None:
        runs.append((start, last))
    return runs


def band_seconds(raw_path, low, high, level=500.0, window=960):
    """Seconds of the 48 kHz mono S16 sound in `raw_path` whose energy
    between `low` and `high` Hz is loud (an RMS above `level` in 20 ms
    windows). The tick, tock and chime stay far below it in that band."""
    filtered = subprocess.run(
        ["sox", "-t", "raw", "-r", "48000", "-e", "signed", "-b", "16", "-c", "1", raw_path,
         "-t", "raw", "-", "sinc", "%d-%d" % (low, high)],
        check=True, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout
    samples = array.array("h")
    samples.frombytes(filtered[: len(filtered) // 2 * 2])
    loud = 0
    threshold = level * level * window
    for start in range(0, len(samples) - window + 1, window):
        chunk = samples[start:start + window]
        if sum(x * x for x in chunk) > threshold:
            loud += 1
    return loud * window / 48000.0


def real_times(frames, tz, dates, timelines, start_real):
    """Gives each frame the real time (epoch seconds) at which it was shown,
    for a run whose wall clock was moved by libfaketime.

    `timelines` is [(from real time, offset in seconds)], the first from the
    start; the wall clock read real + offset, as local time in `tz`, on one
    of `dates` (datetime.date). Frames come in the order they were shown, so
    each lies after the one before (within 30 s) and, once a later timeline
    has begun, on it. Returns [(real time, index of the timeline)].
    """
    import datetime
    from zoneinfo import ZoneInfo
    zone = ZoneInfo(tz)

    def epochs_of(wall):
        """Every epoch whose local time of day is `wall` on one of the dates."""
        whole = int(wall)
        micro = int(round((wall - whole) * 1e6))
        if micro == 1000000:
            whole, micro = whole + 1, 0
        found = set()
        for d in dates:
            for fold in (0, 1):
                local = datetime.datetime(d.year, d.month, d.day, whole // 3600 % 24,
                                          whole // 60 % 60, whole % 60, micro,
                                          tzinfo=zone, fold=fold)
                back = local.astimezone(datetime.timezone.utc).astimezone(zone)
                if (back.hour, back.minute, back.second) == (local.hour, local.minute,
                                                             local.second):
                    found.add(local.timestamp())
        return sorted(found)

    out = []
    previous = start_real
    current = 0
    for wall, _ in frames:
        choice = None
        for k in range(len(timelines) - 1, current - 1, -1):
            begins, offset = timelines[k]
            for epoch in epochs_of(wall):
                real = epoch - offset
                if real >= max(previous, begins) - 0.01 and real - previous <= 30:
                    choice = (real, k)
                    break
            if choice:
                break
        if choice is None:
            raise ValueError("frame at wall clock %.6f fits no timeline after %.6f"
                             % (wall, previous))
        out.append(choice)
        previous, current = choice
    return out


def consistent(wall, text):
    """Whether a frame's time text is the clock's at the frame (or read just
    before it, in the same pass)."""
    return text in (text_at(wall), text_at(wall - 0.05))


def alarm_stalls(frames, longer_than=1.2):
    """The stalls of a run whose wall clock runs steadily: [(seconds from the
    moment the stalled pass went on to the next frame, text before, text
    after)] for each pause between frames longer than `longer_than`.

    A pass's wait ends when the seconds digits change: at the first half
    second after the frame shown while it waited, or at once in the first
    pass and in a pass that follows a stall (its digits have already moved)."""
    found = []
    shown = [f for f in frames if f[1]]
    after_stall = True  # the first pass goes on at once, too
    for (a, ta), (b, tb) in zip(shown, shown[1:]):
        if (b - a) % 86400 > longer_than:
            due = a if after_stall else a + (0.5 - a) % 1.0
            found.append(((b - due) % 86400, ta, tb))
            after_stall = True
        else:
            after_stall = False
    return found


def check_alarm_heard(audio, problems):
    """Prints how long the alarm's 2000-2121 Hz warble sounds in the raw sound
    `audio`, and adds a problem when it is not heard (half a second at least)."""
    heard = band_seconds(audio, 2000, 2121)
    print("alarm warble heard for %.2f s" % heard)
    if heard < 0.5:
        problems.append("the alarm's 2000-2121 Hz warble is not in the sound (%.2f s)" % heard)


def exit_with(problems):
    """Prints the problems and exits 1 when there are any."""
    if problems:
        print("\n".join(problems))
        raise SystemExit(1)


# The alarm's stall as the trace shows it: at least the length of its sound
# (6.57 s; the lower end allows for the tone grid and reading the moment it
# was due), and less than two alarms back to back, which no busy machine
# makes of one. How long it takes beyond its sound is measured by
# bench/latency.sh, not tested.
ALARM_STALL_S = (6.3, 12.0)


def is_alarm_stall(seconds):
    return ALARM_STALL_S[0] <= seconds < ALARM_STALL_S[1]


def check_alarm_stalls(trace, count=None, minute=None, then="ended", after=None):
    """Checks the alarm stalls of a trace and prints them: `count` of them
    (None: at least one), each as long as one alarm, each begun in `minute`
    (a time text's first five characters) when given. Then the run either
    "ended" with the alarm's last stall (its last frame is the one after
    it) or went on to the time text `after`. Exits 1 with the problems."""
    frames = parse(trace)
    stalls = alarm_stalls(frames)
    print("alarm stalls: " + ", ".join("%.2f s (%s -> %s)" % s for s in stalls))
    problems = []
    if count is None and not stalls:
        problems.append("no alarm stall")
    if count is not None and len(stalls) != count:
        problems.append("%d alarm stalls, not %d" % (len(stalls), count))
    for s in stalls:
        if not is_alarm_stall(s[0]):
            problems.append("a stall of %.2f s is not one alarm (%.1f-%.1f s)" % ((s[0],) + ALARM_STALL_S))
        if minute is not None and not s[1].startswith(minute):
            problems.append("a stall began at %s, outside %s" % (s[1], minute))
    shown = [t for _, t in frames if t]
    if stalls and then == "ended" and shown[-1] != stalls[-1][2]:
        problems.append("the clock went on after the alarm (%s) instead of ending" % shown[-1])
    if then == "on" and (not shown or shown[-1] < after):
        problems.append("the clock did not go on to %s after the alarm" % after)
    exit_with(problems)


def seconds_of_pitch(samples, hz, tolerance=8, window=2400, level=1000):
    """Seconds of 48 kHz mono `samples` that sound a tone of `hz` (within
    `tolerance` Hz): 50 ms windows, louder than `level`, whose sign changes
    (counted with a margin, so silence and ripple do not count) come at
    twice that rate."""
    found = 0
    for start in range(0, len(samples) - window + 1, window):
        chunk = samples[start:start + window]
        signs = [x > 0 for x in chunk if abs(x) > level]
        if len(signs) < window // 2:
            continue
        changes = sum(1 for a, b in zip(signs, signs[1:]) if a != b)
        if abs(changes * 48000 / window / 2 - hz) <= tolerance:
            found += 1
    return found * window / 48000
