"""What the asset datafile's pictures look like on screen, so a test can tell
the parts of the scene apart in a screenshot without knowing how the pictures
are drawn: it asks the dat_colours helper for the palette and the palette
indices each picture uses, and keeps, for every part of the scene, the screen
colours that no other part can produce."""

import os
import re
import subprocess

import harness
from helpers import helper

LAYOUT_HEADER = os.path.join(harness.ROOT, "src", "scene", "datafile_layout.h")


def read_layout(path=LAYOUT_HEADER):
    """The NAME = NUMBER constants of the datafile layout header, the one place
    the program, the picture tools and these tests take them from."""
    with open(path) as f:
        return {name: int(value) for name, value in re.findall(r"\b([A-Z_]+) = (\d+)", f.read())}


LAYOUT = read_layout()

# Parts of the scene by datafile object (the frame drawing's choice of objects).
PARTS = {
    "tiles": (LAYOUT["OBJ_TILE"],),
    "ground strip": (LAYOUT["OBJ_GROUND"],),
    "hills": tuple(range(LAYOUT["OBJ_HILL_FAR"], LAYOUT["OBJ_HILL_NEAR"] + 1)),
    "melody sprites": (LAYOUT["OBJ_CREATURE_B"], LAYOUT["OBJ_CREATURE_A"]),
    "order list": (LAYOUT["OBJ_TOWER"],),
    "drums": (LAYOUT["OBJ_DRUM"], LAYOUT["OBJ_DRUM_LOW"], LAYOUT["OBJ_DRUM_MIDDLE"], LAYOUT["OBJ_DRUM_HIGH"]),
}
SKY = LAYOUT["COLOR_SKY"]
GROUND_BAND = LAYOUT["COLOR_GROUND_BAND"]


def screen_rgb(r, g, b):
    """A 6-bit palette entry as the 24-bit X server shows it: the two high bits
    repeated at the bottom, so 63 becomes 255."""
    return tuple((v << 2) | (v >> 4) for v in (r, g, b))


class SceneColours:
    def __init__(self, datafile):
        out = subprocess.run([helper("dat_colours"), datafile], stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True, timeout=30, check=True).stdout
        self.palette = {}
        self.objects = {}
        for line in out.splitlines():
            fields = line.split()
            if fields[0] == "palette":
                self.palette[int(fields[1])] = screen_rgb(*map(int, fields[2:5]))
            elif fields[0] == "object":
                self.objects[int(fields[1])] = {int(i) for i in fields[2:]}
        self.sky = self.palette[SKY]
        self.band = self.palette[GROUND_BAND]
        self.own = self._own_colours()

    def used(self, parts):
        """Screen colours the pictures of `parts` can show (masked index 0 aside)."""
        rgbs = set()
        for part in parts:
            for obj in PARTS[part]:
                rgbs |= {self.palette[i] for i in self.objects.get(obj, set())
                         if i != 0 or part == "ground strip"}
        return rgbs

    def _own_colours(self):
        """For each part, the screen colours that only that part shows. Index 0
        is left out of every masked picture (it is their transparent colour);
        the sky, the band and black (the status text) are nobody's own."""
        used = {}
        for part, objects in PARTS.items():
            indices = set()
            for obj in objects:
                indices |= self.objects.get(obj, set())
            if part != "ground strip":  # drawn without a mask
                indices.discard(0)
            used[part] = {self.palette[i] for i in indices}
        shared = {self.sky, self.band, (0, 0, 0)}
        own = {}
        for part, rgbs in used.items():
            others = set().union(*(v for k, v in used.items() if k != part))
            own[part] = rgbs - others - shared
        return own


class Picture:
    """A screenshot as rows of RGB tuples."""

    def __init__(self, png):
        picture = harness.read_ppm(png)
        if picture is None:
            raise ValueError("cannot read %s" % png)
        self.width, self.height, self.pixels = picture

    def pixel(self, x, y):
        at = (y * self.width + x) * 3
        return tuple(self.pixels[at:at + 3])

    def count(self, colours, y0=0, y1=None):
        """Pixels in rows y0..y1-1 whose colour is one of `colours`."""
        y1 = self.height if y1 is None else y1
        found = 0
        for y in range(y0, y1):
            row = self.pixels[y * self.width * 3:(y + 1) * self.width * 3]
            found += sum(1 for i in range(0, len(row), 3) if tuple(row[i:i + 3]) in colours)
        return found
