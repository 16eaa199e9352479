"""Small playable modules for the end-to-end playback tests, built on modbytes:
a bass line on channel 0, a drum hit on channel 1, a melody on channel 3, and
effects placed on any row. Sample 1 loops, so the sound never dies away and a
recording of any stretch of the song has something to compare."""

import modbytes
from modformat import CHANNELS, ROWS

BASS = ("C-1", "G-1", "A#0", "F-1")
MELODY = ("C-3", "D#3", "G-3", "A#3", "G-3", "F-3")
PERIODS = {
    "A#0": 960, "C-1": 856, "F-1": 640, "G-1": 570,
    "C-3": 214, "D#3": 180, "F-3": 160, "G-3": 143, "A#3": 120,
}


def pattern(effects=(), shift=0):
    """One pattern of the usual fixture song; `effects` holds (row, effect,
    param) tuples, written on channel 2, which carries no notes."""
    cells = [[modbytes.cell() for _ in range(CHANNELS)] for _ in range(ROWS)]
    for row in range(0, ROWS, 8):
        cells[row][0] = modbytes.cell(PERIODS[BASS[(row // 8 + shift) % len(BASS)]], 1)
    for row in range(4, ROWS, 8):
        cells[row][1] = modbytes.cell(PERIODS["C-3"], 1)
    for i, row in enumerate(range(2, ROWS, 4)):
        cells[row][3] = modbytes.cell(PERIODS[MELODY[(i + shift) % len(MELODY)]], 1)
    for row, effect, param in effects:
        cells[row][2] = modbytes.cell(0, 0, effect, param)
    return b"".join(b"".join(r) for r in cells)


def song(order, patterns, title=b"fixture"):
    """A module with the given order list, patterns and title, sample 1 looping."""
    return modbytes.loop_first_sample(modbytes.module(order=order, patterns=patterns, title=title))
