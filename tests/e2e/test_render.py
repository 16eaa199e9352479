"""sivrel-render MODULE OUTPUT.mp4 on short written modules: what ffprobe sees,
how the sound compares with DUMB's own render and where it is panned, whether
a decoded frame is the frame the scene code draws (byte for byte in the
lossless master), and how it fails."""

import array
import json
import os
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

import harness
import modbytes
import modformat
from helpers import helper

VIDEO_RATE = 48000  # the video's sound: stereo AAC-LC
REFERENCE_RATE = 44100  # render_offline's: mono, as the live player plays
FPS = 60
ROW_SECONDS = 6 / 50.0  # speed 6, tempo 125: a row lasts 0.12 s
SECONDS_PER_PATTERN = modformat.ROWS * ROW_SECONDS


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


def decoded_frame(video, index):
    """Frame `index` of `video` as raw RGB24."""
    return subprocess.run(["ffmpeg", "-v", "error", "-i", video, "-vf", "select=eq(n\\,%d)" % index,
                           "-vframes", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                          stdout=subprocess.PIPE, check=True, timeout=60).stdout


def drawn_frame(module, index, folder):
    """Frame `index` as the scene code draws it for `module`, raw RGB24."""
    path = os.path.join(folder, "still-%d.rgb" % index)
    subprocess.run([helper("render_still"), harness.default_datafile(), module, str(index), path],
                   check=True, timeout=60)
    with open(path, "rb") as f:
        return f.read()


def probe(video):
    out = subprocess.run(["ffprobe", "-v", "error", "-show_streams", "-show_format", "-of", "json", video],
                         stdout=subprocess.PIPE, check=True, timeout=60).stdout
    return json.loads(out)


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


class RenderedVideoTest(RenderTestCase):
    """One render of a one-pattern song, the song's own length, checked three ways."""

    @classmethod
    def setUpClass(cls):
        cls.shared = tempfile.mkdtemp(prefix="sivrel-render-video-")
        cls.module = os.path.join(cls.shared, "tune.mod")
        with open(cls.module, "wb") as f:
            f.write(tune())
        cls.video = os.path.join(cls.shared, "tune.mp4")
        cls.done = subprocess.run([renderer(), "--scale", "1", cls.module, cls.video], stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, text=True, timeout=300)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.shared, True)

    def setUp(self):
        super().setUp()
        self.assertEqual(self.done.returncode, 0, self.done.stderr)

    def probe(self):
        return probe(self.video)

    def test_streams_size_rate_and_length(self):
        info = self.probe()
        video = [s for s in info["streams"] if s["codec_type"] == "video"]
        sound = [s for s in info["streams"] if s["codec_type"] == "audio"]
        self.assertEqual(len(video), 1)
        self.assertEqual(len(sound), 1)
        self.assertEqual((video[0]["codec_name"], video[0]["pix_fmt"]), ("h264", "yuv420p"))
        self.assertEqual((video[0]["width"], video[0]["height"]), (640, 480))
        self.assertEqual(video[0]["r_frame_rate"], "60/1")
        self.assertEqual((sound[0]["codec_name"], sound[0]["profile"], sound[0]["sample_rate"],
                          sound[0]["channels"]), ("aac", "LC", str(VIDEO_RATE), 2))
        # The song once through, as DUMB measures it: one pattern.
        self.assertAlmostEqual(float(video[0]["duration"]), SECONDS_PER_PATTERN, delta=1.0 / FPS)
        self.assertAlmostEqual(float(sound[0]["duration"]), float(video[0]["duration"]),
                               delta=1.0 / FPS)
        self.assertEqual(int(video[0]["nb_frames"]), round(SECONDS_PER_PATTERN * FPS))

    def test_sound_is_dumbs_render(self):
        """The video's sound mixed down to mono against DUMB's mono render."""
        reference = os.path.join(self.folder, "reference.raw")
        decoded = os.path.join(self.folder, "decoded.raw")
        subprocess.run([helper("render_offline"), self.module, str(SECONDS_PER_PATTERN), reference],
                       check=True, timeout=60)
        subprocess.run(["ffmpeg", "-v", "error", "-i", self.video, "-f", "s16le", "-ac", "1",
                        "-ar", str(REFERENCE_RATE), decoded], check=True, timeout=60)
        done = subprocess.run([helper("align_sound"), reference, decoded, "4096",
                               str(int((SECONDS_PER_PATTERN - 0.5) * REFERENCE_RATE))],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=120)
        self.assertEqual(done.returncode, 0, done.stderr)
        fields = done.stdout.split()
        self.assertGreaterEqual(float(fields[3]), 0.95, done.stdout)

    def decoded_frame(self, index):
        return decoded_frame(self.video, index)

    def drawn_frame(self, index):
        return drawn_frame(self.module, index, self.folder)

    @staticmethod
    def difference(a, b):
        """Mean absolute difference per colour byte."""
        return sum(abs(x - y) for x, y in zip(a, b)) / len(a)

    def test_frame_is_the_scene_codes_drawing(self):
        index = 5 * FPS + 17  # past the first notes: creatures, hills and drums on screen
        decoded = self.decoded_frame(index)
        self.assertEqual(len(decoded), 640 * 480 * 3)
        same = self.difference(decoded, self.drawn_frame(index))
        other = self.difference(decoded, self.drawn_frame(index - 45))
        # H.264 at this quality is off by a few levels; another moment of the
        # scene differs by far more.
        self.assertLess(same, 6.0)
        self.assertGreater(other, 2 * same)


class RenderStereoTest(RenderTestCase):
    def test_a_note_on_channel_0_is_heard_on_the_left(self):
        """Amiga channel 0 is a left channel; DUMB pans it partly, the right
        side hearing it at a third of the left's level."""
        module = self.write("left.mod", modbytes.loop_first_sample(modbytes.module()))
        video = os.path.join(self.folder, "left.mp4")
        done = self.render("--seconds", "2", module, video)
        self.assertEqual(done.returncode, 0, done.stderr)
        raw = subprocess.run(["ffmpeg", "-v", "error", "-i", video, "-f", "s16le", "-ac", "2",
                              "-ar", str(VIDEO_RATE), "-"],
                             stdout=subprocess.PIPE, check=True, timeout=60).stdout
        samples = array.array("h", raw)
        self.assertGreater(len(samples), 2 * 1.9 * VIDEO_RATE)
        middle = samples[2 * VIDEO_RATE // 10:2 * VIDEO_RATE * 18 // 10]  # past the start, before the end

        def rms(channel):
            values = middle[channel::2]
            return (sum(v * v for v in values) / len(values)) ** 0.5

        left, right = rms(0), rms(1)
        self.assertGreater(left, 1000)
        self.assertGreaterEqual(left, 2 * right, "left %.0f, right %.0f" % (left, right))


def enlarged(rgb, scale):
    """A 640 x 480 RGB24 frame with every pixel a `scale` x `scale` block."""
    rows = []
    for y in range(480):
        row = rgb[y * 640 * 3:(y + 1) * 640 * 3]
        wide = b"".join(row[x:x + 3] * scale for x in range(0, len(row), 3))
        rows.append(wide * scale)
    return b"".join(rows)


class LosslessMasterTest(RenderTestCase):
    """--lossless: H.264 RGB and FLAC in Matroska, every frame as drawn."""

    def test_frames_are_the_scene_codes_drawing_byte_for_byte(self):
        module = self.write("tune.mod", tune())
        for scale in (1, 2):
            master = os.path.join(self.folder, "tune-%d.mkv" % scale)
            done = self.render("--lossless", "--scale", str(scale), "--seconds", "5.5", module, master)
            self.assertEqual(done.returncode, 0, done.stderr)
            info = probe(master)
            video = [s for s in info["streams"] if s["codec_type"] == "video"]
            sound = [s for s in info["streams"] if s["codec_type"] == "audio"]
            self.assertEqual((video[0]["codec_name"], video[0]["width"], video[0]["height"]),
                             ("h264", 640 * scale, 480 * scale))
            self.assertEqual(sound[0]["codec_name"], "flac")
            self.assertIn("matroska", info["format"]["format_name"])
            # The first frame, one in the first notes, and one with creatures,
            # hills and drums on screen.
            for index in (0, 2 * FPS + 5, 5 * FPS + 17):
                with self.subTest(scale=scale, frame=index):
                    decoded = decoded_frame(master, index)
                    self.assertEqual(len(decoded), 640 * 480 * 3 * scale * scale)
                    drawn = drawn_frame(module, index, self.folder)
                    self.assertTrue(decoded == (drawn if scale == 1 else enlarged(drawn, scale)),
                                    "frame %d at scale %d differs from the drawing" % (index, scale))


class RenderFailureTest(RenderTestCase):
    def test_failures_leave_no_output(self):
        module = self.write("tune.mod", tune())
        refused = self.write("many.mod", modbytes.too_many_channels_module())
        lone = os.path.join(self.folder, "lone")
        os.mkdir(lone)
        shutil.copy(renderer(), lone)  # no sivrel2.dat beside this copy
        out_dir = os.path.join(self.folder, "out")
        os.mkdir(out_dir)
        kept = os.path.join(out_dir, "kept.mp4")
        with open(kept, "wb") as f:
            f.write(b"an earlier video")
        # A file that is no module it can show is refused with status 0, as
        # a batch leaves it; any other failure is status 1.
        cases = [
            ("a refused module", [refused, os.path.join(out_dir, "new.mp4")], None, "refused: ", 0),
            ("a refused module over an existing output", ["--force", refused, kept], None, "has 33 channels", 0),
            ("no datafile beside the renderer", [module, os.path.join(out_dir, "new.mp4")],
             os.path.join(lone, "sivrel-render"), "Error loading", 1),
            ("an output in a missing folder", [module, os.path.join(self.folder, "nowhere", "x.mp4")],
             None, "nowhere", 1),
            ("an output that is a folder", [module, out_dir], None, out_dir, 1),
            ("a lossless master to an MP4", ["--lossless", module, os.path.join(out_dir, "new.mp4")], None,
             ".mkv", 1),
        ]
        for what, args, program, message, status in cases:
            with self.subTest(what):
                done = self.render("--seconds", "1", *args, program=program)
                self.assertEqual(done.returncode, status, done.stderr)
                lines = done.stderr.strip().splitlines()
                self.assertEqual(len(lines), 1, done.stderr)
                self.assertIn(message, lines[0])
                self.assert_only(out_dir, ["kept.mp4"])
                with open(kept, "rb") as f:
                    self.assertEqual(f.read(), b"an earlier video")

    def test_datafile_found_where_the_install_step_puts_it(self):
        # PREFIX/bin/sivrel-render with PREFIX/share/sivrel/sivrel2.dat, run
        # from another folder through PATH: the installed layout. A datafile
        # beside the program comes first, a broken one included.
        module = self.write("tune.mod", tune())
        prefix = os.path.join(self.folder, "prefix")
        os.makedirs(os.path.join(prefix, "bin"))
        os.makedirs(os.path.join(prefix, "share", "sivrel"))
        shutil.copy(renderer(), os.path.join(prefix, "bin"))
        shutil.copy(os.path.join(harness.build_dir(), "sivrel2.dat"), os.path.join(prefix, "share", "sivrel"))
        env = dict(os.environ, PATH=os.path.join(prefix, "bin") + os.pathsep + os.environ["PATH"])
        out = os.path.join(self.folder, "x.mp4")
        done = subprocess.run(["sivrel-render", "--seconds", "0.5", module, out], cwd=self.folder, env=env,
                              capture_output=True, text=True, timeout=300)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertTrue(os.path.getsize(out) > 0)
        beside = os.path.join(prefix, "bin", "sivrel2.dat")
        with open(beside, "wb") as f:
            f.write(b"not a datafile")
        os.remove(out)
        done = subprocess.run(["sivrel-render", "--seconds", "0.5", module, out], cwd=self.folder, env=env,
                              capture_output=True, text=True, timeout=300)
        self.assertEqual(done.returncode, 1)
        self.assertEqual(done.stderr, "sivrel-render: Error loading %s!\n" % beside)
        self.assertFalse(os.path.exists(out))

    def test_output_that_is_the_module_is_refused(self):
        module = self.write("song.mod", tune())
        os.link(module, os.path.join(self.folder, "hard.mp4"))
        cases = [
            ("the same name", module),
            ("a hard link to it", os.path.join(self.folder, "hard.mp4")),
        ]
        for what, output in cases:
            with self.subTest(what):
                done = self.render("--seconds", "0.5", module, output)
                self.assertEqual(done.returncode, 1, done.stderr)
                self.assertEqual(done.stderr.strip().splitlines(),
                                 ["sivrel-render: %s: the output is the input file %s" % (output, module)])
                with open(module, "rb") as f:
                    self.assertEqual(f.read(), tune())
                self.assert_only(self.folder, ["song.mod", "hard.mp4"])

    def test_wrong_arguments_give_the_usage(self):
        module = self.write("tune.mod", tune())
        out = os.path.join(self.folder, "x.mp4")
        for args in ([], [module], [module, out, "extra"], ["--scale", "4", module, out],
                     ["--scale", "1.5", module, out], ["--seconds", "0", module, out],
                     ["--seconds", "ten", module, out], ["--seconds"], ["--speed", "2", module, out],
                     ["--crf", "52", module, out], ["--crf", "-1", module, out], ["--crf", "17.5", module, out],
                     ["--crf", "15", "--lossless", module, out], ["--lossless", "--crf", "18", module, out],
                     ["--shard", "0/3", self.folder, out], ["--shard", "4/3", self.folder, out],
                     ["--shard", "3", self.folder, out], ["--shard", "1/0", self.folder, out],
                     ["--shard", "x/3", self.folder, out], ["--shard"],
                     ["--shard", "1/2", module, out], ["--parts", "chords", module, out],
                     [module, out, "--parts"]):
            with self.subTest(args=args):
                done = self.render(*args)
                self.assertEqual(done.returncode, 2, done.stderr)
                self.assertIn("Usage: sivrel-render", done.stderr)
                self.assertFalse(os.path.exists(out))
        for args, first in ((["--help"], "Usage: sivrel-render"), (["--version", "x"], "sivrel-render ")):
            with self.subTest(args=args):
                done = self.render(*args)
                self.assertEqual((done.returncode, done.stderr), (0, ""))
                self.assertTrue(done.stdout.startswith(first), done.stdout)
        # The help is the manual page too: its sections and every option.
        help_text = self.render("--help").stdout
        for part in ("\nOptions:\n", "\nFiles:\n", "\nExit status:\n", "\nExamples:\n", "--seconds", "--scale",
                     "--crf", "--lossless", "--force", "--shard", "--parts", "--help", "--version",
                     "../share/sivrel/"):
            self.assertIn(part, help_text)

    def test_scale_two_doubles_the_size(self):
        module = self.write("tune.mod", tune())
        out = self.write("-odd name.mp4", b"")
        os.remove(out)
        done = self.render("--scale", "2", "--seconds", "0.5", "--", module, out)
        self.assertEqual(done.returncode, 0, done.stderr)
        info = json.loads(subprocess.run(["ffprobe", "-v", "error", "-show_streams", "-of", "json", out],
                                         stdout=subprocess.PIPE, check=True, timeout=60).stdout)
        video = [s for s in info["streams"] if s["codec_type"] == "video"][0]
        self.assertEqual((video["width"], video["height"], video["nb_frames"]), (1280, 960, "30"))
        self.assert_only(self.folder, ["tune.mod", "-odd name.mp4"])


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
