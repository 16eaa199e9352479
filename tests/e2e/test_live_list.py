"""End to end: the live program given folders and several files, and given
none where no demo lies in the working directory."""

import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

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



class KeyTapTest(SharedDisplayTestCase):
    def test_a_tap_shorter_than_a_frame_is_read(self):
        """xdotool presses and releases a key within a millisecond: the
        press must still count, though no frame saw the key down."""
        scratch = tempfile.mkdtemp(prefix="sivrel-e2e-")
        self.addCleanup(shutil.rmtree, scratch, True)
        env = dict(os.environ, DISPLAY=self.xserver.display, HOME=scratch)
        with open(os.path.join(scratch, ".asoundrc"), "w") as f:
            f.write("pcm.!default { type null }\n")
        proc = subprocess.Popen([harness.executable(), harness.demo_module()], cwd=scratch, env=env,
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                start_new_session=True)
        try:
            window = None
            end = time.monotonic() + 15
            while not window and proc.poll() is None and time.monotonic() < end:
                window = harness.find_window(env)
                time.sleep(0.05)
            self.assertIsNotNone(window, "no window")
            subprocess.run(["xdotool", "windowfocus", "--sync", window], env=env, timeout=5)
            time.sleep(0.3)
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
        finally:
            if proc.poll() is None:
                os.killpg(proc.pid, signal.SIGKILL)
                proc.wait()


if __name__ == "__main__":
    unittest.main()
