"""End to end: the live program moving through a folder of modules in one
process: N and P (and Page Down and Page Up) open the next and the previous
module, a song's end opens the next, and the program ends with status 0
after the last. Each module's dump is on standard output in the order
played."""

import os
import shutil
import struct
import subprocess
import tempfile
import time
import unittest

import harness
import modformat
from test_foundation import SharedDisplayTestCase


def note_cell(period, sample, effect=0, param=0):
    return bytes([(sample & 0xF0) | (period >> 8), period & 0xFF, ((sample & 0x0F) << 4) | effect, param])


def write_mod(path, title, rows, speed):
    """A four-channel MOD of one pattern played once through: `speed` ticks
    a row and a break after `rows` rows (at 125 BPM a row lasts speed x
    20 ms), one square-wave sample, a note on each channel's first row."""
    header = bytearray(modformat.HEADER_BYTES)
    header[0:len(title)] = title.encode()
    sample = bytes(([100] * 16 + [156] * 16) * 4)
    struct.pack_into(">HBBHH", header, modformat.SAMPLE_HEADERS_AT + modformat.SAMPLE_LENGTH_AT,
                     len(sample) // 2, 0, 64, 0, len(sample) // 2)
    header[modformat.SONG_LENGTH_AT] = 1
    header[modformat.RESTART_AT] = 0
    header[modformat.TAG_AT:modformat.TAG_AT + 4] = b"M.K."
    cells = [bytes(4)] * (modformat.ROWS * modformat.CHANNELS)
    for ch, period in enumerate([428, 339, 285, 214]):
        cells[ch] = note_cell(period, 1, 0xF if ch == 0 else 0, speed if ch == 0 else 0)
    cells[(rows - 1) * modformat.CHANNELS + 1] = note_cell(0, 0, 0xD, 0)
    with open(path, "wb") as f:
        f.write(bytes(header) + b"".join(cells) + sample)


class LiveMovesTestCase(SharedDisplayTestCase):
    def start(self, songs):
        """Starts the program on a folder of the MODs `songs` ((title, rows,
        speed) each, played in that order; None for a file that is no
        module); returns (process, environment, stdout file). Standard error
        goes to self.err_path."""
        scratch = tempfile.mkdtemp(prefix="sivrel-e2e-")
        self.addCleanup(shutil.rmtree, scratch, True)
        os.makedirs(os.path.join(scratch, "mods"))
        for i, song in enumerate(songs):
            if song is None:
                with open(os.path.join(scratch, "mods", "%d-broken.mod" % i), "wb") as f:
                    f.write(b"no module at all\n")
                continue
            title, rows, speed = song
            write_mod(os.path.join(scratch, "mods", "%d-%s.mod" % (i, title)), title, rows, speed)
        env = dict(os.environ, DISPLAY=self.xserver.display, HOME=scratch)
        with open(os.path.join(scratch, ".asoundrc"), "w") as f:
            f.write("pcm.!default { type null }\n")
        out_path = os.path.join(scratch, "stdout.txt")
        out = open(out_path, "w")
        self.addCleanup(out.close)
        self.err_path = os.path.join(scratch, "stderr.txt")
        err = open(self.err_path, "w")
        self.addCleanup(err.close)
        proc = subprocess.Popen([harness.executable(), "mods"], cwd=scratch, env=env, stdin=subprocess.DEVNULL,
                                stdout=out, stderr=err, start_new_session=True)

        self.addCleanup(harness.kill_group, proc)
        return proc, env, out_path

    def focus(self, proc, env):
        window = harness.wait_for_window(proc, env)
        self.assertIsNotNone(window, "no window")
        subprocess.run(["xdotool", "windowfocus", "--sync", window], env=env, timeout=5)
        time.sleep(0.3)

    def titles(self, out_path):
        """The titles of the dumps on standard output, in order, each checked
        to be followed by its analysis."""
        with open(out_path) as f:
            text = f.read()
        titles = [line[len("Title: "):] for line in text.splitlines() if line.startswith("Title: ")]
        self.assertEqual(text.count(" analysis details:\n"), len(titles), text[-2000:])
        return titles


class NextAndPreviousTest(LiveMovesTestCase):
    def test_keys_move_through_the_list_and_the_end_of_the_last_ends_the_program(self):
        # Songs of a minute: only the keys move on.
        proc, env, out = self.start([("alpha", 64, 31), ("bravo", 64, 31), ("charlie", 64, 31)])
        self.focus(proc, env)
        keys = ["n", "p", "Next", "Next", "Prior", "n", "n"]
        for i, key in enumerate(keys):
            subprocess.run(["xdotool", "key", "--delay", "0", key], env=env, timeout=5)
            time.sleep(0.6)
            if i + 1 < len(keys):
                self.assertIsNone(proc.poll(), "the program ended at key %d, %s" % (i, key))
        proc.wait(timeout=5)
        self.assertEqual(proc.returncode, 0)
        self.assertEqual(self.titles(out),
                         ["alpha", "bravo", "alpha", "bravo", "charlie", "bravo", "charlie"])

    def test_a_file_that_does_not_open_on_the_way_is_named_and_skipped(self):
        proc, env, out = self.start([("alpha", 64, 31), None, ("charlie", 64, 31)])
        self.focus(proc, env)
        subprocess.run(["xdotool", "key", "--delay", "0", "n"], env=env, timeout=5)
        time.sleep(0.6)
        self.assertIsNone(proc.poll(), "the program ended at the file that does not open")
        subprocess.run(["xdotool", "key", "--delay", "0", "Escape"], env=env, timeout=5)
        proc.wait(timeout=5)
        self.assertEqual(proc.returncode, 0)
        self.assertEqual(self.titles(out), ["alpha", "charlie"])
        with open(self.err_path) as f:
            skipped = [line for line in f.read().splitlines() if line.endswith(" (skipped)")]
        self.assertEqual(len(skipped), 1, skipped)
        self.assertIn("mods/1-broken.mod", skipped[0])

    def test_p_on_the_first_module_opens_it_again(self):
        proc, env, out = self.start([("alpha", 64, 31), ("bravo", 64, 31)])
        self.focus(proc, env)
        subprocess.run(["xdotool", "key", "--delay", "0", "p"], env=env, timeout=5)
        time.sleep(0.6)
        subprocess.run(["xdotool", "key", "--delay", "0", "Escape"], env=env, timeout=5)
        proc.wait(timeout=5)
        self.assertEqual(proc.returncode, 0)
        self.assertEqual(self.titles(out), ["alpha", "alpha"])


class SongEndTest(LiveMovesTestCase):
    def test_each_song_ends_into_the_next_and_the_last_ends_the_program(self):
        # Songs of about a second: 16 rows at 3 ticks a row.
        proc, _, out = self.start([("alpha", 16, 3), ("bravo", 16, 3), ("charlie", 16, 3)])
        proc.wait(timeout=20)
        self.assertEqual(proc.returncode, 0)
        self.assertEqual(self.titles(out), ["alpha", "bravo", "charlie"])

    def test_files_that_do_not_open_after_a_song_ends_are_skipped(self):
        for songs, titles in [([("alpha", 16, 3), None, ("charlie", 16, 3)], ["alpha", "charlie"]),
                              ([("alpha", 16, 3), ("bravo", 16, 3), None], ["alpha", "bravo"])]:
            with self.subTest(titles=titles):
                proc, _, out = self.start(songs)
                proc.wait(timeout=20)
                self.assertEqual(proc.returncode, 0)
                self.assertEqual(self.titles(out), titles)
                with open(self.err_path) as f:
                    self.assertEqual(f.read().count(" (skipped)\n"), 1)


if __name__ == "__main__":
    unittest.main()
