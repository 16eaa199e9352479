"""The screenshots a run took, read as pixels."""

import subprocess

from harness_display import _quiet


def read_ppm(png):
    """(width, height, RGB bytes) of a picture, read through convert; None on failure."""
    status, data = _quiet(["convert", png, "-depth", "8", "ppm:-"], None, timeout=30.0,
                          stdout=subprocess.PIPE)
    if status != 0 or not data.startswith(b"P6"):
        return None
    fields = []
    pos = 2
    while len(fields) < 3:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(int(data[pos:end]))
        pos = end
    width, height, _ = fields
    pixels = data[pos + 1:pos + 1 + width * height * 3]
    return width, height, pixels


def colour_count(png):
    """Number of distinct colours in a picture; 0 when it cannot be read."""
    picture = read_ppm(png)
    if not picture:
        return 0
    pixels = picture[2]
    return len({pixels[i:i + 3] for i in range(0, len(pixels), 3)})
