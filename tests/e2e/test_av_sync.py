"""End to end: the picture stays with the music after the program is held up.

The row clock is a timer thread; the player is polled by the main thread once
a frame. When the main thread alone is held (a blocked X server, a loaded
machine) the clock runs on while the sound waits, and the lead that opens must
be given back once the song moves on. When the whole process is held, both
stop and no lead may open at all.

Each run preloads the frame_log library, which logs, frame by frame, the song
position on the position line (shown) and the one the player reported
(order * 64 + row each), and can hold one frame inside show_video_bitmap.
"""

import os
import signal
import statistics
import tempfile
import unittest

import frame_log
import harness
from test_playback import LoggedPlaybackTestCase

HOLD_AT, HOLD_FOR = 5.0, 2.0
# Long enough for the second order change after the hold (patterns last
# 7.68 s at tempo 125, speed 6) and a few seconds after it.
RUN_SECONDS = 27.0

# Rows the sound path holds between what the player has rendered (what it
# reports) and what is heard: Allegro's stream, two halves of 4096 samples
# (1.55 rows of 5,292 samples), the capture FIFO the device writes into,
# 64 KiB = 16,384 frames (3.1 rows), and ALSA's ring with the mixer's
# fragments, about 7,000 samples (1.3 rows). Measured with the capture
# (bench/av_drift.py): the player's position is 5.1 rows ahead of the sound
# heard at the median, 6.0 at most. Before any hold the shown position, a
# real-time clock started with the first frame, stays within that of the
# reported one.
STREAM_DEPTH_ROWS = 6
# How much further apart than before the hold the two positions may be, as
# the median over the seconds from the second order change after it on. A
# hold of 2 s is 16.7 rows, and a lead that is never given back sits 11 to 16
# rows out. A lead that is given back sits within a row, about 4 rows inside
# the bound: a busy machine would have to cost the sound half a second or more
# in most of those seconds to cross it.
MARGIN_ROWS = 4
SOUND_WINDOW = 4.0


class HeldUpTestCase(LoggedPlaybackTestCase):
    def run_logged(self, hold_in_show=False, signals_at=()):
        """Runs the demo for RUN_SECONDS with the frame log; returns (result, frames)."""
        scratch = tempfile.mkdtemp(prefix="sivrel-avsync-")
        log = os.path.join(scratch, "frames.txt")
        env = frame_log.environment(log, *((HOLD_AT, HOLD_FOR) if hold_in_show else ()))
        result = self.run_sivrel(module=harness.demo_module(), seconds=RUN_SECONDS,
                                 timeout=RUN_SECONDS + 40, extra_env=env, scratch=scratch,
                                 signals_at=signals_at)
        return result, frame_log.read_frames(log)

    def assert_lead_given_back(self, frames):
        """Before the hold the two positions are within the stream's depth;
        from the second order change after it they are again no further apart
        than before, give or take MARGIN_ROWS.

        Both are judged on the median lead of each second: a frame, or a few
        seconds of a starved sound device on a busy machine, must not decide.
        After the hold, the median of those seconds counts, so a lead kept for
        good fails and a passing hiccup does not."""
        self.assertTrue(frames, "no frame was logged")
        gap = frame_log.longest_gap(frames)
        self.assertGreater(gap[1] - gap[0], HOLD_FOR - 0.5, "no frame-free pause of %g s" % HOLD_FOR)
        before = frame_log.between(frames, end=gap[0] + 1e-6)
        changes = frame_log.order_changes(frames, after=gap[1] - 1e-6)
        self.assertGreaterEqual(len(changes), 2, "fewer than two order changes after the hold")
        after = frame_log.between(frames, start=changes[1])
        self.assertGreater(after[-1].time - after[0].time, 3.0, "too little run after the hold")

        medians_before = frame_log.second_medians(before, [f.lead for f in before])
        medians_after = frame_log.second_medians(after, [f.lead for f in after])
        spread_before = max(abs(m) for m in medians_before)
        self.assertLessEqual(spread_before, STREAM_DEPTH_ROWS,
                             "before the hold the shown position is out of step with the player's:"
                             " per-second median leads %s rows" % _rows(medians_before))
        self.assertLessEqual(
            abs(statistics.median(medians_after)), spread_before + MARGIN_ROWS,
            "after the hold the picture stays ahead of the player: per-second median leads %s rows"
            " from the second order change on, %s before the hold"
            % (_rows(medians_after), _rows(medians_before)))


def _rows(values):
    return " ".join("%g" % v for v in values)


class HeldFrameTest(HeldUpTestCase):
    def test_frame_held_in_show_gives_its_lead_back(self):
        result, frames = self.run_logged(hold_in_show=True)
        with self.subTest("exit on Escape"):
            self.assertEqual(result.returncode, 0, result)
        with self.subTest("lead of the shown position over the player's"):
            self.assert_lead_given_back(frames)
        with self.subTest("sound before the hold"):
            lag, corr = self.correlate(result, harness.demo_module(), SOUND_WINDOW)
            self.assertGreaterEqual(corr, 0.9, "unlike DUMB's render (lag %d)" % lag)
        with self.subTest("sound after the hold"):
            # The hold delays the music by up to its length (less what the
            # stream still held when it began), and the stream starts 0.02 to
            # 0.25 s late: capture from 15 s plays the song from 12.75 to
            # 13.2 s. Seeking the song from 13.5 s leaves the lag, 0.3 to
            # 0.75 s, room for another 0.75 s lost to a busy machine.
            recording_from = 15.0
            lag, corr = self.correlate(result, harness.demo_module(), SOUND_WINDOW,
                                       recording_from, recording_from - HOLD_FOR + 0.5)
            self.assertGreaterEqual(corr, 0.9, "unlike DUMB's render (lag %d)" % lag)


class PausedProcessTest(HeldUpTestCase):
    def test_whole_program_paused_opens_no_lead(self):
        result, frames = self.run_logged(signals_at=((HOLD_AT, signal.SIGSTOP),
                                                     (HOLD_AT + HOLD_FOR, signal.SIGCONT)))
        self.assertEqual(result.returncode, 0, result)
        self.assert_lead_given_back(frames)


if __name__ == "__main__":
    unittest.main()
