"""End to end: the live program given folders and several files, and given
none where no demo lies in the working directory."""

import os
import shutil
import subprocess
import tempfile
import time
import unittest

import frame_log
import harness
from test_foundation import E2ETestCase, SharedDisplayTestCase

SKIPPED = " (skipped)"


def make_folder(workdir, files):
    """Writes `files` (name: bytes, or None for a copy of the demo) under
    workdir/mods."""
    for name, data in files.items():
        path = os.path.join(workdir, "mods", name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        if data is None:
            shutil.copy(harness.demo_module(), path)
        else:
            with open(path, "wb") as f:
                f.write(data)


class ModuleListTest(SharedDisplayTestCase):
    def run_folder(self, files, **kwargs):
        return self.run_sivrel(module=None, args=["mods"], xserver=self.xserver,
                               workdir_setup=lambda w: make_folder(w, files), **kwargs)

    def test_files_that_are_no_modules_are_named_one_line_each_and_skipped(self):
        result = self.run_folder({"a-notes.txt": b"not a module at all\n", "b-empty.mod": b"",
                                  "c/song.mod": None, "d-other.mod": None, ".hidden.mod": b"x"}, seconds=1.5)
        self.assertEqual(result.returncode, 0, result)
        self.assertIsNone(result.message)
        skipped = [line for line in result.stderr.splitlines() if line.endswith(SKIPPED)]
        self.assertEqual(len(skipped), 2, result.stderr)
        self.assertTrue(skipped[0].startswith("sivrel: ") and "mods/a-notes.txt" in skipped[0], skipped)
        self.assertIn("mods/b-empty.mod", skipped[1])
        self.assertIn("quorvela", result.stdout)  # the first module's dump: mods/c/song.mod

    def test_no_module_among_the_files(self):
        result = self.run_folder({"a.txt": b"text\n", "b.mod": b"\0" * 10})
        self.assertEqual(result.returncode, 1, result)
        self.assertEqual(result.message, "None of the 2 files given is a module that can be shown\n")
        self.assertEqual(result.stderr.count(SKIPPED), 2, result.stderr)
        self.assertEqual(result.stdout, "")

    def test_a_folder_without_files_ends_before_the_window(self):
        result = self.run_sivrel(module=None, args=["empty"], xserver=self.xserver,
                                 workdir_setup=lambda w: os.makedirs(os.path.join(w, "empty", "inner")))
        self.assertEqual(result.returncode, 1, result)
        self.assertFalse(result.window_seen)
        self.assertIn("sivrel: no files to play in the folder given\n", result.stderr)


class InstalledDemoTest(E2ETestCase):
    def test_without_quorvela2_mod_here_the_installed_demo_plays_and_is_named(self):
        scratch = tempfile.mkdtemp(prefix="sivrel-e2e-")
        demo = os.path.join(os.path.realpath(scratch), "share", "sivrel", "quorvela2.mod")
        os.makedirs(os.path.dirname(demo))
        shutil.copy(harness.demo_module(), demo)
        # A copy of the program in scratch/exe, whose installed places are
        # scratch/share/sivrel.
        result = self.run_sivrel(module=None, datafile=harness.default_datafile(), scratch=scratch, seconds=1.0)
        self.assertEqual(result.returncode, 0, result)
        self.assertIsNone(result.message)
        self.assertIn("sivrel: no quorvela2.mod in the working directory; playing the demo %s\n" % demo,
                      result.stderr)
        self.assertIn("quorvela", result.stdout)



class LiveKeysTestCase(SharedDisplayTestCase):
    def start_demo(self, extra_env=None, sound_file=None):
        """Starts the demo on the shared display, with its window focused;
        returns (process, environment). The process is killed at the end.
        With `sound_file`, the sound written goes there as well, as it is
        handed to ALSA (ALSA's null device takes it as fast as it comes)."""
        scratch = tempfile.mkdtemp(prefix="sivrel-e2e-")
        self.addCleanup(shutil.rmtree, scratch, True)
        env = dict(os.environ, DISPLAY=self.xserver.display, HOME=scratch, **(extra_env or {}))
        with open(os.path.join(scratch, ".asoundrc"), "w") as f:
            if sound_file:
                f.write('pcm.!default { type file slave.pcm "null" file "%s" format "raw" }\n' % sound_file)
            else:
                f.write("pcm.!default { type null }\n")
        proc = subprocess.Popen([harness.executable(), harness.demo_module()], cwd=scratch, env=env,
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                start_new_session=True)

        self.addCleanup(harness.kill_group, proc)
        window = harness.wait_for_window(proc, env)
        self.assertIsNotNone(window, "no window")
        subprocess.run(["xdotool", "windowfocus", "--sync", window], env=env, timeout=5)
        time.sleep(0.3)
        return proc, env

    def tap(self, env, key):
        """Presses and releases `key` at once; returns when it was sent."""
        at = time.monotonic()
        subprocess.run(["xdotool", "key", "--delay", "0", key], env=env, timeout=5)
        return at


class KeysTest(LiveKeysTestCase):
    def frames(self, log):
        """(time, order shown, position line) of each frame that drew one."""
        frames = []
        with open(log) as f:
            for line in f:
                when, _, _, text = line.rstrip("\n").split(" ", 3)
                shown = frame_log.POSITION_LINE.match(text)
                if shown:
                    frames.append((float(when), int(shown.group(2)), text))
        return frames

    def test_space_holds_the_picture_and_left_right_move_a_song_position(self):
        log = os.path.join(tempfile.mkdtemp(prefix="sivrel-e2e-"), "frames.log")
        self.addCleanup(shutil.rmtree, os.path.dirname(log), True)
        proc, env = self.start_demo(frame_log.environment(log))
        time.sleep(0.7)
        paused = self.tap(env, "space")
        time.sleep(1.5)
        resumed = self.tap(env, "space")
        time.sleep(0.7)
        right = self.tap(env, "Right")
        time.sleep(1.0)
        left = self.tap(env, "Left")
        time.sleep(1.0)
        self.tap(env, "Escape")
        proc.wait(timeout=5)
        self.assertEqual(proc.returncode, 0)
        frames = self.frames(log)

        def lines(start, end):
            return [text for when, _, text in frames if start <= when < end]
        # The picture moves, holds still from a frame or two after Space until
        # Space again, then moves on.
        self.assertGreater(len(set(lines(paused - 0.6, paused))), 5)
        held = lines(paused + 0.1, resumed)
        self.assertGreater(len(held), 60, "the frames went on while paused")
        self.assertEqual(len(set(held)), 1, "the picture moved while paused")
        self.assertGreater(len(set(lines(resumed + 0.2, right))), 5)

        def orders(start, end):
            return [order for when, order, _ in frames if start <= when < end]
        self.assertEqual(set(orders(right - 0.5, right)), {0})
        # The picture follows the seek once the sound of the new position
        # is heard.
        self.assertEqual(orders(right + 0.6, left)[-1:], [1], "Right did not move to position 1")
        self.assertEqual(orders(left + 0.6, left + 1.0)[-1:], [0], "Left did not move back to position 0")


class PauseSoundTest(LiveKeysTestCase):
    def test_while_paused_the_sound_written_is_silence(self):
        folder = tempfile.mkdtemp(prefix="sivrel-e2e-")
        self.addCleanup(shutil.rmtree, folder, True)
        sound = os.path.join(folder, "sound.raw")
        proc, env = self.start_demo(sound_file=sound)
        time.sleep(1.0)
        playing_from = os.path.getsize(sound)
        time.sleep(0.5)
        self.tap(env, "space")
        # What the stream and the device held when the key came is played out first.
        time.sleep(0.6)
        paused_from = os.path.getsize(sound)
        time.sleep(1.0)
        paused_to = os.path.getsize(sound)
        self.tap(env, "space")
        time.sleep(0.8)
        self.tap(env, "Escape")
        proc.wait(timeout=5)
        self.assertEqual(proc.returncode, 0)
        with open(sound, "rb") as f:
            data = f.read()
        words = lambda start, end: set(data[i:i + 2] for i in range(start - start % 2, end - 1, 2))
        self.assertGreater(len(words(playing_from, playing_from + 44100)), 100,
                           "no music before the pause, so its silence tells nothing")
        self.assertGreater(paused_to - paused_from, 44100, "the sound stopped being written while paused")
        self.assertEqual(len(words(paused_from, paused_to)), 1, "the sound went on while paused")
        self.assertGreater(len(words(paused_to + 44100, len(data))), 100, "the music did not come back")


class KeyTapTest(LiveKeysTestCase):
    def test_a_tap_shorter_than_a_frame_is_read(self):
        """xdotool presses and releases a key within a millisecond: the
        press must still count, though no frame saw the key down."""
        proc, env = self.start_demo()
        taps = 0
        while proc.poll() is None and taps < 5:
            subprocess.run(["xdotool", "key", "--delay", "0", "Escape"], env=env, timeout=5)
            taps += 1
            try:
                proc.wait(timeout=2)
            except subprocess.TimeoutExpired:
                pass
        self.assertEqual(proc.poll(), 0, "five taps of Escape did not end the program")
        self.assertEqual(taps, 1, "a tap of Escape was missed")


if __name__ == "__main__":
    unittest.main()
