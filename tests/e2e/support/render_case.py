"""What the sivrel-render tests share: the program, a short written tune,
and a test case with a folder of its own."""

import os
import shutil
import subprocess
import tempfile
import unittest

import harness
import modbytes
import modformat


def renderer():
    return os.path.join(harness.build_dir(), "sivrel-render")


def tune(patterns=1):
    """`patterns` patterns, a note on every second row of channel 0 and on
    every eighth of channel 1, walking through the octave."""
    periods = (428, 381, 339, 320, 285, 254, 226, 214)
    pats = []
    for p in range(patterns):
        notes = [(r, 0, periods[(r // 2 + p) % 8], 1) for r in range(0, modformat.ROWS, 2)]
        notes += [(r, 1, periods[(r // 8) % 8] * 2, 1) for r in range(0, modformat.ROWS, 8)]
        pats.append(modbytes.pattern(notes))
    return modbytes.loop_first_sample(modbytes.module(order=tuple(range(patterns)), patterns=pats))


class RenderTestCase(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="sivrel-render-")
        self.addCleanup(shutil.rmtree, self.folder, True)

    def write(self, name, data):
        path = os.path.join(self.folder, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def render(self, *args, program=None):
        return subprocess.run([program or renderer(), *args], stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, text=True, timeout=300)

    def assert_only(self, folder, names):
        """Nothing but `names` in `folder`: no output, no temporary file left."""
        self.assertEqual(sorted(os.listdir(folder)), sorted(names))

    def modules_folder(self, names, data=None):
        """A folder "modules" holding a short tune under each of `names`."""
        modules = os.path.join(self.folder, "modules")
        os.makedirs(modules, exist_ok=True)
        for name in names:
            with open(os.path.join(modules, name), "wb") as f:
                f.write(data or tune())
        return modules

    def processes_left(self):
        """Command lines of running processes that name this test's folder:
        the renderer's children and its ffmpeg do."""
        left = []
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                with open("/proc/%s/cmdline" % pid, "rb") as f:
                    line = f.read().replace(b"\0", b" ").decode(errors="replace")
            except OSError:
                continue
            if self.folder in line:
                left.append(line)
        return left
