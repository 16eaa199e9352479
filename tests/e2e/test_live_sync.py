"""End to end: the live picture follows songs that do what real modules do.

Each song of the sync table (written by the build's write_sync_songs) plays
for RUN_SECONDS with the frame_log library preloaded, which logs each frame's
position line and the position the player reported. From the first new pass
on (an order change, or the player's row going back at the same position),
nearly every frame shows the player's row or one next to it. Before that pass
the clock, started with the first frame, trails the player by the depth of the
sound stream, as it should."""

import os
import subprocess
import tempfile
import unittest

import frame_log
from helpers import helper
from test_playback import LoggedPlaybackTestCase

WATCHED_SECONDS = 20.0
# The slowest song of the table starts its second pass after about 7 s.
RUN_SECONDS = WATCHED_SECONDS + 9.0
SONGS = ("one_position", "jump_to_own_position", "restart_onto_last_position", "break_into_row_16",
         "pattern_delay", "pattern_loop", "speed_change_inside_pattern", "tempo_125_speed_9")


def first_new_pass(frames):
    """Time of the first frame whose player starts a new pass, or None."""
    for a, b in zip(frames, frames[1:]):
        a_order, a_row = divmod(a.reported, frame_log.ROWS_PER_PATTERN)
        b_order, b_row = divmod(b.reported, frame_log.ROWS_PER_PATTERN)
        if b_order != a_order or b_row < a_row:
            return b.time
    return None


class LiveSyncTest(LoggedPlaybackTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.folder = tempfile.mkdtemp(prefix="sivrel-sync-songs-")
        subprocess.run([helper("write_sync_songs"), cls.folder], check=True)

    def share_within_a_row(self, name):
        scratch = tempfile.mkdtemp(prefix="sivrel-livesync-")
        log = os.path.join(scratch, "frames.txt")
        result = self.run_sivrel(module=os.path.join(self.folder, name + ".mod"), seconds=RUN_SECONDS,
                                 timeout=RUN_SECONDS + 40, extra_env=frame_log.environment(log),
                                 scratch=scratch)
        self.assertEqual(result.returncode, 0, result)
        frames = frame_log.read_frames(log)
        start = first_new_pass(frames)
        self.assertIsNotNone(start, "the player never started a new pass")
        watched = frame_log.between(frames, start, start + WATCHED_SECONDS)
        self.assertGreater(watched[-1].time - watched[0].time, WATCHED_SECONDS - 1, "too short a run")
        within = sum(1 for f in watched if abs(f.lead) <= 1)
        return within / len(watched)

    def test_each_song_is_followed_within_a_row(self):
        for name in SONGS:
            with self.subTest(name):
                share = self.share_within_a_row(name)
                print("%s: %.1f%% of frames within a row of the player's" % (name, 100 * share))
                self.assertGreaterEqual(share, 0.97)


if __name__ == "__main__":
    unittest.main()
