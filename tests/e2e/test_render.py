"""sivrel-render MODULE OUTPUT.mp4 on short written modules: what ffprobe sees,
how the sound compares with DUMB's own render and where it is panned, whether
a decoded frame is the frame the scene code draws (byte for byte in the
lossless master), and how it fails."""

import array
import json
import os
import shutil
import subprocess
import tempfile
import unittest

import harness
import modbytes
import modformat
from render_case import RenderTestCase, renderer, tune
from helpers import helper

VIDEO_RATE = 48000  # the video's sound: stereo AAC-LC
REFERENCE_RATE = 44100  # render_offline's: mono, as the live player plays
FPS = 60
ROW_SECONDS = 6 / 50.0  # speed 6, tempo 125: a row lasts 0.12 s
SECONDS_PER_PATTERN = modformat.ROWS * ROW_SECONDS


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


if __name__ == "__main__":
    unittest.main()
