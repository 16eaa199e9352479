"""Bytes of small XM modules (version 1.04) for the end-to-end tests: a
header, patterns of any row count packed as trackers pack them, and
instruments of one looping square wave each."""

import struct

NOTE_OFF = 97


def note(name):
    """The note byte of "C-4", "A#2", ... (1-96), or of "===" (a key off)."""
    if name == "===":
        return NOTE_OFF
    index = "C C#D D#E F F#G G#A A#B ".index(name[:2].ljust(2).replace("-", " "))
    return int(name[2]) * 12 + index // 2 + 1


def packed_cell(cell):
    """A cell (note, instrument, volume, effect, parameter) as a mask byte and
    the fields that are not zero."""
    fields = [cell[i] if i < len(cell) else 0 for i in range(5)]
    mask = sum(1 << i for i, value in enumerate(fields) if value)
    return bytes([0x80 | mask] + [value for value in fields if value])


def pattern(rows, channels, cells):
    """One pattern; `cells` maps (row, channel) to a cell tuple."""
    data = b"".join(packed_cell(cells.get((row, channel), ())) for row in range(rows)
                    for channel in range(channels))
    return struct.pack("<IBHH", 9, 0, rows, len(data)) + data


def instrument(name, period):
    """An instrument of one sample: a square wave of `period` bytes, looped,
    stored as deltas."""
    wave = ([60] * (period // 2) + [-60] * (period // 2)) * (256 // period)
    deltas = bytes((value - before) & 0xFF for before, value in zip([0] + wave, wave))
    header = struct.pack("<I22sBHI", 263, name, 0, 1, 40).ljust(263, b"\0")
    sample = struct.pack("<IIIBbBBbB22s", len(wave), 0, len(wave), 64, 0, 1, 128, 0, 0, name)
    return header + sample + deltas


def module(title, channels, order, patterns, instruments, speed=6, tempo=125):
    """The whole file: `patterns` and `instruments` as made above."""
    header = (b"Extended Module: " + title.ljust(20, b"\0")[:20] + b"\x1a" + b"xmbytes".ljust(20, b"\0")
              + struct.pack("<HIHHHHHHHH", 0x0104, 276, len(order), 0, channels, len(patterns),
                            len(instruments), 1, speed, tempo)
              + bytes(order).ljust(256, b"\0"))
    return header + b"".join(patterns) + b"".join(instruments)
