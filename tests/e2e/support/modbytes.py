"""Bytes of small modules, for fixtures that must be broken in ways the C++
module writer is not meant to produce (cut files, song lengths and order
entries out of range, other channel counts). The layout is modformat's."""

from modformat import (CELL_BYTES, CHANNELS, HEADER_BYTES, PATTERNS, POSITIONS, SAMPLE_HEADER_BYTES,
                       SAMPLE_HEADERS_AT, SAMPLE_LENGTH_AT, SAMPLE_LOOP_LENGTH_AT, SAMPLE_NAME_BYTES,
                       SAMPLE_VOLUME_AT, SAMPLES, TAG_AT, TITLE_BYTES, channels_of, pattern_bytes)

# Sample 1 of every module here: a square wave of 16 words (32 bytes).
SAMPLE_WORDS = 16
SAMPLE_DATA = bytes([60] * 16 + [196] * 16)


def cell(period=0, sample=0, effect=0, param=0):
    """The four bytes of one pattern cell."""
    return bytes([(sample & 0xF0) | ((period >> 8) & 0x0F), period & 0xFF,
                  ((sample & 0x0F) << 4) | (effect & 0x0F), param & 0xFF])


def pattern(notes=(), channels=CHANNELS):
    """One pattern; `notes` holds (row, channel, period, sample) tuples."""
    data = bytearray(pattern_bytes(channels))
    for row, channel, period, sample in notes:
        at = (row * channels + channel) * CELL_BYTES
        data[at:at + CELL_BYTES] = cell(period, sample)
    return bytes(data)


def sample_header(name=b"", length_words=0):
    """One sample header: finetune 0, volume 64, no loop (a loop of one word at 0)."""
    header = bytearray(SAMPLE_HEADER_BYTES)
    header[:SAMPLE_NAME_BYTES] = name[:SAMPLE_NAME_BYTES].ljust(SAMPLE_NAME_BYTES, b"\0")
    header[SAMPLE_LENGTH_AT:SAMPLE_LENGTH_AT + 2] = length_words.to_bytes(2, "big")
    header[SAMPLE_VOLUME_AT] = 64
    header[SAMPLE_LOOP_LENGTH_AT:SAMPLE_LOOP_LENGTH_AT + 2] = (1).to_bytes(2, "big")
    return bytes(header)


def title_field(title):
    return title[:TITLE_BYTES].ljust(TITLE_BYTES, b"\0")


def module(order=(0,), patterns=None, song_length=None, title=b"fixture", samples=True, tag=b"M.K."):
    """A whole module. `patterns` defaults to as many as `order` needs, each
    with a C-2 of sample 1 on the first row of channel 0 and as many channels
    as `tag` announces; `song_length` defaults to len(order) and is written as
    given (up to 255)."""
    if patterns is None:
        count = max((p for p in order if p < PATTERNS), default=0) + 1
        patterns = [pattern([(0, 0, 428, 1)], channels_of(tag)) for _ in range(count)]
    out = bytearray(title_field(title))
    for i in range(SAMPLES):
        out += sample_header(b"square" if i == 0 else b"", SAMPLE_WORDS if i == 0 and samples else 0)
    out.append(len(order) if song_length is None else song_length)
    out.append(127)
    out += bytes(order[:POSITIONS]).ljust(POSITIONS, b"\0")
    assert len(out) == TAG_AT
    out += tag
    assert len(out) == HEADER_BYTES
    for p in patterns:
        out += p
    if samples:
        out += SAMPLE_DATA
    return bytes(out)


def too_many_channels_module():
    """A module tagged "33CH": more channels than a MOD can have."""
    return module(tag=b"33CH", patterns=[pattern(channels=33)])


def eight_channel_module():
    """A module tagged "8CHN": one pattern of 64 rows of eight cells, a note on
    the first row of channels 0 and 7."""
    return module(tag=b"8CHN", patterns=[pattern([(0, 0, 428, 1), (0, 7, 428, 1)], channels=8)])


def loop_first_sample(data):
    """The module `data` with sample 1 looped whole, so every note of it sounds
    until the next one instead of for a few milliseconds."""
    out = bytearray(data)
    at = SAMPLE_HEADERS_AT + SAMPLE_LOOP_LENGTH_AT
    out[at:at + 2] = SAMPLE_WORDS.to_bytes(2, "big")
    return bytes(out)
