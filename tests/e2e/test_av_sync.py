"""End to end: the picture stays with the music after the program is held up.

The row clock is a timer thread; the player is polled by the main thread once
a frame. When the main thread alone is held (a blocked X server, a loaded
machine) the clock runs on while the sound waits, and the lead that opens must
be given back once the song moves on. When the whole process is held, both
stop and no lead may open at all.

Each run preloads the frame_log library, which logs each frame's position
line and can hold one frame as it is put on the screen, and plays into a capture
whose pipe is the size of a sound card's buffer. The capture, aligned with
DUMB's offline render, tells which row was heard at each frame.
"""

import os
import signal
import tempfile
import unittest

import frame_log
import harness
from test_playback import LoggedPlaybackTestCase

HOLD_AT, HOLD_FOR = 5.0, 2.0
# Long enough for the second order change after the hold (patterns last
# 7.68 s at tempo 125, speed 6) and a few seconds after it.
RUN_SECONDS = 27.0
# The first second is the program starting; from then to the hold, and from
# the second order change after it to the end, nearly every frame shows the
# row heard or one next to it. A lead kept from the hold would be 11 to 16
# rows; the share leaves room for a busy machine starving the sound a moment.
SETTLED_AFTER = 1.0
WITHIN_A_ROW = 0.9
SOUND_WINDOW = 4.0


class HeldUpTestCase(LoggedPlaybackTestCase):
    def run_logged(self, hold_in_show=False, signals_at=()):
        """Runs the demo for RUN_SECONDS with the frame log; returns (result, frames)."""
        scratch = tempfile.mkdtemp(prefix="sivrel-avsync-")
        log = os.path.join(scratch, "frames.txt")
        env = frame_log.environment(log, *((HOLD_AT, HOLD_FOR) if hold_in_show else ()))
        result = self.run_sivrel(module=harness.demo_module(), seconds=RUN_SECONDS,
                                 timeout=RUN_SECONDS + 40, extra_env=env, scratch=scratch,
                                 signals_at=signals_at, pipe_bytes=harness.CARD_PIPE_BYTES)
        return result, frame_log.read_frames(log)

    def heard(self, result):
        """(row starts of DUMB's render of the demo, pieces of the capture
        aligned with it, as frame_log.sound_map gives them)."""
        folder = tempfile.mkdtemp(prefix="heard-", dir=result.scratch)
        reference, rows = frame_log.render_with_rows(harness.demo_module(), RUN_SECONDS + 5, folder)
        return rows, frame_log.sound_map(reference, result.sound_raw, folder, RUN_SECONDS)

    def assert_picture_rejoins_the_sound(self, result, frames, heard):
        """Before the hold, and from the second order change after it on, the
        picture shows the row heard or one next to it on nearly every frame."""
        self.assertTrue(frames, "no frame was logged")
        gap = frame_log.longest_gap(frames)
        self.assertGreater(gap[1] - gap[0], HOLD_FOR - 0.5, "no frame-free pause of %g s" % HOLD_FOR)
        changes = frame_log.order_changes(frames, after=gap[1] - 1e-6)
        self.assertGreaterEqual(len(changes), 2, "fewer than two order changes after the hold")
        # The hold delays the sound by up to its length: the rows the last
        # frames show are heard after the capture has ended.
        heard_until = frames[-1].time - HOLD_FOR - 1.0
        spans = {"before the hold": frame_log.between(frames, frames[0].time + SETTLED_AFTER, gap[0] + 1e-6),
                 "from the second order change after the hold": frame_log.between(frames, changes[1], heard_until)}
        self.assertGreater(spans["from the second order change after the hold"][-1].time - changes[1], 3.0,
                           "too little run after the hold")
        rows, pieces = heard
        for span, watched in spans.items():
            within, early, aligned = frame_log.shares_against_heard(watched, rows, result.sound_started, pieces)
            print("%s: %.1f%% of frames within a row of the row heard, %.1f%% before it is heard"
                  % (span, 100 * within, 100 * early))
            self.assertGreater(aligned, 0.9, "%s the capture does not align with the render" % span)
            self.assertGreaterEqual(within, WITHIN_A_ROW, "%s the picture is away from the sound" % span)


class HeldFrameTest(HeldUpTestCase):
    def test_frame_held_in_show_gives_its_lead_back(self):
        result, frames = self.run_logged(hold_in_show=True)
        with self.subTest("exit on Escape"):
            self.assertEqual(result.returncode, 0, result)
        heard = self.heard(result)
        with self.subTest("the picture against the sound heard"):
            self.assert_picture_rejoins_the_sound(result, frames, heard)
        with self.subTest("sound before the hold"):
            lag, corr = self.correlate(result, harness.demo_module(), SOUND_WINDOW)
            self.assertGreaterEqual(corr, 0.9, "unlike DUMB's render (lag %d)" % lag)
        with self.subTest("sound after the hold"):
            # Each second of the song from a second after the hold on, that
            # the capture holds, is found in it as DUMB renders it; a busy
            # machine may starve the stream a moment and spoil one of them.
            _, pieces = heard
            after = [lag for start, lag, _ in pieces if start >= (HOLD_AT + 1) * harness.SAMPLE_RATE]
            self.assertGreaterEqual(len(after), 10, "too little sound after the hold")
            aligned = sum(1 for lag in after if lag is not None)
            self.assertGreaterEqual(aligned, len(after) - 1, "%d of %d seconds after the hold unlike"
                                    " DUMB's render" % (len(after) - aligned, len(after)))


class PausedProcessTest(HeldUpTestCase):
    def test_whole_program_paused_opens_no_lead(self):
        result, frames = self.run_logged(signals_at=((HOLD_AT, signal.SIGSTOP),
                                                     (HOLD_AT + HOLD_FOR, signal.SIGCONT)))
        self.assertEqual(result.returncode, 0, result)
        self.assert_picture_rejoins_the_sound(result, frames, self.heard(result))


if __name__ == "__main__":
    unittest.main()
