"""The program's sound as the harness records it: ALSA's capture drained at a
sound card's pace, read back as samples or converted to a WAV."""

import array
import fcntl
import os
import sys
import threading
import time

from harness_display import _quiet

SAMPLE_RATE = 44100
F_SETPIPE_SZ = 1031  # Linux's fcntl command; Python's fcntl module names it from 3.10 on
# A sound card's buffer, as the capture's pipe size (Linux's default is 64 KiB).
CARD_PIPE_BYTES = 4096


class PacedCapture:
    """Drains ALSA's capture at the speed a sound card would play it.

    ALSA's file plugin over its null device accepts samples as fast as they come,
    so the program's audio stream would run ahead of real time (about twice as
    fast here). ALSA writes into a FIFO instead, and this thread reads it at
    44100 stereo 16-bit frames per second into the raw file: the writer blocks
    once the pipe is full, which paces the program like real hardware."""

    BYTES_PER_SECOND = SAMPLE_RATE * 4

    def __init__(self, fifo, raw, pipe_bytes=None):
        self.fifo = fifo
        self.raw = raw
        self.keeper = None
        if pipe_bytes:
            # A pipe's buffer lives as long as one end is open: hold the FIFO
            # open (read-write opens at once) and shrink it before the program
            # writes, so the pipe holds no more than a sound card's buffer.
            self.keeper = os.open(fifo, os.O_RDWR | os.O_NONBLOCK)
            fcntl.fcntl(self.keeper, F_SETPIPE_SZ, pipe_bytes)
        self.done = threading.Event()
        self.started = None  # time.monotonic() of the first sample read
        self.thread = threading.Thread(target=self._drain, daemon=True)
        self.thread.start()

    def _drain(self):
        total = 0
        start = None
        with open(self.raw, "wb") as out:
            while not self.done.is_set():
                with open(self.fifo, "rb", buffering=0) as pipe:  # waits for a writer
                    while True:
                        if start is not None:
                            due = start + total / self.BYTES_PER_SECOND
                            delay = due - time.monotonic()
                            if delay > 0:
                                time.sleep(delay)
                        chunk = pipe.read(4096)
                        if not chunk:
                            break
                        if start is None:
                            start = self.started = time.monotonic()
                        out.write(chunk)
                        total += len(chunk)

    def stop(self):
        """Ends the thread once the program has gone (or never opened the FIFO)."""
        self.done.set()
        if self.keeper is not None:  # the reader sees the end once no writer is left
            os.close(self.keeper)
            self.keeper = None
        try:  # a reader still waiting in open() for a writer is released by one
            fd = os.open(self.fifo, os.O_WRONLY | os.O_NONBLOCK)
            os.close(fd)
        except OSError:
            pass
        self.thread.join(timeout=5.0)



def read_capture(path):
    """Left channel of an ALSA raw capture (unsigned 16-bit LE stereo) as signed
    samples (minus 0x8000), in an array('i'). A missing file gives an empty array."""
    try:
        with open(path, "rb") as f:
            data = f.read()
    except FileNotFoundError:
        return array.array("i")
    data = data[:len(data) // 4 * 4]
    words = array.array("H")
    words.frombytes(data)
    if sys.byteorder != "little":
        words.byteswap()
    return array.array("i", (w - 0x8000 for w in words[0::2]))


def capture_to_wav(raw, wav):
    """Converts a raw capture to a signed 16-bit stereo WAV with sox; True on success."""
    status, _ = _quiet(["sox", "-t", "raw", "-r", str(SAMPLE_RATE), "-e", "unsigned",
                        "-b", "16", "-c", "2", "-L", raw,
                        "-e", "signed", "-b", "16", wav], None, timeout=60.0)
    return status == 0 and os.path.exists(wav)
