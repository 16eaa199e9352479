"""End to end: hostile module and datafile files through the real program.

Every run must end on its own terms: either start-up refuses the file with a
message box and status 1, or the program plays and leaves with status 0 on
Escape. A crash (negative status), a hang (the harness has to kill it) or any
other status fails the case."""

import os
import random
import shutil
import struct
import subprocess
import tempfile
import unittest

import colours
import harness
import modbytes
import modformat
from helpers import helper
from test_foundation import SharedDisplayTestCase, side_by_side

REFUSED = "refused"
PLAYS = "plays"
EITHER = "either"

# Seconds of play before Escape for modules that are accepted: long enough for
# a few dozen rows at the fastest speeds, short enough for a table of them.
PLAY_SECONDS = 1.5


def _cells_pattern(cell_at):
    """A pattern whose cell at (row, channel) is the 4 bytes cell_at(row, channel)."""
    data = bytearray()
    for r in range(modformat.ROWS):
        for ch in range(modformat.CHANNELS):
            data += cell_at(r, ch)
    assert len(data) == modformat.PATTERN_BYTES
    return bytes(data)


def _note(effect, param, period=428, sample=1):
    return modbytes.cell(period=period, sample=sample, effect=effect, param=param)


# Parameters at the ends of each nibble's range and a few in between.
EXTREME_PARAMS = (0x00, 0xFF, 0x0F, 0xF0, 0x01, 0x80, 0x7F, 0x10)


def effect_module(effect):
    """Two positions of one pattern in which every cell carries `effect` with an
    extreme parameter; notes of sample 1 on every other row."""
    def cell_at(r, ch):
        param = EXTREME_PARAMS[(r * 4 + ch) % len(EXTREME_PARAMS)]
        return _note(effect, param, period=428 if r % 2 == 0 else 0)
    return modbytes.module(order=(0, 0), patterns=[_cells_pattern(cell_at)])


def one_row_effects(*effects, order=(0,), patterns=1):
    """A module of `patterns` patterns whose listed (row, channel, effect, param)
    cells carry those effects; every row plays a note on channel 0."""
    table = {(r, ch): (e, p) for r, ch, e, p in effects}

    def cell_at(r, ch):
        effect, param = table.get((r, ch), (0, 0))
        return _note(effect, param, period=428 if ch == 0 or (r, ch) in table else 0)
    return modbytes.module(order=order, patterns=[_cells_pattern(cell_at)] * patterns)


def soundtracker_module(patterns=1):
    """An old 15-sample module: 600-byte header, no format tag, then patterns
    and sample data. The reader reads only tagged modules, so it refuses it."""
    out = bytearray(modbytes.title_field(b"soundtracker"))
    for i in range(modformat.OLD_SAMPLES):
        out += modbytes.sample_header(length_words=modbytes.SAMPLE_WORDS if i == 0 else 0)
    out.append(patterns)
    out.append(120)
    out += bytes(range(patterns)).ljust(modformat.POSITIONS, b"\0")
    assert len(out) == modformat.OLD_HEADER_BYTES
    for p in range(patterns):
        out += _cells_pattern(lambda r, ch: _note(0xC, 0x40, period=(214, 428, 856, 113)[(r + ch + p) % 4],
                                                  sample=1 + (r + ch) % 15))
    out += modbytes.SAMPLE_DATA
    return bytes(out)


def tagged_module(tag, patterns=2):
    """A module with the format tag replaced; big enough for the six- and eight-
    channel pattern sizes that other players derive from such tags."""
    data = bytearray(modbytes.module(order=tuple(range(patterns))))
    data[modformat.TAG_AT:modformat.TAG_AT + modformat.TAG_BYTES] = tag
    return bytes(data) + bytes(modformat.pattern_bytes(8) * patterns)


def random_cells_module(seed, patterns=3):
    """A header that reads cleanly followed by patterns of random bytes: random
    periods, sample numbers 0-255, effects and parameters."""
    rnd = random.Random(seed)
    patterns_data = [bytes(rnd.getrandbits(8) for _ in range(modformat.PATTERN_BYTES))
                     for _ in range(patterns)]
    return modbytes.module(order=tuple(range(patterns)), patterns=patterns_data)


def _unreadable_module(workdir):
    path = os.path.join(workdir, harness.MODULE_NAME)
    with open(path, "wb") as f:
        f.write(modbytes.module())
    os.chmod(path, 0)


TEXT_FILE = b"".join(b"Line %d of a text file: no module at all.\n" % n for n in range(2000))


def hostile_modules():
    """(what, module bytes, workdir set-up, expected outcome)."""
    two_patterns = modbytes.module(order=(0, 1))
    high_samples = _cells_pattern(lambda r, ch: _note(0, 0, sample=(31 + r * 4 + ch * 61) % 256))
    # 1 and 4095 are the ends of the 12-bit field; 56 lies just below the table.
    odd_periods = _cells_pattern(lambda r, ch: _note(0, 0, period=(1, 56, 850, 4095 - 64)[ch] + r))
    cases = [
        # No known tag: a player would play it as a 15-sample module, whatever it is.
        ("15-sample module, one pattern", soundtracker_module(1), None, REFUSED),
        ("15-sample module, six patterns", soundtracker_module(6), None, REFUSED),
        ("a text file", TEXT_FILE, None, REFUSED),
        # Six and eight channels, FLT8's as pairs of four-channel halves.
        ("tag 6CHN", tagged_module(b"6CHN"), None, PLAYS),
        ("tag 8CHN", tagged_module(b"8CHN"), None, PLAYS),
        ("tag FLT8", tagged_module(b"FLT8"), None, PLAYS),
        ("tag 33CH", tagged_module(b"33CH"), None, REFUSED),
        ("tag FLT4", tagged_module(b"FLT4"), None, EITHER),
        ("tag of random bytes", tagged_module(bytes([0x00, 0xFF, 0x13, 0x80])), None, REFUSED),
        # Tags the players do not place, handed to them as equal ones they do.
        ("tag 05CH", tagged_module(b"05CH"), None, PLAYS),
        ("tag 12CN", tagged_module(b"12CN"), None, PLAYS),
        ("sample numbers 31 to 255", modbytes.module(patterns=[high_samples]), None, PLAYS),
        ("periods not in the table", modbytes.module(patterns=[odd_periods]), None, PLAYS),
        ("F00 speed 0 on the first row",
         one_row_effects((0, 1, 0xF, 0x00), (8, 1, 0xF, 0x06)), None, PLAYS),
        ("F00 speed 0 and nothing after",
         one_row_effects((0, 1, 0xF, 0x00)), None, PLAYS),
        ("F01 and FFF: fastest speed, tempo 255",
         one_row_effects((0, 1, 0xF, 0x01), (0, 2, 0xF, 0xFF)), None, PLAYS),
        ("B jumps past the end of the song",
         one_row_effects((2, 1, 0xB, 0x7F), order=(0, 0)), None, PLAYS),
        ("B jumps to position 255",
         one_row_effects((2, 1, 0xB, 0xFF), order=(0, 0)), None, PLAYS),
        ("B jumps back to the same position on its first row",
         one_row_effects((0, 1, 0xB, 0x00)), None, PLAYS),
        ("D breaks to row 99",
         one_row_effects((1, 1, 0xD, 0x99), order=(0, 0, 0)), None, PLAYS),
        ("D breaks with parameter FF",
         one_row_effects((1, 1, 0xD, 0xFF), order=(0, 0, 0)), None, PLAYS),
        ("E6F loops rows 0-1 fifteen times",
         one_row_effects((0, 1, 0xE, 0x60), (1, 1, 0xE, 0x6F)), None, PLAYS),
        ("E6F loop end without a start",
         one_row_effects((3, 1, 0xE, 0x6F), (5, 2, 0xE, 0x6F)), None, PLAYS),
        ("E6x loops on every channel at once",
         one_row_effects(*[(0, ch, 0xE, 0x60) for ch in range(modformat.CHANNELS)],
                         *[(2, ch, 0xE, 0x6F) for ch in range(modformat.CHANNELS)]), None, PLAYS),
        ("EEF pattern delay on every row",
         one_row_effects(*[(r, 1, 0xE, 0xEF) for r in range(modformat.ROWS)]), None, PLAYS),
        ("EEF delay inside an E6F loop",
         one_row_effects((0, 1, 0xE, 0x60), (0, 2, 0xE, 0xEF), (1, 1, 0xE, 0x6F)), None, PLAYS),
        # DUMB will not play a song without positions; libopenmpt, which then
        # plays it, does.
        ("song length 0", modbytes.module(order=()), None, PLAYS),
        ("song length 255", modbytes.module(song_length=255), None, REFUSED),
        ("order entry 127 in the song", modbytes.module(order=(0, 127)), None, PLAYS),
        ("order entry 255 in the song",
         modbytes.module(order=(0, 255), patterns=[modbytes.pattern()]), None, REFUSED),
        ("exactly 1084 bytes: a header and no pattern", modbytes.module()[:modformat.HEADER_BYTES], None,
         REFUSED),
        ("one byte short of the last pattern",
         two_patterns[:modformat.HEADER_BYTES + 2 * modformat.PATTERN_BYTES - 1], None, REFUSED),
        ("random pattern bytes, seed 1", random_cells_module(1), None, PLAYS),
        ("random pattern bytes, seed 2", random_cells_module(2), None, PLAYS),
        # Root opens a file whatever its mode, so both outcomes are sound.
        ("no read permission", None, _unreadable_module, EITHER),
    ]
    cases += [("effect %X with extreme parameters" % e, effect_module(e), None, PLAYS)
              for e in range(16)]
    return cases


class HostileTestCase(SharedDisplayTestCase):
    def assert_ends_cleanly(self, result, outcome, message_part):
        """Status 1 with a message naming `message_part`, or status 0 after
        Escape with the reports printed and no message, as `outcome` allows."""
        self.assertIn(result.returncode, (0, 1), "crashed or failed oddly: %r" % result)
        if result.returncode == 1:
            self.assertNotEqual(outcome, PLAYS, "refused: %r" % result)
            self.assertIsNotNone(result.message, "status 1 without a message: %r" % result)
            self.assertIn(message_part, result.message)
            self.assertEqual(result.stdout, "", "something was printed before the failure")
        else:
            self.assertNotEqual(outcome, REFUSED, "accepted: %r" % result)
            self.assertIsNone(result.message, result)
            self.assertNotEqual(result.stdout, "")
            self.assertGreaterEqual(result.escapes, 1)


class HostileModuleTest(HostileTestCase):
    def test_hostile_module_is_refused_or_played(self):
        cases = hostile_modules()
        runs = side_by_side(lambda case: self.run_sivrel(module=case[1], workdir_setup=case[2],
                                                         seconds=PLAY_SECONDS, timeout=30), cases)
        for (what, _, _, outcome), run in zip(cases, runs):
            with self.subTest(what):
                self.assert_ends_cleanly(run.result(), outcome, harness.MODULE_NAME)


class MoreChannelsTest(HostileTestCase):
    def test_too_many_channels_are_refused_with_the_channel_count(self):
        result = self.run_sivrel(module=modbytes.too_many_channels_module(), seconds=PLAY_SECONDS,
                                 timeout=30, xserver=self.xserver)
        self.assertEqual(result.returncode, 1, result)
        self.assertEqual(result.message.strip(), "Module file quorvela2.mod has 33 channels; "
                                                 "a module of 1 to 32 channels can be shown")
        self.assertEqual(result.stdout, "")

    def test_eight_channel_module_dumps_eight_cells_a_row_and_plays(self):
        result = self.run_sivrel(module=modbytes.eight_channel_module(), seconds=PLAY_SECONDS,
                                 timeout=30, xserver=self.xserver)
        self.assertEqual(result.returncode, 0, result)
        self.assertEqual(result.stderr, "")
        lines = result.stdout.splitlines()
        heading = "\t".join("Channel %d" % ch for ch in range(8))
        self.assertIn(heading, lines, result.stdout[:2000])
        first_row = lines[lines.index(heading) + 1].rstrip("\t").split("\t")  # each cell ends in a tab
        self.assertEqual(len(first_row), 8, first_row)
        self.assertEqual([ch for ch, cell in enumerate(first_row) if "C-2" in cell], [0, 7], first_row)
        self.assertIn("Channel notes:\t0:1\t1:0\t2:0\t3:0\t4:0\t5:0\t6:0\t7:1\n", result.stdout)


class ZeroTempoTest(HostileTestCase):
    """A header tempo of 0 in each tracker format, which a player may divide
    by, and a text file: the live program and sivrel-render play the songs
    and refuse the text file with a message, and neither dies of a signal."""

    # Song, offset of the tempo field and its width in bytes.
    SONGS = (("tempo_125_speed_9.xm", 78, 2), ("s3m_markers.s3m", 50, 1), ("it_loops.it", 51, 1))

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.folder = tempfile.mkdtemp(prefix="sivrel-tempo0-")
        subprocess.run([helper("write_sync_songs"), cls.folder], check=True, stdout=subprocess.DEVNULL)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)
        super().tearDownClass()

    def zero_tempo(self, name, offset, width):
        with open(os.path.join(self.folder, name), "rb") as f:
            data = bytearray(f.read())
        data[offset:offset + width] = bytes(width)
        return bytes(data)

    def render(self, data, name):
        path = os.path.join(self.folder, name)
        with open(path, "wb") as f:
            f.write(data)
        video = os.path.join(self.folder, name + ".mp4")
        done = subprocess.run([os.path.join(harness.build_dir(), "sivrel-render"), "--seconds", "1", "--scale", "1",
                               path, video], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                              errors="replace", timeout=120)
        return done, video

    def test_the_live_program_plays_a_zero_tempo_at_125(self):
        for name, offset, width in self.SONGS:
            with self.subTest(name):
                result = self.run_sivrel(module=self.zero_tempo(name, offset, width), seconds=PLAY_SECONDS,
                                         timeout=30, xserver=self.xserver)
                self.assert_ends_cleanly(result, PLAYS, harness.MODULE_NAME)
                self.assertIn("Tempo: 125\n", result.stdout)

    def test_the_renderer_renders_a_zero_tempo_and_refuses_a_text_file(self):
        for name, offset, width in self.SONGS:
            with self.subTest(name):
                done, video = self.render(self.zero_tempo(name, offset, width), "zero-" + name)
                self.assertEqual(done.returncode, 0, done.stderr[-2000:])
                self.assertGreater(os.path.getsize(video), 0)
        # A file that is no module is refused, which is no failure for a
        # batch run: status 0, with the refusal on its line.
        done, video = self.render(TEXT_FILE, "notes.txt")
        self.assertEqual(done.returncode, 0, done.stderr[-2000:])
        self.assertIn("refused: ", done.stderr)
        self.assertIn("notes.txt has no known format tag", done.stderr)
        self.assertFalse(os.path.exists(video))


def _have_tools():
    return shutil.which("dat") and shutil.which("convert")


def _make_datafile(folder, kinds):
    """A datafile of small 8 x 8 objects, one per entry of `kinds` ('BMP' or
    'PAL'), added in that order; returns its bytes."""
    picture = os.path.join(folder, "a.pcx")
    subprocess.run(["convert", "-size", "8x8", "xc:red", "-fill", "blue", "-draw", "point 3,3",
                    "-colors", "4", "pcx:" + picture], check=True, timeout=60)
    out = os.path.join(folder, "out.dat")
    for i, kind in enumerate(kinds):
        # One call per object keeps the order; dat replaces an object of the same
        # name, so each gets a file of its own.
        named = os.path.join(folder, "%02d.pcx" % i)
        shutil.copyfile(picture, named)
        subprocess.run(["dat", "-c0", "-n0", "-s1", "-bpp", "8", "-t", kind, "-a", out, named],
                       check=True, timeout=60, stdout=subprocess.DEVNULL)
    with open(out, "rb") as f:
        return f.read()


def _bitmap_header_only(depth, width, height):
    """A 30-byte datafile: one bitmap object of 6 bytes that gives its depth and
    size and none of its pixels."""
    return b"slh.ALL." + struct.pack(">i4sii", 1, b"BMP ", 6, 6) + struct.pack(">hhh", depth, width, height)


def _with_packed_zeros(datafile, groups):
    """The plain datafile `datafile` with one more object, packed on its own,
    that unpacks to `groups` x 144 zero bytes: per group a flag byte and eight
    references that each copy 18 bytes of the zeroed ring."""
    count, = struct.unpack(">i", datafile[8:12])
    stream = (b"\x00" + b"\x00\x0f" * 8) * groups
    return (datafile[:8] + struct.pack(">i", count + 1) + datafile[12:] +
            struct.pack(">4sii", b"DATA", len(stream), -groups * 144) + stream)


def _layout(palette_at=(colours.LAYOUT["OBJ_PALETTE"],), count=colours.LAYOUT["OBJ_COUNT"]):
    return ["PAL" if i in palette_at else "BMP" for i in range(count)]


@unittest.skipUnless(_have_tools(), "needs Allegro's dat tool and ImageMagick")
class HostileDatafileTest(HostileTestCase):
    def test_hostile_datafile_ends_start_up_with_a_message(self):
        # Missing and not-a-datafile files are covered by the start-up tests.
        folder = tempfile.mkdtemp(prefix="sivrel-dat-")
        self.addCleanup(shutil.rmtree, folder, True)
        with open(harness.default_datafile(), "rb") as f:
            real = f.read()
        cases = [
            ("empty", b"", "Error loading"),
            ("only the datafile's magic number", real[:8], "Error loading"),
            ("cut in half", real[:len(real) // 2], "Error loading"),
            ("cut one byte short", real[:-1], "Error loading"),
            ("13 objects", _layout(count=13), "holds 13 objects"),
            ("a palette where a bitmap belongs", _layout(palette_at=(3, 10)), "object 3 is not a bitmap"),
            ("a bitmap where the palette belongs", _layout(palette_at=()), "object 10 is not a palette"),
            # Allegro's loader makes the bitmap first: these overflowed its int
            # and it freed memory twice, or it read gigabytes past the end.
            ("depth 32 at 32767 x 32767, no pixels", _bitmap_header_only(32, 32767, 32767),
             "needs 3221028867 bytes of pixels; it holds 0"),
            ("depth 24 at 23171 x 23171, no pixels", _bitmap_header_only(24, 23171, 23171),
             "needs 1610685723 bytes of pixels; it holds 0"),
            ("depth -32 at 23171 x 23171, no pixels", _bitmap_header_only(-32, 23171, 23171),
             "needs 2147580964 bytes of pixels; it holds 0"),
            ("depth 16 at 4096 x 4096, no pixels", _bitmap_header_only(16, 4096, 4096),
             "needs 33554432 bytes of pixels; it holds 0"),
            # An extra object is no fault of the layout: only the size limit refuses it.
            ("an object packed on its own unpacking past 64 MiB",
             _with_packed_zeros(real, (64 << 20) // 144 + 1), "more than the 64 MiB a datafile may hold"),
        ]
        for what, datafile, message_part in cases:
            with self.subTest(what):
                if isinstance(datafile, list):
                    datafile = _make_datafile(tempfile.mkdtemp(dir=folder), datafile)
                result = self.run_sivrel(module=harness.demo_module(), datafile=datafile,
                                         seconds=5, timeout=30, xserver=self.xserver)
                self.assertEqual(result.returncode, 1, result)
                self.assertIsNotNone(result.message, result)
                self.assertIn(message_part, result.message)
                path = os.path.join(os.path.dirname(result.exe), harness.DATAFILE_NAME)
                self.assertIn(path, result.message)
                self.assertEqual(result.stdout, "")


if __name__ == "__main__":
    unittest.main()
