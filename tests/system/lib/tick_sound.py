"""Checks a recording of velm's sound, from its start to the alarm that ends
it with QUIT, against what it must hold:
  - the start-up sound, its chime whole (~0.64 s, with the blips ~0.69 s);
  - one tick every second, each 3/32 of a clock tick (5.15 ms) long,
    383 Hz ticks (several zero crossings) alternating with 55 Hz tocks
    (a single pulse), each 1 s after the one before to within 8 ms (the
    tone grid's 1.7 ms and a busy machine);
  - the alarm whole (~6.57 s), and nothing after it.
The first tick comes at once as the clock starts. Should the second turn
while it sounds, the turn's tone follows it back to back, and should the
turn come just after it, a step of the tone grid later: either way the two
are one sound here (no silence of 10 ms inside), which is split into its
two tones.

  tick_sound.py FILE [--pair]

FILE is 48 kHz mono S16, raw or WAV. With --pair, the first tick must be
such a sound of two tones (a fixture placed at that phase checks that it
still is). Prints a line of what it found; fails with every sound's start
and length.
"""
import array
import sys
import wave

import velm_trace as vt

RATE = 48000
TONE = 247  # samples in 3/32 of a clock tick
# A tone begins by finishing the half-cycle of the square wave it follows
# (the timer takes a new count at the end of a half-cycle): after a tick,
# up to one of its half-periods (63 samples) of the tick's level. The kind
# of a tone that follows another is read clear of it.
CARRIED = 80


def read(path):
    with open(path, "rb") as f:
        riff = f.read(4) == b"RIFF"
    if not riff:
        return vt.read_sound(path)
    with wave.open(path) as w:
        assert (w.getframerate(), w.getnchannels(), w.getsampwidth()) == (RATE, 1, 2), path
        samples = array.array("h")
        samples.frombytes(w.readframes(w.getnframes()))
    return samples


def ms_of(b):
    return (b[1] - b[0] + 1) * 1000 / RATE


def check(samples, want_pair):
    bursts = vt.bursts(samples)

    def show_bursts(*failure):
        sys.__excepthook__(*failure)
        print("bursts: " + ", ".join("%.4f s %.2f ms" % (s / RATE, ms_of((s, e))) for s, e in bursts),
              file=sys.stderr)
    sys.excepthook = show_bursts

    def crossings(b):
        s, e = b
        signs = [x > 0 for x in samples[s:e + 1] if abs(x) > 200]
        return sum(1 for a, b in zip(signs, signs[1:]) if a != b)

    lengths = [ms_of(b) / 1000 for b in bursts]
    print("%d bursts; %.2f s of recording" % (len(bursts), len(samples) / RATE))
    assert len(bursts) >= 6, "too few sounds: %s" % lengths
    # The start-up sound: everything in its first second (on a busy machine
    # the program may draw a banner box for longer than a blip lasts, which
    # leaves gaps between blips); its longest part is the chime, whole.
    startup = [i for i, (s, _) in enumerate(bursts) if s - bursts[0][0] < RATE]
    chime = max(lengths[i] for i in startup)
    assert 0.62 <= chime <= 0.80, "the start-up chime lasts %.3f s, not ~0.69 s" % chime
    alarm = len(bursts) - 1
    assert 6.4 <= lengths[alarm] <= 6.8, "the last sound lasts %.3f s, not the alarm's ~6.57 s" % lengths[alarm]
    ticks = bursts[len(startup):alarm]
    assert ticks, "no tick before the alarm"
    windows = list(ticks)  # where each tone's kind is read
    at_once = 1
    s, e = ticks[0]
    inner = vt.bursts(samples[s:e + 1], gap=20)
    if len(inner) == 2:  # a step of the grid between the two
        first, second = [(s + a, s + z) for a, z in inner]
    elif 2 * 4.6 <= ms_of(ticks[0]) <= 2 * 5.6:  # back to back
        mid = (s + e + 1) // 2
        first, second = (s, mid - 1), (mid, e)
    else:
        first = None
    if first is not None:
        ticks = [first, second] + ticks[1:]
        windows = [(first[0], first[1] - 20), (second[0] + CARRIED, second[1])] + windows[1:]
        at_once = 2
    assert not want_pair or at_once == 2, \
        "the first tick is one tone (%.2f ms), not two back to back" % ms_of(ticks[0])
    assert len(ticks) >= 5, "only %d ticks before the alarm" % len(ticks)
    for b in ticks:
        assert 4.6 <= ms_of(b) <= 5.6, "a tick lasts %.2f ms, not 5.15 ms" % ms_of(b)
    for a, b in zip(ticks[at_once:], ticks[at_once + 1:]):  # those at once come on no turn
        gap = (b[0] - a[0]) / RATE
        assert abs(gap - 1) <= 0.008, "ticks %.4f s apart, not 1 s" % gap
    kinds = [crossings(w) > 0 for w in windows]
    assert all(k != n for k, n in zip(kinds, kinds[1:])), "ticks and tocks do not alternate: %s" % kinds
    print("start-up chime %.3f s, %d ticks (%d at once), alarm %.3f s" % (chime, len(ticks), at_once,
                                                                         lengths[alarm]))


if __name__ == "__main__":
    check(read(sys.argv[1]), "--pair" in sys.argv[2:])
