"""sivrel-render as batch systems run it: a video that exists is kept, an
output folder it cannot write is refused before any module, the exit status
tells files to leave from work lost, and a run that is killed leaves no
process behind and no temporary file that the next run does not remove,
while a run still writing, on this host or another, keeps its files."""

import os
import signal
import subprocess
import time
import unittest

import modbytes
from render_case import RenderTestCase, renderer, tune

TEMP_PREFIX = ".sivrel-"


def fnv1a64(name):
    """The name hash the shards go by."""
    h = 0xcbf29ce484222325
    for byte in name.encode():
        h = ((h ^ byte) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    return h


def temp_files(folder):
    return sorted(n for n in os.listdir(folder) if n.startswith(TEMP_PREFIX))


def host_command(host):
    """The renderer in a "host" of its own: new PID and UTS namespaces (and
    /proc), so its processes have the IDs and host name of another machine."""
    return ["unshare", "--pid", "--uts", "--fork", "--mount-proc", "sh", "-c",
            'hostname %s && exec "$0" "$@"' % host, renderer()]


def may_unshare(*flags):
    try:
        return subprocess.run(["unshare", *flags, "true"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              timeout=30).returncode == 0
    except (OSError, subprocess.TimeoutExpired):
        return False


class BatchTestCase(RenderTestCase):
    def start(self, args, command=None):
        """A run in a session of its own, so that its process group can be killed."""
        return subprocess.Popen((command or [renderer()]) + ["--scale", "1", *args], stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True, start_new_session=True)

    def wait_for_temp_files(self, proc, folder):
        """Until the run holds its video's and its sound's temporary files."""
        deadline = time.monotonic() + 60
        while not any(n.endswith(".wav") for n in temp_files(folder)) and proc.poll() is None \
                and time.monotonic() < deadline:
            time.sleep(0.01)
        self.assertEqual(len(temp_files(folder)), 2, "the run made no temporary files")
        return temp_files(folder)

    def wait_for_frames(self, proc):
        """Until frames go to ffmpeg: the progress line shows 10%."""
        for line in proc.stderr:
            if "10%" in line:
                return
        self.fail("the run ended before its progress reached 10%")

    def kill_group(self, proc):
        if proc.poll() is None:
            os.killpg(proc.pid, signal.SIGKILL)
        proc.communicate(timeout=60)


class BatchStatusTest(BatchTestCase):
    def test_a_video_that_exists_is_kept_without_force(self):
        module = self.write("tune.mod", tune())
        video = self.write("tune.mp4", b"an earlier video")
        kept = self.render("--seconds", "0.2", module, video)
        self.assertEqual((kept.returncode, kept.stdout), (0, ""), kept.stderr)
        self.assertEqual(kept.stderr, "sivrel-render: skipped, %s exists (--force renders it again)\n" % video)
        with open(video, "rb") as f:
            self.assertEqual(f.read(), b"an earlier video")
        forced = self.render("--force", "--seconds", "0.2", module, video)
        self.assertEqual(forced.returncode, 0, forced.stderr)
        with open(video, "rb") as f:
            self.assertNotEqual(f.read(), b"an earlier video")
        self.assert_only(self.folder, ["tune.mod", "tune.mp4"])

    def test_a_shard_with_a_text_file_named_mod_exits_zero(self):
        names = ["x.mod"] + ["song%d.mod" % k for k in range(6)]
        modules = self.modules_folder(names[1:])
        with open(os.path.join(modules, "x.mod"), "w") as f:
            f.write("notes for the next release\n" * 20)
        shard = fnv1a64("x.mod") % 2 + 1
        ours = sorted(n for n in names if fnv1a64(n) % 2 + 1 == shard)
        self.assertGreater(len(ours), 1, "the shard holds modules beside x.mod")
        out_dir = os.path.join(self.folder, "videos")
        done = self.render("--shard", "%d/2" % shard, "--seconds", "0.2", modules, out_dir)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        lines = done.stdout.splitlines()
        self.assertEqual([line.split(":")[0] for line in lines[:-1]], ours)
        self.assertRegex(lines[ours.index("x.mod")], r"^x\.mod: refused: ")
        self.assertEqual(lines[-1], "%d modules: %d rendered, 0 skipped, 1 refused, 0 failed"
                         % (len(ours), len(ours) - 1))

    def test_a_single_file_that_is_no_module_is_refused_with_status_zero(self):
        text = self.write("x.mod", b"notes\n" * 100)
        many = self.write("many.mod", modbytes.too_many_channels_module())
        for module in (text, many):
            with self.subTest(module=module):
                done = self.render("--seconds", "0.2", module, os.path.join(self.folder, "x.mp4"))
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertRegex(done.stderr, r"^sivrel-render: refused: .*\n$")
        self.assert_only(self.folder, ["x.mod", "many.mod"])

    def test_an_output_folder_it_cannot_write_is_refused_before_any_module(self):
        if not may_unshare("--mount"):
            self.skipTest("unshare --mount is not permitted here")
        modules = self.modules_folder(["a.mod", "b.mod"])
        out_dir = os.path.join(self.folder, "videos")
        os.mkdir(out_dir)
        # A read-only mount: it refuses root too, as a permission would not.
        done = subprocess.run(["unshare", "--mount", "sh", "-c",
                               'mount --bind -o ro "$1" "$1" && exec "$0" "$2" "$1"', renderer(), out_dir,
                               modules], capture_output=True, text=True, timeout=120)
        self.assertEqual(done.returncode, 1, done.stderr)
        self.assertEqual(done.stdout, "")
        self.assertEqual(done.stderr, "sivrel-render: cannot write to folder %s: Read-only file system\n" % out_dir)


class KilledRunTest(BatchTestCase):
    def test_a_killed_run_leaves_no_process_and_the_next_run_no_file(self):
        cases = [
            # (what, kill the whole process group? else the renderer alone)
            ("kill -9 of the run's process group", True),
            ("kill -9 of the renderer alone", False),
        ]
        for what, group in cases:
            with self.subTest(what):
                modules = self.modules_folder(["a.mod", "b.mod"])
                out_dir = os.path.join(self.folder, "videos-%s" % group)
                os.mkdir(out_dir)
                run = self.start(["--seconds", "20", modules, out_dir])
                try:
                    self.wait_for_frames(run)
                    left = temp_files(out_dir)
                    self.assertEqual(len(left), 2, "the video's and the sound's")
                    self.assertTrue([p for p in self.processes_left() if p.startswith("ffmpeg ")],
                                    "ffmpeg is at work")
                    if group:
                        os.killpg(run.pid, signal.SIGKILL)
                    else:
                        run.kill()
                    run.communicate(timeout=60)
                    time.sleep(1)
                    self.assertEqual(self.processes_left(), [], "processes outlived the run")
                finally:
                    self.kill_group(run)
                self.assertEqual(temp_files(out_dir), left, "a killed run cannot clean up")
                again = self.render("--seconds", "0.2", modules, out_dir)
                self.assertEqual(again.returncode, 0, again.stderr)
                self.assertIn("sivrel-render: removed %d temporary files that a stopped run left in %s\n"
                              % (len(left), out_dir), again.stderr)
                self.assert_only(out_dir, ["a.mp4", "b.mp4"])


class TwoHostsTest(BatchTestCase):
    """Runs on two "hosts" over one folder: PID and UTS namespaces of their own."""

    def setUp(self):
        super().setUp()
        if not may_unshare("--pid", "--uts", "--fork", "--mount-proc"):
            self.skipTest("unshare --pid --uts --mount-proc is not permitted here")
        self.out_dir = os.path.join(self.folder, "videos")
        os.mkdir(self.out_dir)
        self.long_song = self.modules_folder(["long.mod"], tune(4))
        self.short_song = os.path.join(self.folder, "short")
        os.mkdir(self.short_song)
        with open(os.path.join(self.short_song, "short.mod"), "wb") as f:
            f.write(tune())

    def other_host_run(self):
        return subprocess.run(host_command("render-host-b") + ["--seconds", "0.2", self.short_song, self.out_dir],
                              capture_output=True, text=True, timeout=120)

    def test_a_live_writer_on_another_host_keeps_its_files(self):
        # Long enough (seconds, even on an idle machine) for the other host's
        # run to start and finish meanwhile, however busy.
        writer = self.start(["--seconds", "25", self.long_song, self.out_dir], host_command("render-host-a"))
        try:
            writing = self.wait_for_temp_files(writer, self.out_dir)
            other = self.other_host_run()
            self.assertIsNone(writer.poll(), "the writer ended before the other host's run did")
            self.assertEqual(other.returncode, 0, other.stderr)
            self.assertNotIn("removed", other.stderr)
            self.assertEqual(sorted(set(writing) - set(temp_files(self.out_dir))), [],
                             "the other host's run removed a live writer's file")
            out, err = writer.communicate(timeout=300)
        finally:
            self.kill_group(writer)
        self.assertEqual(writer.returncode, 0, out + err)
        self.assert_only(self.out_dir, ["long.mp4", "short.mp4"])

    def test_a_killed_writers_files_are_removed_by_the_other_host(self):
        writer = self.start(["--seconds", "1200", self.long_song, self.out_dir], host_command("render-host-a"))
        try:
            left = self.wait_for_temp_files(writer, self.out_dir)
        finally:
            self.kill_group(writer)  # the host's first process: its whole PID namespace ends
        other = self.other_host_run()
        self.assertEqual(other.returncode, 0, other.stderr)
        self.assertIn("removed %d temporary files" % len(left), other.stderr)
        self.assert_only(self.out_dir, ["short.mp4"])


if __name__ == "__main__":
    unittest.main()
