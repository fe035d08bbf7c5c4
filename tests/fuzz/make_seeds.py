#!/usr/bin/env python3
"""Writes the fuzz harnesses' seed corpora under tests/fuzz/corpus/.

The seeds are small inputs that reach each harness's main paths, so that a
fuzzer starts from working inputs and the replay tests run them in every
build. The fonts are synthetic (a box for every glyph, a few marked
glyphs), made here, not taken from any installed font.

Usage: tests/fuzz/make_seeds.py   (rewrites the corpus folders' seed files)
"""
import gzip
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus")


def write(harness, name, data):
    folder = os.path.join(CORPUS, harness)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("utf-8")
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


# --- Draw macro: X, Hour_Angle (float bits), pen x, y (int16), colour, text.
def macro(x, angle, pen_x, pen_y, colour, text):
    return struct.pack("<ffhhB", x, angle, pen_x, pen_y, colour) + text.encode("latin-1")


def draw_macro_seeds():
    seeds = {
        "box": macro(0, 0, 100, 100, 15, "C4 U20 R30 D20 L30"),
        "diagonals": macro(0, 0, 320, 175, 2, "e10 h10 nu5 nr5 n d3 R"),
        "turned": macro(12.5, 90, 50, 300, 14, "TA45 U40 TA-30 R25 ta360 d7"),
        "variables": macro(33.5, -135.25, 600, 20, 9, "TA=Hour_Angle; U=X; C=x; R=X;"),
        "offscreen": macro(-32767, 0, -30000, 32000, 1, "R32767 U-32768 L+5 D"),
        "faulty": macro(2.5, float("nan"), 10, 10, 3, "U10 C16 R5"),
        "unknown": macro(0, 0, 0, 0, 0, "U1 Q R1 =nope;"),
    }
    for name, data in seeds.items():
        write("fuzz_draw_macro", name, data)


# --- Command tail: start (hundredths since midnight), length byte, key byte, tail.
def tail(start, seconds, key_tenths, text):
    h, m, s = (int(p) for p in start.split(":"))
    hundredths = ((h * 60 + m) * 60 + s) * 100
    return struct.pack("<IBB", hundredths, seconds - 1, key_tenths) + text.encode("utf-8")


def command_tail_seeds():
    seeds = {
        "empty": tail("12:00:00", 12, 0, ""),
        "quit-on-alarm": tail("07:29:51", 40, 0, "07:30 QUIT"),
        "alarm-lowercase": tail("07:29:51", 20, 0, "07:30 quiet"),
        "hourly-chime": tail("10:59:49", 14, 0, "hello"),
        "midnight": tail("23:59:50", 12, 0, "QUIT 07:30"),
        "key-during-banner": tail("06:00:00", 15, 20, "07:3"),
        "odd-bytes": tail("00:00:00", 5, 0, "  \u00e9t\u00e9 \r12:00\x00 QUIET"),
    }
    for name, data in seeds.items():
        write("fuzz_command_tail", name, data)


# --- PSF fonts: 8 x 14 glyphs, each a box outline, some with a mark.
def glyph(index):
    rows = [0xFF] + [0x81] * 12 + [0xFF]
    rows[6] |= index & 0x7E  # a different middle row per glyph
    return bytes(rows)


def glyphs(count):
    return b"".join(glyph(i) for i in range(count))


def psf1(mode, table=None):
    count = 512 if mode & 0x01 else 256
    data = bytes([0x36, 0x04, mode, 14]) + glyphs(count)
    if table is not None:
        for entries in table:
            for code in entries:
                data += struct.pack("<H", code)
            data += struct.pack("<H", 0xFFFF)
    return data


def psf2(count, table=None, header_size=32):
    flags = 1 if table is not None else 0
    data = struct.pack("<4sIIIIIII", b"\x72\xb5\x4a\x86", 0, header_size, flags, count, 14, 14, 8)
    data += bytes(header_size - 32) + glyphs(count)
    if table is not None:
        for entries in table:
            for entry in entries:
                data += entry
            data += b"\xff"
    return data


def font_seeds():
    # Code page 437 order, no table.
    write("fuzz_psf_font", "psf1-plain", psf1(0))
    # A PSF1 table: glyph i is U+0020 + i for the printable ASCII range, the
    # rest unmapped; one glyph also lists a sequence.
    table1 = [[0x20 + i] if i < 95 else [] for i in range(256)]
    table1[1] = [0x263A, 0xFFFE, 0x0041, 0x0301]
    write("fuzz_psf_font", "psf1-table", psf1(0x02, table1))
    # A small PSF2 with a UTF-8 table: '?', 'A', an e acute and a sequence.
    table2 = [[b"?"], [b"A", b"\xfe" + "e\u0301".encode()], ["\u00e9".encode()], ["\u2591".encode()]]
    write("fuzz_psf_font", "psf2-table", psf2(4, table2))
    # A PSF2 of 256 glyphs without a table, with a longer header, gzipped.
    write("fuzz_psf_font", "psf2-plain.gz", gzip.compress(psf2(256, header_size=40), mtime=0))
    # Faults: cut short, wrong glyph size.
    write("fuzz_psf_font", "psf2-cut-short", psf2(4, table2)[:70])
    wrong = bytearray(psf2(4, table2))
    wrong[24] = 16
    write("fuzz_psf_font", "psf2-wrong-height", bytes(wrong))


# --- velm-record: arguments separated by NUL bytes.
def argv(*args):
    return "\0".join(args)


def record_options_seeds():
    seeds = {
        "all-options": argv("--start", "07:29:50", "--until=+30.5", "--key", "07:30:05=f1",
                            "--snap", "+3=a.png", "--snap=07:29:55.25=b.png", "--final", "c.png",
                            "--tones", "t.csv", "--wav", "w.wav", "--step", "+2=-3600",
                            "--", "07:30", "QUIT"),
        "tail-only": argv("07:30", "quiet"),
        "help": argv("-h", "--help"),
        "keys": argv("--key", "+1=é", "--key=+2=ESC", "--key", "+3=?", "--key", "+4"),
        "bad-time": argv("--until", "24:00:00"),
        "twice": argv("--final", "x.png", "--final", "x.png"),
        "same-file": argv("--snap", "+1=./a.png", "--tones", "a.png"),
        "control-bytes": argv("--snap", "+1\x01\x7f=", "--nope\x1b[2J"),
    }
    for name, data in seeds.items():
        write("fuzz_record_options", name, data)


if __name__ == "__main__":
    draw_macro_seeds()
    command_tail_seeds()
    font_seeds()
    record_options_seeds()
