"""The harness's own conversions, which every sound check relies on: the ALSA
capture is unsigned, and reading it as signed would turn silence into full
scale."""

import os
import shutil
import struct
import tempfile
import unittest
import wave

import harness


class CaptureTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="sivrel-harness-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        # Left rises, right falls, around silence (0x8000); a torn last frame.
        self.left = [0, 1, -1, 32767, -32768, 1000]
        frames = b"".join(struct.pack("<HH", 0x8000 + v, 0x8000 - max(v, -32767)) for v in self.left)
        self.raw = os.path.join(self.dir, "capture.raw")
        with open(self.raw, "wb") as f:
            f.write(frames + b"\x00\x80")

    def test_read_capture_gives_signed_left_channel(self):
        self.assertEqual(list(harness.read_capture(self.raw)), self.left)

    def test_missing_capture_reads_as_no_samples(self):
        self.assertEqual(len(harness.read_capture(os.path.join(self.dir, "none.raw"))), 0)

    def test_wav_holds_the_same_signed_samples(self):
        wav = os.path.join(self.dir, "capture.wav")
        self.assertTrue(harness.capture_to_wav(self.raw, wav))
        with wave.open(wav) as w:
            self.assertEqual((w.getnchannels(), w.getsampwidth(), w.getframerate()), (2, 2, 44100))
            data = w.readframes(w.getnframes())
        samples = struct.unpack("<%dh" % (len(data) // 2), data)
        self.assertEqual(list(samples[0::2]), self.left)


if __name__ == "__main__":
    unittest.main()
