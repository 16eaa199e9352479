"""sivrel-render DIR OUTDIR: every module of a folder, one report line each,
shards side by side, runs in namespaces of their own, and a stop signal."""

import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

import modbytes
from render_case import RenderTestCase, renderer, tune


class FolderRenderTest(RenderTestCase):
    """sivrel-render DIR OUTDIR: every module file of a folder, one line each."""

    def test_folder_of_good_refused_foreign_and_done_modules(self):
        modules = os.path.join(self.folder, "modules")
        out_dir = os.path.join(self.folder, "videos")
        os.mkdir(modules)
        os.mkdir(out_dir)
        for name, data in (("a_tune.mod", tune()), ("b_many.mod", modbytes.too_many_channels_module()),
                           ("c_notes.txt", b"not a module"), ("d_done.mod", tune())):
            with open(os.path.join(modules, name), "wb") as f:
                f.write(data)
        done_video = os.path.join(out_dir, "d_done.mp4")
        with open(done_video, "wb") as f:
            f.write(b"rendered before")

        first = self.render("--seconds", "0.5", modules, out_dir)
        self.assertEqual(first.returncode, 0, first.stderr)
        lines = first.stdout.strip().splitlines()
        self.assertEqual(len(lines), 5, first.stdout)
        self.assertRegex(lines[0], r"^a_tune\.mod: rendered in \d+\.\d s to .*/videos/a_tune\.mp4$")
        self.assertRegex(lines[1], r"^b_many\.mod: refused: .*has 33 channels")
        self.assertRegex(lines[2], r"^c_notes\.txt: refused: .*c_notes\.txt is too short")
        self.assertRegex(lines[3], r"^d_done\.mod: skipped, .*/videos/d_done\.mp4 exists$")
        self.assertEqual(lines[4], "4 modules: 1 rendered, 1 skipped, 2 refused, 0 failed")
        self.assertIn("[1/4] 100%", first.stderr, "progress names the module's number of the total")
        self.assert_only(out_dir, ["a_tune.mp4", "d_done.mp4"])
        with open(done_video, "rb") as f:
            self.assertEqual(f.read(), b"rendered before")

        again = self.render("--seconds", "0.5", modules, out_dir)
        self.assertEqual(again.returncode, 0, again.stderr)
        self.assertIn("a_tune.mod: skipped", again.stdout)
        self.assertIn("4 modules: 0 rendered, 2 skipped, 2 refused, 0 failed", again.stdout)

        forced = self.render("--force", "--seconds", "0.5", modules, out_dir)
        self.assertIn("4 modules: 2 rendered, 0 skipped, 2 refused, 0 failed", forced.stdout)
        self.assert_only(out_dir, ["a_tune.mp4", "d_done.mp4"])

    def test_every_module_gets_a_video_of_its_own(self):
        longest = "x" * 235 + ".mod"  # 239 characters: its video's name fits, and its temporary files' must
        modules = self.modules_folder(["tune", "tune.mod", "b.mod", longest])
        out_dir = os.path.join(self.folder, "videos")
        os.makedirs(os.path.join(out_dir, "b.mp4"))  # no video: not to be skipped as one
        done = self.render("--scale", "1", "--seconds", "0.2", modules, out_dir)
        self.assertEqual(done.returncode, 1, done.stderr)
        rendered = r"rendered in \d+\.\d s to " + out_dir + "/"
        expected = [
            # (module, its line after "module: ")
            ("b.mod", "failed: " + out_dir + r"/b\.mp4: the output is a directory"),
            ("tune", rendered + r"tune\.mp4"),
            ("tune.mod", rendered + r"tune\.mod\.mp4"),
            (longest, rendered + "x{235}" + r"\.mp4"),
        ]
        lines = done.stdout.strip().splitlines()
        self.assertEqual(len(lines), len(expected) + 1, done.stdout)
        for line, (module, rest) in zip(lines, expected):
            self.assertRegex(line, "^" + module.replace(".", r"\.") + ": " + rest + "$")
        self.assertEqual(lines[-1], "4 modules: 3 rendered, 0 skipped, 0 refused, 1 failed")
        self.assert_only(out_dir, ["b.mp4", "tune.mp4", "tune.mod.mp4", "x" * 235 + ".mp4"])

    def test_a_folder_can_be_its_own_output_folder(self):
        modules = self.modules_folder(["tune.mod"])
        with open(os.path.join(modules, "older.mkv"), "wb") as f:
            f.write(b"a video of another run")
        first = self.render("--seconds", "0.2", modules, modules)
        self.assertEqual(first.returncode, 0, first.stdout + first.stderr)
        self.assertEqual(first.stdout.strip().splitlines()[-1], "1 module: 1 rendered, 0 skipped, 0 refused, 0 failed")
        # The second run takes its own video for none of the modules.
        again = self.render("--seconds", "0.2", modules, os.path.join(modules, "."))
        self.assertEqual(again.returncode, 0, again.stdout + again.stderr)
        self.assertEqual(again.stdout.strip().splitlines()[-1], "1 module: 0 rendered, 1 skipped, 0 refused, 0 failed")
        self.assert_only(modules, ["tune.mod", "tune.mp4", "older.mkv"])

    def test_three_shards_at_once_render_every_module_once(self):
        # Shards 1, 3, 2 and 2 of 3: each shard has work.
        names = ["%s.mod" % n for n in ("alpha", "bravo", "delta", "echo")]
        modules = self.modules_folder(names)
        out_dir = os.path.join(self.folder, "videos")  # made by whichever shard comes first
        shards = [subprocess.Popen([renderer(), "--shard", "%d/3" % k, "--scale", "1", "--seconds", "0.2",
                                    modules, out_dir], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   text=True) for k in (1, 2, 3)]
        rendered = []
        for k, shard in enumerate(shards, 1):
            out, err = shard.communicate(timeout=300)
            with self.subTest(shard=k):
                self.assertEqual(shard.returncode, 0, out + err)
                lines = out.strip().splitlines()
                rendered += [line.split(":")[0] for line in lines[:-1]]
                self.assertRegex(lines[-1], r"^%d modules?: %d rendered, 0 skipped, 0 refused, 0 failed$"
                                 % (len(lines) - 1, len(lines) - 1))
        self.assertEqual(sorted(rendered), names)
        self.assert_only(out_dir, [n.replace(".mod", ".mp4") for n in names])

    def test_folder_of_good_modules_exits_zero_and_makes_outdir(self):
        modules = os.path.join(self.folder, "modules")
        os.mkdir(modules)
        with open(os.path.join(modules, "tune.mod"), "wb") as f:
            f.write(tune())
        out_dir = os.path.join(self.folder, "new")
        done = self.render("--seconds", "0.5", modules, out_dir)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stdout.strip().splitlines()[-1], "1 module: 1 rendered, 0 skipped, 0 refused, 0 failed")
        self.assert_only(out_dir, ["tune.mp4"])

    def test_long_names_and_line_ends_give_one_line_each(self):
        # A name the file system takes whose video's name it does not
        # (".mp4" added to 255 bytes), refused before its render; a line end
        # and a tab shown escaped, one line per module.
        long_name = "y" * 255
        names = [long_name, "new\nline.mod", "tab\tbed.mod"]
        modules = self.modules_folder(names)
        out_dir = os.path.join(self.folder, "videos")
        done = self.render("--scale", "1", "--seconds", "0.2", modules, out_dir)
        self.assertEqual(done.returncode, 1, done.stderr)
        lines = done.stdout.splitlines()
        self.assertEqual(len(lines), 4, done.stdout)
        rendered = r": rendered in \d+\.\d s to " + out_dir + "/"
        self.assertRegex(lines[0], r"^new\\nline\.mod" + rendered + r"new\\nline\.mp4$")
        self.assertRegex(lines[1], r"^tab\\tbed\.mod" + rendered + r"tab\\tbed\.mp4$")
        self.assertEqual(lines[2], "%s: failed: Module file %s/%s: the name of its video in %s would be 259 bytes "
                                   "long; that folder takes names of at most 255 bytes"
                         % (long_name, modules, long_name, out_dir))
        self.assertNotIn("[3/3]", done.stderr, "the long name was refused before its render")
        self.assert_only(out_dir, ["new\nline.mp4", "tab\tbed.mp4"])

        one = self.render("--seconds", "0.2", os.path.join(modules, "tab\tbed.mod"),
                          os.path.join(self.folder, "z" * 256 + ".mp4"))
        self.assertEqual(one.returncode, 1, one.stderr)
        self.assertEqual(one.stderr, "sivrel-render: Module file %s/tab\\tbed.mod: the name of its video in %s "
                                     "would be 260 bytes long; that folder takes names of at most 255 bytes\n"
                         % (modules, self.folder))

    def test_runs_in_their_own_namespaces_keep_to_their_own_files(self):
        # Two shards in containers of one host name, each its own PID
        # namespace, so their first child has the same process ID: one
        # refuses a module while the other writes its video into the folder
        # they share, which must land.
        namespaced = ["unshare", "--pid", "--uts", "--fork", "sh", "-c",
                      'hostname render-pod-0123456789abcdef0123456789abcdef && exec "$0" "$@"', renderer()]
        try:
            allowed = subprocess.run(namespaced[:4] + ["true"], stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL, timeout=30).returncode == 0
        except (OSError, subprocess.TimeoutExpired):
            allowed = False
        if not allowed:
            self.skipTest("unshare --pid --uts is not permitted here")
        good = os.path.join(self.folder, "good")
        bad = os.path.join(self.folder, "bad")
        out_dir = os.path.join(self.folder, "videos")
        # The writing run renders long enough (seconds, even on an idle
        # machine) for the other to start and refuse meanwhile, however busy.
        for folder, name, data in ((good, "good.mod", tune(4)), (bad, "bad.mod", modbytes.too_many_channels_module())):
            os.makedirs(folder)
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)
        os.mkdir(out_dir)
        writer = subprocess.Popen(namespaced + ["--scale", "1", "--seconds", "25", good, out_dir],
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                  start_new_session=True)
        try:
            deadline = time.monotonic() + 60
            while not os.listdir(out_dir) and writer.poll() is None and time.monotonic() < deadline:
                time.sleep(0.01)
            self.assertTrue(os.listdir(out_dir), "the writing run made no temporary file")
            refusing = subprocess.run(namespaced + [bad, out_dir], stdout=subprocess.PIPE,
                                      stderr=subprocess.PIPE, text=True, timeout=120)
            self.assertIsNone(writer.poll(), "the writing run ended before the other refused")
            out, err = writer.communicate(timeout=300)
        finally:
            if writer.poll() is None:
                os.killpg(writer.pid, signal.SIGKILL)
                writer.communicate()
        self.assertEqual(refusing.returncode, 0, refusing.stderr)
        self.assertRegex(refusing.stdout, r"^bad\.mod: refused: .*has 33 channels; ")
        self.assertEqual(writer.returncode, 0, out + err)
        self.assertRegex(out, r"^good\.mod: rendered in ")
        self.assert_only(out_dir, ["good.mp4"])


class RenderStopTest(RenderTestCase):
    """A stop signal ends a run at once, with 128 + the signal as its status,
    and leaves no video, no temporary file and no ffmpeg behind."""

    FRAMES = "while frames are encoded"
    SOUND = "in the sound pass"  # of 20 minutes of sound, which takes seconds
    # Seconds a stopped run may take to end: far less than what is left of
    # its render, so a run that finishes its module instead shows.
    ENDS_WITHIN = 3

    def start(self, args):
        return subprocess.Popen([renderer(), "--scale", "1", *args], stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True, start_new_session=True)

    def wait_for(self, proc, when, out_dir):
        """Until the run is `when`: the sound pass begins as soon as the
        temporary files are made, and frames are encoded once the progress
        line shows 10%."""
        if when == self.SOUND:
            deadline = time.monotonic() + 60
            while not os.listdir(out_dir) and proc.poll() is None and time.monotonic() < deadline:
                time.sleep(0.01)
            self.assertTrue(os.listdir(out_dir), "no temporary file was made")
            return
        for line in proc.stderr:
            if "10%" in line:
                return
        self.fail("the run ended before its progress reached 10%")

    def test_a_stop_signal_ends_the_run_and_leaves_nothing(self):
        cases = [
            # (what, a folder's run?, signal, sent to the whole process group as a terminal does?, when)
            ("folder, SIGTERM to the renderer alone", True, signal.SIGTERM, False, self.FRAMES),
            ("folder, terminal closed", True, signal.SIGHUP, True, self.FRAMES),
            ("folder, Ctrl-\\", True, signal.SIGQUIT, True, self.FRAMES),
            ("folder, Ctrl-C", True, signal.SIGINT, True, self.SOUND),
            ("one module, SIGTERM", False, signal.SIGTERM, False, self.FRAMES),
            ("one module, Ctrl-C", False, signal.SIGINT, True, self.SOUND),
        ]
        for what, folder_run, sig, to_group, when in cases:
            with self.subTest(what, when=when):
                case_dir = tempfile.mkdtemp(dir=self.folder)
                module = os.path.join(case_dir, "a.mod")
                with open(module, "wb") as f:
                    f.write(tune())
                out_dir = os.path.join(case_dir, "videos")
                os.mkdir(out_dir)
                if folder_run:
                    shutil.copy(module, os.path.join(case_dir, "b.mod"))
                seconds = "1200" if when == self.SOUND else "20"
                proc = self.start(["--seconds", seconds, case_dir if folder_run else module,
                                   out_dir if folder_run else os.path.join(out_dir, "a.mp4")])
                try:
                    self.wait_for(proc, when, out_dir)
                    if to_group:
                        os.killpg(proc.pid, sig)
                    else:
                        proc.send_signal(sig)
                    try:
                        proc.wait(timeout=self.ENDS_WITHIN)
                    except subprocess.TimeoutExpired:
                        self.fail("still running %d s after %s" % (self.ENDS_WITHIN, sig.name))
                    out, err = proc.communicate(timeout=60)
                finally:
                    if proc.poll() is None:
                        os.killpg(proc.pid, signal.SIGKILL)
                        proc.communicate()
                self.assertEqual(proc.returncode, 128 + sig, err)
                if folder_run:
                    self.assertEqual(out.splitlines(), [
                        "a.mod: interrupted",
                        "2 modules: 0 rendered, 0 skipped, 0 refused, 0 failed, 2 left: interrupted by "
                        + sig.name])
                else:
                    self.assertTrue(err.rstrip().endswith(": interrupted"), err)
                self.assert_only(out_dir, [])
                self.assertEqual(self.processes_left(), [])


if __name__ == "__main__":
    unittest.main()
