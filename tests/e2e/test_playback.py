"""End to end: what the program plays is what its player (DUMB for the four-channel
MOD, libopenmpt for the rest) renders from the module, and
modules that stop the song's speed or loop one pattern for good keep the
program running and answering Escape.

(Running without a sound device is covered in test_foundation.)"""

import array
import shutil
import tempfile
import os
import subprocess
import unittest

import frame_log
import harness
import songs
import xmbytes
from helpers import helper

RATE = harness.SAMPLE_RATE
# The recording starts with the stream's first buffers of silence (about 5,000
# samples); a lag of up to a second and a half leaves room for a slow start.
MAX_LAG = 3 * RATE // 2
SPEED, BREAK_JUMP = 0xF, 0xB


class PlaybackTestCase(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        for path in (harness.executable(), helper("render_offline"), helper("align_sound")):
            if not os.access(path, os.X_OK):
                raise unittest.SkipTest("no %s; build first" % path)

    def run_sivrel(self, **kwargs):
        result = harness.run(**kwargs)
        self.addCleanup(result.cleanup)
        self.assertFalse(result.killed, "the program had to be killed: %r" % result)
        return result

    def assert_left_on_first_escape(self, result):
        self.assertEqual(result.returncode, 0, result)
        self.assertIsNone(result.message)
        # Each press is held and followed by 3 s of grace: one press means the
        # frame loop was still looking at the keyboard.
        self.assertEqual(result.escapes, 1, "Escape was not answered at once: %r" % result)
        self.assertEqual(result.stderr, "", "the program complained")

    def assert_frame_shown(self, png):
        self.assertGreater(harness.colour_count(png), 1, "the window shows one flat colour")

    def correlate(self, result, module, seconds, recording_from=0.0, render_from=0.0):
        """(lag, correlation) of the recording, from `recording_from` seconds
        on, with the player's offline render of `module`, over `seconds` of the
        render from `render_from` seconds into the song."""
        scratch = result.scratch
        module_path = os.path.join(scratch, "offline.mod")
        if isinstance(module, (bytes, bytearray)):
            with open(module_path, "wb") as f:
                f.write(module)
        else:
            module_path = module
        reference = os.path.join(scratch, "offline.raw")
        recording = os.path.join(scratch, "recording.raw")
        subprocess.run([helper("render_offline"), module_path, str(render_from + seconds + 2),
                        reference], check=True, timeout=60)
        if render_from:
            rendered = array.array("h")
            with open(reference, "rb") as f:
                rendered.frombytes(f.read())
            with open(reference, "wb") as f:
                rendered[int(render_from * RATE):].tofile(f)
        with open(recording, "wb") as f:
            samples = harness.read_capture(result.sound_raw)[int(recording_from * RATE):]
            array.array("h", samples).tofile(f)
        done = subprocess.run([helper("align_sound"), reference, recording, str(MAX_LAG),
                               str(int(seconds * RATE))],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=120)
        self.assertEqual(done.returncode, 0, "cannot align: %s" % done.stderr)
        fields = done.stdout.split()
        return int(fields[1]), float(fields[3])


class LoggedPlaybackTestCase(PlaybackTestCase):
    """Runs with the frame_log library preloaded (support/frame_log.py)."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        if not os.path.exists(frame_log.library()):
            raise unittest.SkipTest("no %s; build first" % frame_log.library())


class SoundTest(PlaybackTestCase):
    def test_demo_sounds_like_dumbs_own_render(self):
        window = 5.0
        result = self.run_sivrel(module=harness.demo_module(), seconds=window + 2.5)
        self.assertEqual(result.returncode, 0, result)
        lag, corr = self.correlate(result, harness.demo_module(), window)
        self.assertGreaterEqual(corr, 0.9, "recording (lag %d) unlike the offline render" % lag)


class XmTest(PlaybackTestCase):
    def test_xm_plays_as_its_player_renders_it_and_reports_to_the_end(self):
        """An XM in the module file's place: patterns of 48 and 80 rows over
        six channels, key offs. The program reads it by its content, prints
        the dump and the analysis to their ends and plays what libopenmpt renders."""
        cells = {}
        for row in range(0, 80, 4):
            cells[(row, 0)] = (xmbytes.note("C-3" if row % 8 else "G-2"), 1)
            cells[(row + 2, 5)] = (xmbytes.note(["C-5", "E-5", "G-5", "B-5"][row // 4 % 4]), 2, 0x30)
            cells[(row + 3, 5)] = (xmbytes.note("==="),)
        module = xmbytes.module(b"xm end to end", 6, [0, 1, 0],
                                [xmbytes.pattern(48, 6, cells), xmbytes.pattern(80, 6, cells)],
                                [xmbytes.instrument(b"bass", 64), xmbytes.instrument(b"lead", 16)])
        window = 5.0
        result = self.run_sivrel(module=module, seconds=window + 2.5)
        self.assert_left_on_first_escape(result)
        self.assertTrue(result.stdout.startswith("Title: xm end to end\n\nTracker: xmbytes\nChannels: 6\n"),
                        result.stdout[:200])
        self.assertIn("Pattern 1\n", result.stdout)
        self.assertIn("\nEND OF MODULE DATA\n", result.stdout)
        self.assertTrue(result.stdout.endswith("END OF ANALYSIS\n"), result.stdout[-200:])
        lag, corr = self.correlate(result, module, window)
        self.assertGreaterEqual(corr, 0.9, "recording (lag %d) unlike the offline render" % lag)


class SpeedZeroTest(PlaybackTestCase):
    def test_speed_zero_part_way_plays_on(self):
        # F00 on row 16 (about 1.9 s in): the player reports speed 0 from then on
        # and holds its row while the sound goes on.
        module = songs.song((0, 1), [songs.pattern([(16, SPEED, 0)]), songs.pattern(shift=1)])
        result = self.run_sivrel(module=module, seconds=4.5, screenshots_at=(3.5,))
        self.assert_left_on_first_escape(result)
        self.assertEqual(len(result.screenshots), 1)
        self.assert_frame_shown(result.screenshots[0])
        lag, corr = self.correlate(result, module, 3.5)
        self.assertGreaterEqual(corr, 0.9, "sound unlike the offline render's across the F00 (lag %d)" % lag)


class OnePatternLoopTest(PlaybackTestCase):
    """A pattern that plays again without an order change: the row clock runs
    far past one pattern's ticks, and the program must keep its row in range."""

    def check_loop(self, module, seconds):
        shots = (seconds - 6.0, seconds - 1.0)
        result = self.run_sivrel(module=module, seconds=seconds, screenshots_at=shots,
                                 timeout=seconds + 30)
        self.assert_left_on_first_escape(result)
        self.assertEqual(len(result.screenshots), 2)
        for png in result.screenshots:
            self.assert_frame_shown(png)
        first, last = (harness.read_ppm(p)[2] for p in result.screenshots)
        self.assertNotEqual(first, last, "the frame stood still for 5 s")
        # The song repeats exactly, so its last seconds sound like its first.
        for recording_from in (0.0, seconds - 5.0):
            lag, corr = self.correlate(result, module, 2.5, recording_from)
            self.assertGreaterEqual(corr, 0.9, "sound from %.0f s unlike the offline render's (lag %d)"
                                    % (recording_from, lag))

    def test_one_position_song_for_a_minute(self):
        # Speed 1: the pattern repeats every 1.28 s, about 45 times in a minute.
        module = songs.song((0,), [songs.pattern([(0, SPEED, 1)])])
        self.check_loop(module, 60.0)

    def test_jump_to_its_own_position(self):
        # B00 on the last row of position 0 jumps back to position 0: position 1
        # is never reached and the order never changes. Speed 2: 2.56 s a pass.
        module = songs.song((0, 1), [songs.pattern([(0, SPEED, 2), (63, BREAK_JUMP, 0)]),
                                     songs.pattern(shift=1)])
        self.check_loop(module, 12.0)


class NoSoundDeviceTest(LoggedPlaybackTestCase):
    def test_without_a_sound_device_the_song_goes_on_at_its_own_pace(self):
        """No sound device: the program says so once, in one line of its own,
        and the song plays silently by the wall clock, so the picture moves
        through it as fast as its offline render does."""
        seconds = 6.0
        scratch = tempfile.mkdtemp(prefix="sivrel-nosound-")
        self.addCleanup(shutil.rmtree, scratch, True)
        log = os.path.join(scratch, "frames.txt")
        module = harness.demo_module()
        result = self.run_sivrel(module=module, sound="missing", seconds=seconds,
                                 extra_env=frame_log.environment(log))
        self.assert_left_on_first_escape_complaining(result)
        frames = frame_log.read_frames(log)
        self.assertGreater(len(frames), 60, "too few frames logged")
        _, rows = frame_log.render_with_rows(module, seconds + 5, scratch)
        elapsed = frames[-1].time - frames[0].time
        expected = rows.position_at(int(elapsed * frame_log.RATE))
        self.assertIsNotNone(expected)
        moved = frames[-1].shown - frames[0].shown
        self.assertGreater(moved, 0, "the picture stayed at the song's start")
        self.assertLess(abs(moved - expected), max(2.0, 0.1 * expected),
                        "the picture moved %d rows in %.1f s; the song plays %.1f" % (moved, elapsed, expected))

    def assert_left_on_first_escape_complaining(self, result):
        self.assertEqual(result.returncode, 0, result)
        self.assertIsNone(result.message)
        self.assertEqual(result.escapes, 1, "Escape was not answered at once: %r" % result)
        self.assertRegex(result.stderr, r"\Asivrel: no sound device \(ALSA: [^\n]+\); playing without sound\n\Z")


if __name__ == "__main__":
    unittest.main()
