"""The harness's own conversions, which every sound check relies on: the ALSA
capture is unsigned, and reading it as signed would turn silence into full
scale."""

import fcntl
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



class PacedCaptureTest(unittest.TestCase):
    F_GETPIPE_SZ = 1032

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="sivrel-harness-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.fifo, self.raw = os.path.join(self.dir, "sound.fifo"), os.path.join(self.dir, "sound.raw")
        os.mkfifo(self.fifo)

    def capture(self, pipe_bytes):
        """(pipe size the writer met, bytes captured) for 8 KiB written."""
        capture = harness.PacedCapture(self.fifo, self.raw, pipe_bytes)
        data = bytes(range(256)) * 32
        fd = os.open(self.fifo, os.O_WRONLY)
        try:
            size = fcntl.fcntl(fd, self.F_GETPIPE_SZ)
            os.write(fd, data)
        finally:
            os.close(fd)
        capture.stop()
        self.assertFalse(capture.thread.is_alive(), "the capture thread did not end")
        with open(self.raw, "rb") as f:
            return size, f.read() == data

    def test_card_sized_pipe_holds_one_page_and_loses_nothing(self):
        for pipe_bytes, expected in ((harness.CARD_PIPE_BYTES, harness.CARD_PIPE_BYTES), (None, 65536)):
            with self.subTest(pipe_bytes=pipe_bytes):
                os.remove(self.fifo)
                os.mkfifo(self.fifo)
                size, whole = self.capture(pipe_bytes)
                self.assertEqual(size, expected)
                self.assertTrue(whole, "the capture lost or changed bytes")


if __name__ == "__main__":
    unittest.main()
