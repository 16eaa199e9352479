"""Bytes of small four-channel "M.K." modules, for fixtures that must be broken
in ways the C++ module writer is not meant to produce (cut files, song lengths
and order entries out of range).

Layout: 20-byte title, 31 sample headers of 30 bytes, song length, restart
byte, 128 order entries, 4-byte tag (1084 bytes), then 1024 bytes per pattern,
then the sample data.
"""

HEADER_BYTES = 1084
PATTERN_BYTES = 1024
SONG_LENGTH_AT = 950
ORDER_AT = 952


def cell(period=0, sample=0, effect=0, param=0):
    """The four bytes of one pattern cell."""
    return bytes([(sample & 0xF0) | ((period >> 8) & 0x0F), period & 0xFF,
                  ((sample & 0x0F) << 4) | (effect & 0x0F), param & 0xFF])


def pattern(notes=()):
    """One pattern; `notes` holds (row, channel, period, sample) tuples."""
    data = bytearray(PATTERN_BYTES)
    for row, channel, period, sample in notes:
        at = (row * 4 + channel) * 4
        data[at:at + 4] = cell(period, sample)
    return bytes(data)


def module(order=(0,), patterns=None, song_length=None, title=b"fixture", samples=True):
    """A whole module. `patterns` defaults to as many as `order` needs, each
    with a C-2 of sample 1 on the first row of channel 0; `song_length`
    defaults to len(order) and is written as given (up to 255)."""
    if patterns is None:
        count = max((p for p in order if p < 128), default=0) + 1
        patterns = [pattern([(0, 0, 428, 1)]) for _ in range(count)]
    out = bytearray(title[:20].ljust(20, b"\0"))
    for i in range(31):
        name = b"square" if i == 0 else b""
        length_words = 16 if i == 0 and samples else 0
        out += name.ljust(22, b"\0") + bytes([0, length_words, 0, 64, 0, 0, 0, 1])
    out.append(len(order) if song_length is None else song_length)
    out.append(127)
    out += bytes(order[:128]).ljust(128, b"\0")
    out += b"M.K."
    assert len(out) == HEADER_BYTES
    for p in patterns:
        out += p
    if samples:
        out += bytes([60] * 16 + [196] * 16)
    return bytes(out)
