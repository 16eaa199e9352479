"""Reads what the preloaded frame_log library wrote and works out how far the
picture is from the music.

A song position counts rows from the start of the song: order * 64 + row.
Each frame has two: the one its position line shows ("pos:ROW order:ORDER
...", drawn from the row clock) and the one the player reported in the same
frame (what DUMB has rendered so far). The lead of a frame is shown minus
reported, in rows: positive when the picture is ahead of the player.

The position heard is the third: where the captured sound is at a moment,
found by aligning the capture with DUMB's offline render and looking the
sample up in the render's table of row starts (render_offline's ROWS file).
"""

import array
import bisect
import os
import re
import statistics
import subprocess

import harness
import modformat
from helpers import helper

ROWS_PER_PATTERN = modformat.ROWS
RATE = harness.SAMPLE_RATE
POSITION_LINE = re.compile(r"pos:(\d+) order:(\d+) ")


def library():
    """Path of the preloaded library in the build under test."""
    return helper("libframe_log.so")


def environment(log_path, stall_at=None, stall_for=None):
    """Variables that preload the library, log to `log_path` and, given both
    times, stall one frame `stall_for` seconds at `stall_at` seconds after start."""
    env = {"LD_PRELOAD": library(), "FRAME_LOG": log_path}
    if stall_at is not None and stall_for is not None:
        env["FRAME_LOG_STALL_AT"] = "%g" % stall_at
        env["FRAME_LOG_STALL_FOR"] = "%g" % stall_for
    return env


class Frame:
    __slots__ = ("time", "shown_order", "shown", "reported")

    def __init__(self, time, shown_order, shown, reported):
        self.time = time                # CLOCK_MONOTONIC seconds at the flip
        self.shown_order = shown_order  # order on the position line
        self.shown = shown              # song position on the position line
        self.reported = reported        # song position the player reported

    @property
    def lead(self):
        return self.shown - self.reported


def read_frames(path):
    """Frames of a log that drew a position line after the player had reported
    a position; lines of any other form raise ValueError naming the file."""
    frames = []
    with open(path) as f:
        for number, line in enumerate(f, 1):
            fields = line.split(" ", 3)
            try:
                time, order, row = float(fields[0]), int(fields[1]), int(fields[2])
                text = fields[3]
            except (IndexError, ValueError):
                raise ValueError("%s:%d: not a frame line: %r" % (path, number, line))
            shown = POSITION_LINE.match(text)
            if not shown or order < 0 or row < 0:
                continue
            shown_row, shown_order = int(shown.group(1)), int(shown.group(2))
            frames.append(Frame(time, shown_order, shown_order * ROWS_PER_PATTERN + shown_row,
                                order * ROWS_PER_PATTERN + row))
    return frames


def longest_gap(frames):
    """(end of the frame before, start of the frame after) of the longest pause
    between two frames; None with fewer than two frames."""
    if len(frames) < 2:
        return None
    before, after = max(zip(frames, frames[1:]), key=lambda pair: pair[1].time - pair[0].time)
    return before.time, after.time


def order_changes(frames, after=float("-inf")):
    """Times of the frames whose shown order differs from the frame before,
    later than `after`."""
    return [b.time for a, b in zip(frames, frames[1:])
            if b.shown_order != a.shown_order and b.time > after]


def between(frames, start=float("-inf"), end=float("inf")):
    return [f for f in frames if start <= f.time < end]


def per_second(frames, values, origin):
    """{whole second since origin: [values of its frames]}."""
    seconds = {}
    for frame, value in zip(frames, values):
        seconds.setdefault(int(frame.time - origin), []).append(value)
    return seconds


def second_medians(frames, values):
    """Median of the values of each whole second (counted from the first frame)."""
    if not frames:
        return []
    buckets = per_second(frames, values, frames[0].time)
    return [statistics.median(buckets[s]) for s in sorted(buckets)]


# ------------------------------------------------------------- the sound heard

class RowStarts:
    """Where each song position starts in the song's offline render."""

    def __init__(self, path):
        self.samples, self.positions = [], []
        with open(path) as f:
            for number, line in enumerate(f, 1):
                try:
                    sample, order, row = (int(x) for x in line.split())
                except ValueError:
                    raise ValueError("%s:%d: not a row start: %r" % (path, number, line))
                self.samples.append(sample)
                self.positions.append(order * ROWS_PER_PATTERN + row)

    def position_at(self, sample):
        """Song position (with the fraction of the row) being rendered at
        `sample`; None outside the table."""
        i = bisect.bisect_right(self.samples, sample) - 1
        if i < 0 or i + 1 >= len(self.samples):
            return None
        span = self.samples[i + 1] - self.samples[i]
        return self.positions[i] + (sample - self.samples[i]) / span

    def starts_of(self, position):
        """First samples of every pass through a song position, in order."""
        return [s for s, p in zip(self.samples, self.positions) if p == position]


def render_with_rows(module, seconds, folder):
    """Renders `module` offline with its row table; returns (samples path, RowStarts)."""
    raw, rows = os.path.join(folder, "offline.raw"), os.path.join(folder, "offline-rows.txt")
    subprocess.run([helper("render_offline"), module, str(seconds), raw, rows],
                   check=True, timeout=120)
    return raw, RowStarts(rows)


def _write_samples(path, samples):
    with open(path, "wb") as f:
        array.array("h", samples).tofile(f)


def _align(reference, recording, max_lag, folder):
    """(lag, correlation) of `reference` inside `recording` (sample arrays),
    lag in 0..max_lag, by align_sound; (None, 0.0) when it cannot align them."""
    ref_path, rec_path = os.path.join(folder, "piece-ref.raw"), os.path.join(folder, "piece-rec.raw")
    _write_samples(ref_path, reference)
    _write_samples(rec_path, recording)
    done = subprocess.run([helper("align_sound"), ref_path, rec_path, str(max_lag),
                           str(len(reference))],
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=120)
    if done.returncode != 0:
        return None, 0.0
    fields = done.stdout.split()
    return int(fields[1]), float(fields[3])


# Piecewise alignment of the capture with the render. The sound can only fall
# behind the render (a stream left unfed plays its old buffers again), so each
# piece is sought from a little before the last piece's lag to a little after,
# and after a piece that did not align, up to three seconds after.
PIECE = RATE              # one second of the render per piece
FIRST_LAG_MAX = 3 * RATE // 2
BACK, AHEAD, AHEAD_WIDE = RATE // 20, 3 * RATE // 5, 3 * RATE
MIN_CORRELATION = 0.9


def sound_map(reference_raw, capture_raw, folder, seconds):
    """[(render sample, lag, correlation)] for each second of the render up to
    `seconds` that the capture holds: the render's sample r of that second was
    played as capture sample r + lag. A piece that does not align (correlation
    below 0.9) has lag None."""
    reference = array.array("h")
    with open(reference_raw, "rb") as f:
        reference.frombytes(f.read())
    capture = harness.read_capture(capture_raw)
    pieces = []
    last, lost = None, False
    for start in range(0, int(seconds * RATE) - PIECE + 1, PIECE):
        if last is None:
            low, high = 0, FIRST_LAG_MAX
        else:
            low, high = max(0, last - BACK), last + (AHEAD_WIDE if lost else AHEAD)
        if start + high + PIECE > len(capture) or start + PIECE > len(reference):
            break
        lag, corr = _align(reference[start:start + PIECE],
                           capture[start + low:start + high + PIECE], high - low, folder)
        if lag is None or corr < MIN_CORRELATION:
            pieces.append((start, None, corr))
            lost = True
            continue
        last, lost = low + lag, False
        pieces.append((start, last, corr))
    return pieces


def heard_leads(frames, rows, sound_started, pieces):
    """For each song position the picture moved to: (frame time, position,
    milliseconds from that frame until the position's first sample was heard).
    Positive: the picture is early. `sound_started` is when the capture's first
    sample was played; `pieces` come from sound_map. Positions whose piece did
    not align are left out."""
    lags = {start // PIECE: lag for start, lag, _ in pieces}
    leads = []
    for before, frame in zip(frames, frames[1:]):
        if frame.shown == before.shown:
            continue
        # A song that passes a position again plays its rows again: the pass
        # meant is the one heard nearest the frame.
        heard = [sound_started + (lags[start // PIECE] + start) / RATE
                 for start in rows.starts_of(frame.shown) if lags.get(start // PIECE) is not None]
        if not heard:
            continue
        heard_at = min(heard, key=lambda t: abs(t - frame.time))
        leads.append((frame.time, frame.shown, (heard_at - frame.time) * 1000.0))
    return leads


def reported_over_heard(frames, rows, sound_started, pieces):
    """Rows by which the player's reported position is ahead of the position
    heard at each frame: what the stream and the devices after it hold. Frames
    whose sound did not align are left out."""
    return [frame.reported - heard for frame, heard in heard_positions(frames, rows, sound_started, pieces)]


def shown_over_heard(frames, rows, sound_started, pieces):
    """[(frame, rows by which its shown position is ahead of the one heard at
    its flip)], for the frames whose sound aligned."""
    return [(frame, frame.shown - heard) for frame, heard in heard_positions(frames, rows, sound_started, pieces)]


def shares_against_heard(frames, rows, sound_started, pieces):
    """(share of `frames` within a row of the row heard at their flip, share
    showing a row before it was heard, share whose sound aligned at all).
    A frame shows row r rightly while the position heard is in [r, r + 1)."""
    leads = [lead for _, lead in shown_over_heard(frames, rows, sound_started, pieces)]
    if not leads:
        return 0.0, 0.0, 0.0
    within = sum(1 for lead in leads if -2 < lead < 1)
    early = sum(1 for lead in leads if lead > 0)
    return within / len(leads), early / len(leads), len(leads) / len(frames)


def heard_positions(frames, rows, sound_started, pieces):
    """[(frame, song position heard when it was shown, with the fraction of
    the row)], for the frames whose sound aligned."""
    lags = {start // PIECE: lag for start, lag, _ in pieces}
    ahead = []
    for frame in frames:
        played = (frame.time - sound_started) * RATE
        # The render sample heard now, under the lag of its own second; the
        # lag is looked up from the capture sample first, then checked.
        for lag in sorted({l for l in lags.values() if l is not None}, reverse=True):
            sample = played - lag
            if sample >= 0 and lags.get(int(sample) // PIECE) == lag:
                heard = rows.position_at(sample)
                if heard is not None:
                    ahead.append((frame, heard))
                break
    return ahead
