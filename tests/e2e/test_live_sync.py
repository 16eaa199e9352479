"""End to end: the live picture follows songs that do what real modules do,
as they are heard.

Each song of the sync table (written by the build's write_sync_songs) plays
for RUN_SECONDS with the frame_log library preloaded, which logs each frame's
position line, into a capture whose pipe is the size of a sound card's buffer.
The capture, aligned with the song's offline render, tells which row was heard
at each frame. From the first new pass the picture shows (an order change, or
its row going back at the same position) on, nearly every frame shows the row
heard or one next to it, and hardly any shows a row before it is heard."""

import concurrent.futures
import os
import subprocess
import sys
import tempfile
import unittest

import frame_log
import harness
from helpers import helper
from test_playback import LoggedPlaybackTestCase

WATCHED_SECONDS = 10.0
SONGS_AT_ONCE = 3
# The slowest song of the table starts its second pass after about 7 s.
RUN_SECONDS = WATCHED_SECONDS + 9.0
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

    def measure(self, name):
        """One run of the song, judged from the first new pass on: a
        Measured whose `misses` is empty when it follows the sound heard."""
        scratch = tempfile.mkdtemp(prefix="sivrel-livesync-")
        log = os.path.join(scratch, "frames.txt")
        module = os.path.join(self.folder, name + ".mod")
        result = self.run_sivrel(module=module, seconds=RUN_SECONDS, timeout=RUN_SECONDS + 40,
                                 extra_env=frame_log.environment(log), scratch=scratch,
                                 pipe_bytes=harness.CARD_PIPE_BYTES)
        self.assertEqual(result.returncode, 0, result)
        frames = frame_log.read_frames(log)
        start = first_new_pass(frames)
        if start is None:
            return Measured(misses=["the picture never showed a new pass"])
        watched = frame_log.between(frames, start, start + WATCHED_SECONDS)
        reference, rows = frame_log.render_with_rows(module, RUN_SECONDS + 5, scratch)
        pieces = frame_log.sound_map(reference, result.sound_raw, scratch, RUN_SECONDS)
        within, early, aligned = frame_log.shares_against_heard(watched, rows, result.sound_started, pieces)
        gap = frame_log.longest_gap(watched)
        return Measured(within, early, aligned, watched[-1].time - watched[0].time,
                        gap[1] - gap[0] if gap else 0.0)

    def test_each_song_is_followed_within_a_row_of_what_is_heard(self):
        # The program rests between frames, so songs play side by side, each
        # under its own X server and sound capture, SONGS_AT_ONCE at a time.
        with concurrent.futures.ThreadPoolExecutor(SONGS_AT_ONCE) as pool:
            runs = {name: pool.submit(self.measured_with_one_retry, name) for name in SONGS}
        for name in SONGS:
            with self.subTest(name):
                measured = runs[name].result()
                self.assertEqual(measured.misses, [], measured)

    def measured_with_one_retry(self, name):
        """One run of the song, or a second when the first misses. The run is
        real time on a machine shared with other work, which can hold up the
        program's sound thread or the capture's drain at any moment; a fault
        of the program misses both times."""
        for attempt in (1, 2):
            measured = self.measure(name)
            # One write per line: songs run side by side.
            sys.stdout.write("%s (run %d): %s\n" % (name, attempt, measured))
            sys.stdout.flush()
            if not measured.misses:
                break
        return measured


class Measured:
    """What one run showed: shares of the watched frames within a row of the
    row heard, showing a row before it is heard, and whose sound aligned with
    the render; how long it watched, and its longest pause between frames."""

    def __init__(self, within=0.0, early=0.0, aligned=0.0, watched=0.0, longest_pause=0.0, misses=None):
        self.within, self.early, self.aligned = within, early, aligned
        self.watched, self.longest_pause = watched, longest_pause
        self.misses = misses if misses is not None else [
            text for failed, text in (
                (aligned <= 0.9, "the capture does not align with the render"),
                (watched <= WATCHED_SECONDS - 1, "too short a run"),
                (within < 0.97, "fewer than 97% of frames within a row of the row heard"),
                # Never a row before it is heard, but for a frame now and then
                # at a row change, where the sound card's depth is a guess.
                (early > 0.02, "more than 2% of frames show a row before it is heard"),
            ) if failed]

    def __repr__(self):
        return ("%.1f%% of frames within a row of the row heard, %.1f%% before it is heard, %.1f%% aligned;"
                " %.1f s watched, longest pause %.0f ms%s"
                % (100 * self.within, 100 * self.early, 100 * self.aligned, self.watched,
                   1000 * self.longest_pause, "".join("; " + m for m in self.misses)))

if __name__ == "__main__":
    unittest.main()
