"""End to end: the live picture follows songs that do what real modules do,
as they are heard.

Each song of the sync table (written by the build's write_sync_songs) plays
for RUN_SECONDS with the frame_log library preloaded, which logs each frame's
position line, into a capture whose pipe is the size of a sound card's buffer.
The capture, aligned with DUMB's offline render, tells which row was heard
at each frame. From the first new pass the picture shows (an order change, or
its row going back at the same position) on, nearly every frame shows the row
heard or one next to it, and hardly any shows a row before it is heard."""

import os
import subprocess
import tempfile
import unittest

import frame_log
import harness
from helpers import helper
from test_playback import LoggedPlaybackTestCase

WATCHED_SECONDS = 10.0
# The slowest song of the table starts its second pass after about 7 s.
RUN_SECONDS = WATCHED_SECONDS + 9.0
WITHIN_AT_LEAST, EARLY_AT_MOST, ALIGNED_MORE_THAN = 0.97, 0.02, 0.9
SONGS = ("one_position", "jump_to_own_position", "restart_onto_last_position", "break_into_row_16",
         "pattern_delay", "pattern_loop", "speed_change_inside_pattern", "tempo_125_speed_9",
         "forward_jump_inside_position")


def first_new_pass(frames):
    """Time of the first frame that shows a new pass, or None."""
    for a, b in zip(frames, frames[1:]):
        a_order, a_row = divmod(a.shown, frame_log.ROWS_PER_PATTERN)
        b_order, b_row = divmod(b.shown, frame_log.ROWS_PER_PATTERN)
        if b_order != a_order or b_row < a_row:
            return b.time
    return None


class LiveSyncTest(LoggedPlaybackTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.folder = tempfile.mkdtemp(prefix="sivrel-sync-songs-")
        subprocess.run([helper("write_sync_songs"), cls.folder], check=True)

    def shares_against_heard(self, name):
        """(share of frames within a row of the row heard, share showing a
        row before it was heard, share whose sound aligned with the render)
        from the first new pass on."""
        scratch = tempfile.mkdtemp(prefix="sivrel-livesync-")
        log = os.path.join(scratch, "frames.txt")
        module = os.path.join(self.folder, name + ".mod")
        result = self.run_sivrel(module=module, seconds=RUN_SECONDS, timeout=RUN_SECONDS + 40,
                                 extra_env=frame_log.environment(log), scratch=scratch,
                                 pipe_bytes=harness.CARD_PIPE_BYTES)
        self.assertEqual(result.returncode, 0, result)
        frames = frame_log.read_frames(log)
        start = first_new_pass(frames)
        self.assertIsNotNone(start, "the picture never showed a new pass")
        watched = frame_log.between(frames, start, start + WATCHED_SECONDS)
        self.assertGreater(watched[-1].time - watched[0].time, WATCHED_SECONDS - 1, "too short a run")
        reference, rows = frame_log.render_with_rows(module, RUN_SECONDS + 5, scratch)
        pieces = frame_log.sound_map(reference, result.sound_raw, scratch, RUN_SECONDS)
        return frame_log.shares_against_heard(watched, rows, result.sound_started, pieces)

    def test_each_song_is_followed_within_a_row_of_what_is_heard(self):
        for name in SONGS:
            with self.subTest(name):
                within, early, aligned = self.measured_with_one_retry(name)
                self.assertGreater(aligned, ALIGNED_MORE_THAN, "the capture does not align with the render")
                self.assertGreaterEqual(within, WITHIN_AT_LEAST)
                # Never a row before it is heard, but for a frame now and then
                # at a row change, where the sound card's depth is a guess.
                self.assertLessEqual(early, EARLY_AT_MOST)

    def measured_with_one_retry(self, name):
        """The shares of one run of the song, or of a second run when the
        first misses. The run is real time on a machine shared with other
        work, which can hold up the program's sound thread or the capture's
        drain at any moment; a fault of the program misses both times."""
        for attempt in (1, 2):
            within, early, aligned = self.shares_against_heard(name)
            print("%s (run %d): %.1f%% of frames within a row of the row heard, %.1f%% before it is"
                  " heard, %.1f%% aligned" % (name, attempt, 100 * within, 100 * early, 100 * aligned),
                  flush=True)
            if within >= WITHIN_AT_LEAST and early <= EARLY_AT_MOST and aligned > ALIGNED_MORE_THAN:
                break
        return within, early, aligned


if __name__ == "__main__":
    unittest.main()
