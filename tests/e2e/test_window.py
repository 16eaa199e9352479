"""End to end, on a 1920x1080 screen: the window's size at a scale, full
screen with the scene between black bars and back, and the title naming the
song."""

import os
import shutil
import subprocess
import tempfile
import time
import unittest

import harness
from test_foundation import E2ETestCase

SCREEN = (1920, 1080)


def geometry(env, window):
    """(x, y, width, height) of `window`, from xwininfo."""
    out = subprocess.run(["xwininfo", "-id", window], env=env, capture_output=True, text=True, timeout=5).stdout
    values = {}
    for line in out.splitlines():
        key, _, value = line.strip().partition(":")
        values[key] = value.strip()
    return (int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"]),
            int(values["Width"]), int(values["Height"]))


def wait_for(condition, seconds=8.0):
    """True once `condition()` holds, polled until `seconds` have passed: a
    mode change on a loaded machine takes longer than on a quiet one."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if condition():
            return True
        time.sleep(0.1)
    return condition()


def screen_sized_windows(env):
    """The number of windows the size of the screen at its corner, mapped:
    Allegro's full screen is a window of its own over the program's."""
    out = subprocess.run(["xwininfo", "-root", "-tree"], env=env, capture_output=True, text=True, timeout=5).stdout
    ids = [line.split()[0] for line in out.splitlines() if " %dx%d+0+0" % SCREEN in line]
    mapped = 0
    for window in ids:
        info = subprocess.run(["xwininfo", "-id", window], env=env, capture_output=True, text=True, timeout=5).stdout
        mapped += "IsViewable" in info
    return mapped


def title(env, window):
    return subprocess.run(["xdotool", "getwindowname", window], env=env, capture_output=True, text=True,
                          timeout=5).stdout.strip()


class WindowTest(E2ETestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.xserver = harness.XServer(size="%dx%dx24" % SCREEN)

    @classmethod
    def tearDownClass(cls):
        cls.xserver.close()

    def start(self, *args):
        """Starts the demo with `args`; returns (process, environment, window)."""
        scratch = tempfile.mkdtemp(prefix="sivrel-e2e-")
        self.addCleanup(shutil.rmtree, scratch, True)
        env = dict(os.environ, DISPLAY=self.xserver.display, HOME=scratch)
        with open(os.path.join(scratch, ".asoundrc"), "w") as f:
            f.write("pcm.!default { type null }\n")
        proc = subprocess.Popen([harness.executable()] + list(args) + [harness.demo_module()], cwd=scratch,
                                env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL, start_new_session=True)

        self.addCleanup(harness.kill_group, proc)
        window = harness.wait_for_window(proc, env)
        self.assertIsNotNone(window, "no window")
        time.sleep(0.5)
        return proc, env, window

    def screenshot(self, env):
        folder = tempfile.mkdtemp(prefix="sivrel-e2e-")
        self.addCleanup(shutil.rmtree, folder, True)
        xwd, png = os.path.join(folder, "s.xwd"), os.path.join(folder, "s.png")
        self.assertTrue(harness.grab_screen(env, xwd) and harness.xwd_to_png(xwd, png))
        return harness.read_ppm(png)

    def quit(self, proc, env):
        subprocess.run(["xdotool", "windowfocus", "--sync", harness.find_window(env)], env=env, timeout=5)
        subprocess.run(["xdotool", "key", "--delay", "0", "Escape"], env=env, timeout=5)
        proc.wait(timeout=5)
        self.assertEqual(proc.returncode, 0)

    def test_scale_two_is_a_window_twice_the_scene_named_after_the_song(self):
        proc, env, window = self.start("--scale", "2")
        self.assertEqual(geometry(env, window)[2:], (1280, 960))
        self.assertEqual(title(env, window), "quorvela two - quorvela2.mod - sivrel")
        self.quit(proc, env)

    def test_f_fills_the_screen_with_bars_and_f_again_gives_the_window_back(self):
        proc, env, window = self.start("--scale", "1")
        self.assertEqual(geometry(env, window)[2:], (640, 480))
        self.assertEqual(screen_sized_windows(env), 0)
        subprocess.run(["xdotool", "windowfocus", "--sync", window], env=env, timeout=5)
        subprocess.run(["xdotool", "key", "--delay", "0", "f"], env=env, timeout=5)
        self.assertTrue(wait_for(lambda: screen_sized_windows(env) > 0), "no window covers the screen")
        time.sleep(0.5)
        width, height, pixels = self.screenshot(env)
        self.assertEqual((width, height), SCREEN)

        def at(x, y):
            i = (y * width + x) * 3
            return tuple(pixels[i:i + 3])
        # Scale 2 centred: bars 320 wide at the sides, 60 high above and below.
        for x, y in ((0, 500), (319, 500), (1600, 500), (1919, 500), (960, 0), (960, 59), (960, 1020)):
            self.assertEqual(at(x, y), (0, 0, 0), "no bar at %d,%d" % (x, y))
        self.assertNotEqual(at(320 + 10, 60 + 10), (0, 0, 0), "no scene inside the bars")
        subprocess.run(["xdotool", "key", "--delay", "0", "f"], env=env, timeout=5)
        self.assertTrue(wait_for(lambda: screen_sized_windows(env) == 0), "the full screen stayed")
        time.sleep(0.5)
        self.assertEqual(geometry(env, harness.find_window(env))[2:], (640, 480))
        width, height, pixels = self.screenshot(env)
        self.assertNotEqual(tuple(pixels[(300 * width + 300) * 3:][:3]), (0, 0, 0), "no scene in the window")
        self.quit(proc, env)


if __name__ == "__main__":
    unittest.main()
