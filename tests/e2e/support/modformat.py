"""Where things are in a MOD file: the byte offsets and sizes of the 31-sample
layout (and of the older 15-sample one), and the channel counts that format
tags announce. The one place the Python test code takes them from; the
program's reader has the same facts in src/module/.

Layout: 20-byte title, 31 sample headers of 30 bytes, song length, restart
byte, 128 order entries, 4-byte format tag (1084 bytes in all), then the
patterns (64 rows of one 4-byte cell per channel), then the sample data.
"""

TITLE_AT = 0
TITLE_BYTES = 20

SAMPLE_HEADERS_AT = TITLE_AT + TITLE_BYTES                          # 20
SAMPLES = 31
SAMPLE_HEADER_BYTES = 30
# Within a sample header; lengths and loop points are big-endian 16-bit words.
SAMPLE_NAME_BYTES = 22
SAMPLE_LENGTH_AT = 22
SAMPLE_FINETUNE_AT = 24
SAMPLE_VOLUME_AT = 25
SAMPLE_LOOP_START_AT = 26
SAMPLE_LOOP_LENGTH_AT = 28

SONG_LENGTH_AT = SAMPLE_HEADERS_AT + SAMPLES * SAMPLE_HEADER_BYTES  # 950
RESTART_AT = SONG_LENGTH_AT + 1                                     # 951
ORDER_AT = RESTART_AT + 1                                           # 952
POSITIONS = 128
PATTERNS = 128  # pattern numbers 0 to 127 in the order list
TAG_AT = ORDER_AT + POSITIONS                                       # 1080
TAG_BYTES = 4
HEADER_BYTES = TAG_AT + TAG_BYTES                                   # 1084

# The old 15-sample layout: the same fields up to the order list, no tag.
OLD_SAMPLES = 15
OLD_HEADER_BYTES = SAMPLE_HEADERS_AT + OLD_SAMPLES * SAMPLE_HEADER_BYTES + 2 + POSITIONS  # 600

ROWS = 64
CELL_BYTES = 4
CHANNELS = 4  # a plain MOD's


def pattern_bytes(channels=CHANNELS):
    """Size of one pattern of `channels` channels."""
    return ROWS * channels * CELL_BYTES


PATTERN_BYTES = pattern_bytes()  # 1024

# Format tags and the channel counts they announce. A tag not listed here
# (old modules carry any bytes there) is read as four channels.
TAG_CHANNELS = {
    b"M.K.": 4, b"M!K!": 4, b"FLT4": 4, b"4CHN": 4,
    b"6CHN": 6,
    b"8CHN": 8, b"FLT8": 8, b"OKTA": 8, b"OCTA": 8, b"CD81": 8,
    b"FA04": 4, b"FA06": 6, b"FA08": 8, b"CD61": 6,
    b"10CH": 10, b"16CH": 16, b"32CH": 32,
}


def channels_of(tag):
    """The channel count `tag` announces."""
    return TAG_CHANNELS.get(bytes(tag), CHANNELS)
