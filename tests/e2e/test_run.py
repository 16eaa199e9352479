"""End to end: `./run MODULE`, mostly without a display.

The script runs on this build (SIVREL_BUILD_DIR: nothing is configured or
built), installs nothing (SIVREL_SKIP_INSTALL), leaves its results in a scratch
folder instead of out/ (SIVREL_OUT) and runs for two seconds
(SIVREL_RUN_SECONDS). Its TMPDIR is a folder of the test's own, so the
harness's scratch folder (the program's working directory among it) can be
seen and must be gone afterwards."""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

import harness
import modbytes
import modformat
import songs
from test_foundation import E2ETestCase

RUN = os.path.join(harness.ROOT, "run")
RUN_SECONDS = "2"
TOO_MANY_CHANNELS_MESSAGE = "Module file %s has 33 channels; a module of 1 to 32 channels can be shown"


def titled_song(title):
    """A two-position fixture song whose module title is `title`."""
    return songs.song((0, 1), [songs.pattern(), songs.pattern(shift=1)], title=title)


class RunModuleTest(E2ETestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="sivrel-run-test-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.songs_dir = os.path.join(self.dir, "songs")
        self.out = os.path.join(self.dir, "out")
        self.tmp = os.path.join(self.dir, "tmp")
        os.mkdir(self.songs_dir)
        os.mkdir(self.tmp)

    def environment(self, seconds=RUN_SECONDS):
        env = dict(os.environ)
        for name in ("DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY"):
            env.pop(name, None)
        env.update(SIVREL_BUILD_DIR=harness.build_dir(), SIVREL_SKIP_INSTALL="1",
                   SIVREL_OUT=self.out, SIVREL_RUN_SECONDS=seconds, SIVREL_VIDEO_SECONDS="1",
                   TMPDIR=self.tmp,
                   PYTHONDONTWRITEBYTECODE="1")
        return env

    def write_song(self, name, data):
        path = os.path.join(self.songs_dir, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def run_script(self, argument, timeout=120):
        """Runs ./run ARGUMENT (None: no argument) from the songs folder; the
        CompletedProcess. A run still going after `timeout` seconds is killed
        with all it started and fails the test."""
        proc = subprocess.Popen([RUN] + ([argument] if argument is not None else []),
                                cwd=self.songs_dir, env=self.environment(),
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True, start_new_session=True)
        try:
            stdout, stderr = proc.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            os.killpg(proc.pid, signal.SIGKILL)
            proc.communicate()
            self.fail("./run %r did not end within %d s" % (argument, timeout))
        return subprocess.CompletedProcess(proc.args, proc.returncode, stdout, stderr)

    def read_out(self, name):
        with open(os.path.join(self.out, name)) as f:
            return f.read()

    def assert_nothing_left_in_tmp(self):
        self.assertEqual(os.listdir(self.tmp), [], "the harness's scratch folder was left behind")

    def assert_shown_from(self, stdout, path):
        """The program was handed this path itself: its dump names it."""
        self.assertIn("File %s analysis details" % path, stdout)

    def test_given_module_is_shown_whatever_its_name(self):
        cases = [
            # (what, file name, argument as typed in the songs folder)
            ("blank in the name, relative path", "my song.mod", "my song.mod"),
            ("leading dash", "-song.mod", "-song.mod"),
            ("quotes and a dollar, absolute path", "it's \"$HOME\".mod", None),
            ("a newline ending the name", "tune.mod\n", "tune.mod\n"),
        ]
        for i, (what, name, argument) in enumerate(cases):
            with self.subTest(what):
                title = b"run case %d" % i
                data = titled_song(title)
                path = self.write_song(name, data)
                done = self.run_script(argument or path)
                self.assertEqual(done.returncode, 0, done)
                # Only the video renderer's progress, a line every 10 %.
                self.assertEqual([line for line in done.stderr.splitlines()
                                  if not re.match(r"^ *\d+%  \d+:\d\d of ", line)], [])
                self.assertGreater(os.path.getsize(os.path.join(self.out, "sivrel.mp4")), 0)
                self.assertTrue(self.read_out("stdout.txt").startswith("Title: %s\n" % title.decode()),
                                self.read_out("stdout.txt")[:200])
                self.assert_shown_from(self.read_out("stdout.txt"), path)
                for n in (1, 2, 3):
                    picture = harness.read_ppm(os.path.join(self.out, "screenshot-%d.png" % n))
                    self.assertIsNotNone(picture, "screenshot-%d.png missing or unreadable" % n)
                    self.assertEqual(picture[:2], (640, 480))
                with open(path, "rb") as f:
                    self.assertEqual(f.read(), data, "the given module was changed")
                self.assertEqual(sorted(os.listdir(self.songs_dir)), [name],
                                 "something was written beside the module")
                self.assert_nothing_left_in_tmp()
                os.remove(path)

    def test_without_a_module_the_demo_is_shown(self):
        done = self.run_script(None)
        self.assertEqual(done.returncode, 0, done)
        self.assertIn("Title: quorvela", self.read_out("stdout.txt"))
        self.assert_shown_from(self.read_out("stdout.txt"), harness.demo_module())
        self.assertGreater(os.path.getsize(os.path.join(self.out, "sivrel.mp4")), 0)
        self.assertEqual(os.listdir(self.songs_dir), [], "something was written in the caller's folder")
        self.assert_nothing_left_in_tmp()

    def test_with_a_display_the_window_shows_the_module_until_escape(self):
        path = self.write_song("shown.mod", titled_song(b"in a window"))
        # The sound goes nowhere; a file, not a pipe, takes the dump while no one reads.
        home = os.path.join(self.dir, "home")
        os.mkdir(home)
        with open(os.path.join(home, ".asoundrc"), "w") as f:
            f.write("pcm.!default { type null }\n")
        env = dict(self.environment(), HOME=home)
        with harness.XServer() as xserver, open(os.path.join(self.dir, "stdout.txt"), "w+") as out, \
                open(os.path.join(self.dir, "stderr.txt"), "w+") as err:
            proc = subprocess.Popen([RUN, "shown.mod"], cwd=self.songs_dir,
                                    env=dict(env, DISPLAY=xserver.display),
                                    stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                                    start_new_session=True)
            try:
                env = dict(env, DISPLAY=xserver.display)
                deadline = time.monotonic() + 30
                window = None
                while window is None and proc.poll() is None and time.monotonic() < deadline:
                    time.sleep(0.1)
                    window = harness.find_window(env)
                self.assertIsNotNone(window, "no window appeared")
                time.sleep(0.5)
                harness.press_escape(env, window)
                proc.wait(timeout=30)
            finally:
                if proc.poll() is None:
                    os.killpg(proc.pid, signal.SIGKILL)
                    proc.wait()
            out.seek(0)
            err.seek(0)
            stdout, stderr = out.read(), err.read()
        self.assertEqual(proc.returncode, 0, stderr)
        self.assertIn("Title: in a window\n", stdout)
        self.assert_shown_from(stdout, path)
        self.assertEqual(os.listdir(self.songs_dir), ["shown.mod"], "something was written beside the module")
        self.assertFalse(os.path.exists(self.out), "a windowed run left headless results")
        self.assert_nothing_left_in_tmp()

    def test_path_that_is_not_a_readable_file_ends_at_once(self):
        os.mkdir(os.path.join(self.songs_dir, "a folder.mod"))
        os.mkfifo(os.path.join(self.songs_dir, "pipe.mod"))
        cases = [
            # (what, argument)
            ("missing", "no such song.mod"),
            ("missing, leading dash", "-missing.mod"),
            ("a directory", "a folder.mod"),
            # Reading a FIFO would wait for a writer for ever.
            ("a named pipe", "pipe.mod"),
        ]
        for what, argument in cases:
            with self.subTest(what):
                done = self.run_script(argument)
                self.assertEqual(done.returncode, 1, done)
                lines = done.stderr.splitlines()
                self.assertEqual(len(lines), 1, done.stderr)
                self.assertIn(argument, lines[0])
                # Nothing was installed, built or run before the check.
                self.assertEqual(done.stdout, "")
                self.assertFalse(os.path.exists(self.out))
                self.assert_nothing_left_in_tmp()

    def assert_refused(self, done, message):
        """Status 1, the program's message on ./run's standard error, no dump."""
        self.assertEqual(done.returncode, 1, done)
        self.assertIn(message.rstrip("\n"), done.stderr.splitlines(), done.stderr)
        self.assertEqual(self.read_out("stdout.txt"), "")
        self.assert_nothing_left_in_tmp()

    def test_refused_module_passes_the_programs_message_on(self):
        path = self.write_song("cut.mod", modbytes.module()[:modformat.HEADER_BYTES - 1])
        with harness.run(args=["--", path], seconds=10) as direct:
            self.assertEqual(direct.returncode, 1, direct)
            self.assertIsNotNone(direct.message, direct)
            self.assertIn(path, direct.message)
        done = self.run_script(path)
        self.assert_refused(done, direct.message)

    def test_module_of_too_many_channels_is_refused_at_start_up(self):
        path = self.write_song("many.mod", modbytes.too_many_channels_module())
        done = self.run_script(path)
        self.assert_refused(done, TOO_MANY_CHANNELS_MESSAGE % path)

    def test_interrupted_run_leaves_nothing_behind(self):
        cases = [
            # (what, signal sent to the whole process group of ./run)
            ("Ctrl-C", signal.SIGINT),
            ("terminal closed", signal.SIGHUP),
            ("terminated", signal.SIGTERM),
        ]
        path = self.write_song("long.mod", titled_song(b"interrupted"))
        for what, sig in cases:
            with self.subTest(what):
                status = self.interrupt_run(path, sig)
                self.assertNotEqual(status, 0)
                self.assert_nothing_left_in_tmp()
                self.assertEqual(self.processes_left(), [], "processes of the run outlived it")

    def interrupt_run(self, path, sig):
        """Starts ./run PATH for a long headless run, sends `sig` to its process
        group once the program is running, and returns the exit status."""
        proc = subprocess.Popen([RUN, path], cwd=self.songs_dir, env=self.environment("30"),
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, start_new_session=True)
        try:
            deadline = time.monotonic() + 30
            while time.monotonic() < deadline and not self.harness_started():
                time.sleep(0.1)
            self.assertTrue(self.harness_started(), "the headless run never started")
            time.sleep(1.0)
            os.killpg(proc.pid, sig)
            return proc.wait(timeout=30)
        finally:
            if proc.poll() is None:
                os.killpg(proc.pid, signal.SIGKILL)
                proc.wait()

    def processes_left(self):
        """Command lines of processes whose environment names this test's TMPDIR:
        everything ./run started (Xvfb, the program, xmessage) inherits it."""
        marker = ("TMPDIR=" + self.tmp).encode()
        left = []
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                with open("/proc/%s/environ" % pid, "rb") as f:
                    if marker not in f.read().split(b"\0"):
                        continue
                with open("/proc/%s/cmdline" % pid, "rb") as f:
                    left.append(f.read().replace(b"\0", b" ").decode("utf-8", "replace"))
            except OSError:
                pass
        return left

    def harness_started(self):
        return any(n.startswith("sivrel-e2e-") for n in os.listdir(self.tmp))


if __name__ == "__main__":
    unittest.main()
