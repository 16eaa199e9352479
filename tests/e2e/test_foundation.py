"""End to end: the program starts, shows a frame, leaves on Escape, and every
start-up failure ends in a message and status 1 without hanging."""

import concurrent.futures
import os
import subprocess
import tempfile
import unittest

import harness
import modbytes
import modformat


class E2ETestCase(unittest.TestCase):
    """Skips everything when the program has not been built."""

    @classmethod
    def setUpClass(cls):
        if not os.access(harness.executable(), os.X_OK):
            raise unittest.SkipTest("no executable at %s; build first" % harness.executable())

    def run_sivrel(self, **kwargs):
        result = harness.run(**kwargs)
        self.addCleanup(result.cleanup)
        self.assertFalse(result.killed, "the program had to be killed: %r" % result)
        return result

    def assert_start_up_failure(self, result, message_part):
        self.assertEqual(result.returncode, 1, result)
        self.assertIsNotNone(result.message, "no message box: %r" % result)
        self.assertIn(message_part, result.message)
        self.assertEqual(result.stdout, "", "something was printed before the failure")


def side_by_side(run_case, cases, at_once=3):
    """Starts run_case(case) for every case, `at_once` at a time, and returns
    their futures in the order of `cases`: a run's exception is raised where
    its result is asked for. The program rests between frames, so runs that
    mostly wait on real time share the machine well; give each run an X
    server of its own (the harness finds the program's window by display)."""
    with concurrent.futures.ThreadPoolExecutor(at_once) as pool:
        return [pool.submit(run_case, case) for case in cases]


class SharedDisplayTestCase(E2ETestCase):
    """Runs a table of cases on one X server instead of starting one per run."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.xserver = harness.XServer()

    @classmethod
    def tearDownClass(cls):
        cls.xserver.close()


class DemoTest(E2ETestCase):
    def test_demo_shows_a_frame_and_leaves_on_escape(self):
        result = self.run_sivrel(module=harness.demo_module(), seconds=1.5, screenshots_at=(1.0,))
        self.assertEqual(result.returncode, 0, result)
        self.assertTrue(result.window_seen)
        self.assertIsNone(result.message)
        self.assertEqual(len(result.screenshots), 1)
        width, height, _ = harness.read_ppm(result.screenshots[0])
        self.assertEqual((width, height), (640, 480))
        self.assertGreater(harness.colour_count(result.screenshots[0]), 1,
                           "the window shows one flat colour")
        self.assertIn("quorvela", result.stdout)

    def test_without_a_sound_device_it_still_runs_and_leaves(self):
        # A sound device that cannot be opened only means no player: the scene
        # runs and Escape ends the program as usual.
        result = self.run_sivrel(module=harness.demo_module(), sound="missing", seconds=1.0)
        self.assertEqual(result.returncode, 0, result)
        self.assertIsNone(result.message)
        self.assertNotEqual(result.stdout, "")


class DatafileTest(E2ETestCase):
    def test_unloadable_datafile_names_the_path_tried(self):
        cases = [
            # (what, datafile, argv0, path expected in the message; None: the copy's own)
            ("missing", None, None, None),
            ("not a datafile", b"this is not an Allegro datafile\n", None, None),
            # A bare argv[0] (a program started through PATH) still finds the
            # executable's own folder: the system knows where it runs from.
            ("bare argv0", None, "sivrel", None),
        ]
        for what, datafile, argv0, expected in cases:
            with self.subTest(what):
                result = self.run_sivrel(module=harness.demo_module(), datafile=datafile,
                                         argv0=argv0, seconds=5)
                beside = os.path.join(os.path.dirname(result.exe), "sivrel2.dat")
                installed = os.path.join(os.path.dirname(os.path.dirname(result.exe)), "share", "sivrel",
                                         "sivrel2.dat")
                self.assertEqual(result.returncode, 1, result)
                if datafile is None:  # neither place holds one: both are named
                    self.assertEqual(result.message, "Error loading sivrel2.dat: it is neither at %s nor at %s!\n"
                                     % (beside, installed))
                else:
                    self.assertEqual(result.message, "Error loading %s!\n" % beside)
                self.assertEqual(result.stdout, "")


class NoDisplayTest(E2ETestCase):
    def test_without_display_fails_with_a_message(self):
        result = self.run_sivrel(module=harness.demo_module(), display=False, seconds=5)
        # A crash shows as a negative status (killed by a signal).
        self.assertEqual(result.returncode, 1, result)
        self.assertNotEqual(result.stderr.strip(), "")
        self.assertEqual(result.stdout, "")


def _module_is_a_directory(workdir):
    os.mkdir(os.path.join(workdir, harness.MODULE_NAME))


class ModuleFileTest(SharedDisplayTestCase):
    def test_bad_module_ends_start_up_with_a_message(self):
        two_patterns = modbytes.module(order=(0, 1))
        cut_in_last = modformat.HEADER_BYTES + modformat.PATTERN_BYTES + modformat.PATTERN_BYTES // 2
        cases = [
            ("missing", None, None),
            ("a directory", None, _module_is_a_directory),
            ("empty", b"", None),
            ("1083 bytes", modbytes.module()[:modformat.HEADER_BYTES - 1], None),
            ("cut inside the last pattern needed", two_patterns[:cut_in_last], None),
            ("song length 129", modbytes.module(song_length=129), None),
            ("order entry 128 within the song", modbytes.module(order=(0, 128), patterns=[modbytes.pattern()]), None),
        ]
        for what, module, setup in cases:
            with self.subTest(what):
                result = self.run_sivrel(module=module, workdir_setup=setup, seconds=10,
                                         xserver=self.xserver)
                self.assert_start_up_failure(result, harness.MODULE_NAME)

    def test_edge_modules_that_are_accepted_play_and_leave(self):
        past_song_end = bytearray(modbytes.module(order=(0,)))
        past_song_end[modformat.ORDER_AT + 1] = 128  # beyond the song length of 1: never played
        cases = [
            ("order entry 128 after the song", bytes(past_song_end)),
            ("ends right after the last pattern", modbytes.module(order=(0, 1), samples=False)),
            ("song length 128", modbytes.module(order=(0,) * 128)),
        ]
        for what, module in cases:
            with self.subTest(what):
                result = self.run_sivrel(module=module, seconds=1.0, xserver=self.xserver)
                self.assertEqual(result.returncode, 0, result)
                self.assertIsNone(result.message)
                self.assertNotEqual(result.stdout, "")


class ModuleArgumentTest(SharedDisplayTestCase):
    def test_the_module_given_is_shown_whatever_its_name_and_place(self):
        # A module under another name in another folder; quorvela2.mod in the
        # working directory must not be the one read.
        folder = self.enterContext(tempfile.TemporaryDirectory())
        path = os.path.join(folder, "-a tune.dat")
        with open(path, "wb") as f:
            f.write(modbytes.module(title=b"given by name"))
        result = self.run_sivrel(module=modbytes.module(title=b"from the workdir"), args=["--", path],
                                 seconds=1.0, xserver=self.xserver)
        self.assertEqual(result.returncode, 0, result)
        self.assertIsNone(result.message)
        self.assertIn("given by name", result.stdout)
        self.assertNotIn("from the workdir", result.stdout)
        self.assertIn("File %s analysis details" % path, result.stdout)

    def test_a_missing_module_given_fails_as_the_default_one_does(self):
        cases = [
            ("missing", "nowhere/song.xm", "Cannot open module file nowhere/song.xm: No such file or directory\n"),
        ]
        for what, path, message in cases:
            with self.subTest(what):
                result = self.run_sivrel(module=None, args=[path], seconds=10, xserver=self.xserver)
                self.assert_start_up_failure(result, message)


class CommandLineTest(E2ETestCase):
    """Arguments that end the program before Allegro starts: no display needed."""

    def run_bare(self, *args):
        return subprocess.run([harness.executable()] + list(args), env=dict(os.environ, DISPLAY=""),
                              stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=30)

    def test_help_version_and_usage_errors(self):
        usage = "Usage: sivrel [OPTIONS] [MODULE|FOLDER]..."
        cases = [
            # (arguments, status, text expected on stdout, on stderr)
            (["--help"], 0, usage, ""),
            (["--version"], 0, "sivrel ", ""),  # the number: the unit test
            (["--bogus"], 2, "", "sivrel: unknown option --bogus\nTry 'sivrel --help'.\n"),
            (["a.mod", "--scale", "9"], 2, "", "sivrel: --scale takes a whole number from 1 to 4, not '9'\n"
                                              "Try 'sivrel --help'.\n"),
            (["a.mod", "--help"], 0, usage, ""),
        ]
        for args, status, out, err in cases:
            with self.subTest(args=args):
                done = self.run_bare(*args)
                self.assertEqual(done.returncode, status, done.stderr)
                self.assertIn(out, done.stdout)
                if status == 2:
                    self.assertEqual(done.stderr, err)  # one line and the pointer: never the help
                    self.assertEqual(done.stdout, "")
                else:
                    self.assertEqual(done.stderr, "")

    def test_without_a_display_it_says_why(self):
        unused = next(n for n in range(4000, 5000) if not os.path.exists("/tmp/.X11-unix/X%d" % n))
        cases = [
            # (DISPLAY, the line on stderr)
            ("", "sivrel: cannot open the display: DISPLAY is not set\n"),
            (":%d" % unused, "sivrel: cannot open the display: no X server answers at :%d (" % unused),
        ]
        for display, line in cases:
            with self.subTest(display=display):
                done = subprocess.run([harness.executable(), harness.demo_module()],
                                      env=dict(os.environ, DISPLAY=display), stdin=subprocess.DEVNULL,
                                      capture_output=True, text=True, timeout=30)
                self.assertEqual(done.returncode, 1, done.stderr)
                self.assertTrue(done.stderr.startswith(line), done.stderr)
                self.assertEqual(done.stderr.count("\n"), 1, done.stderr)
                self.assertEqual(done.stdout, "")


if __name__ == "__main__":
    unittest.main()
