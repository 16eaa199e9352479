#!/usr/bin/env python3
"""Picture against music over a long run: runs sivrel with the demo module
under Xvfb (through the end-to-end harness, sound paced like a sound card),
with the preloaded frame_log library, and prints

- per second: how far the shown song position leads the player's reported one,
  in rows (median, min, max over the second's frames);
- per pattern: the median of those per-second medians, and whether it stops
  growing from one pattern to the next;
- how far the shown row leads the sound as heard, in ms and rows: each time the
  picture moves to a row, the time until that row's first sample is played
  (the capture is aligned with DUMB's offline render, whose row starts
  render_offline lists). Taken over the frames before a stall.

Options: --module (the demo), --pipe-bytes (4096: the capture's pipe the size
of a sound card's buffer; 0 keeps Linux's 64 KiB), --seconds (60), --load (one busy process per core beside the
program), --stall-at T --stall-for N (hold one frame N s at T s, as it is
put on the screen), --keep DIR (keep the frame log and capture).

Example: bench/av_drift.py --seconds 60 --load
The build under test is $SIVREL_BUILD_DIR or <repo>/build (targets sivrel,
demo_files, frame_log, render_offline, align_sound).
"""

import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tools", "harness"))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e", "support"))
import frame_log  # noqa: E402
import harness  # noqa: E402
from helpers import helper  # noqa: E402

# A pattern whose median lead exceeds the one before by more than this is
# counted as growing: per-second medians move by a fraction of a row anyway.
GROWTH_ROWS = 1.0


def start_load():
    """One busy process per core; returns them."""
    burn = [sys.executable, "-c", "while True: pass"]
    return [subprocess.Popen(burn, stdin=subprocess.DEVNULL) for _ in range(os.cpu_count() or 1)]


def stop_load(procs):
    for p in procs:
        p.send_signal(signal.SIGKILL)
        p.wait()


def run_program(args, folder):
    """Runs the program once; returns (frames, Result). The Result is cleaned by the caller."""
    log = os.path.join(folder, "frames.txt")
    env = frame_log.environment(log, args.stall_at, args.stall_for)
    load = start_load() if args.load else []
    try:
        result = harness.run(module=args.module, seconds=args.seconds,
                             timeout=args.seconds + 60, extra_env=env,
                             pipe_bytes=args.pipe_bytes or None)
    finally:
        stop_load(load)
    if result.returncode != 0 or result.killed:
        result.cleanup()
        raise RuntimeError("sivrel did not run cleanly: %r" % result)
    return frame_log.read_frames(log), result


def print_seconds(frames):
    origin = frames[0].time
    buckets = frame_log.per_second(frames, [f.lead for f in frames], origin)
    print("lead of shown over reported position, rows, per second of the run:")
    print("  second  frames  median   min   max")
    for s in sorted(buckets):
        leads = buckets[s]
        print("  %6d  %6d  %6.1f  %4d  %4d" % (s, len(leads), statistics.median(leads),
                                              min(leads), max(leads)))


def print_patterns(frames):
    """Median lead per pattern shown; returns True when it stopped growing."""
    origin = frames[0].time
    by_order = []  # (order, first second, [frames]) in the order shown
    for f in frames:
        if not by_order or by_order[-1][0] != f.shown_order:
            by_order.append((f.shown_order, int(f.time - origin), []))
        by_order[-1][2].append(f)
    print("median of the per-second medians, per pattern shown:")
    medians = []
    for order, first, group in by_order:
        medians.append(statistics.median(frame_log.second_medians(group, [f.lead for f in group])))
        change = "" if len(medians) == 1 else "  (%+.1f)" % (medians[-1] - medians[-2])
        print("  order %2d from %3d s: %5.1f rows%s" % (order, first, medians[-1], change))
    # The first pattern runs before the clock's first resync and the last is
    # cut short by Escape: judge on the whole patterns between them.
    whole = medians[1:-1]
    if len(whole) < 2:
        print("too few whole patterns after the first to tell whether the lead grows")
        return True
    steady = whole[-1] - whole[-2] <= GROWTH_ROWS
    print("lead %s from one pattern to the next (last two whole patterns: %+.1f rows)"
          % ("stops growing" if steady else "still grows", whole[-1] - whole[-2]))
    return steady


def print_heard(frames, result, folder, seconds, module):
    """Lead of the picture over the sound heard, from the frames before any stall."""
    gap = frame_log.longest_gap(frames)
    end = gap[0] if gap and gap[1] - gap[0] > 1.0 else float("inf")
    reference, rows = frame_log.render_with_rows(module, seconds + 5, folder)
    pieces = frame_log.sound_map(reference, result.sound_raw, folder, seconds)
    if result.sound_started is None or not any(lag is not None for _, lag, _ in pieces):
        print("lead over the sound heard: the capture does not align with the render")
        return
    leads = frame_log.heard_leads(frame_log.between(frames, end=end), rows,
                                  result.sound_started, pieces)
    row_ms = statistics.median(b - a for a, b in zip(rows.samples, rows.samples[1:])) * 1000.0 / \
        frame_log.RATE
    lags = [lag for _, lag, _ in pieces if lag is not None]
    print("lead of the shown row over the sound heard (%d of %d seconds of sound aligned, lag"
          " %d..%d samples; a row lasts %.0f ms)%s:" % (
              len(lags), len(pieces), lags[0], lags[-1], row_ms,
              "" if end == float("inf") else ", before the stall"))
    within, early, aligned = frame_log.shares_against_heard(frame_log.between(frames, end=end), rows,
                                                            result.sound_started, pieces)
    print("frames within a row of the row heard: %.1f%%; showing a row before it is heard: %.1f%%"
          " (of the %.1f%% whose sound aligned)" % (100 * within, 100 * early, 100 * aligned))
    # Until the first order change the clock runs from the first frame, not
    # from the player's position: report that stretch apart.
    first_change = (frame_log.order_changes(frames) or [float("inf")])[0]
    for name, part in (("before the first order change", [x for x in leads if x[0] < first_change]),
                       ("from the first order change on", [x for x in leads if x[0] >= first_change])):
        ms = sorted(lead for _, _, lead in part)
        if ms:
            after = sorted(-lead for lead in ms)
            print("  %s: picture after the sound: median %.0f ms, 95th percentile %.0f ms"
                  % (name, statistics.median(after), after[min(len(after) - 1, len(after) * 19 // 20)]))
            print("  %s: %d row changes, median %.0f ms = %.2f rows, 5th to 95th percentile %.0f"
                  " to %.0f ms, min %.0f ms, max %.0f ms"
                  % (name, len(ms), statistics.median(ms), statistics.median(ms) / row_ms,
                     ms[len(ms) // 20], ms[len(ms) * 19 // 20], ms[0], ms[-1]))
    ahead = sorted(frame_log.reported_over_heard(frame_log.between(frames, end=end), rows,
                                                 result.sound_started, pieces))
    if ahead:
        # Percentiles, not extremes: a second whose sound was cut by an unfed
        # stream is aligned as a whole, so a few frames in it are misplaced.
        print("player's reported position ahead of the sound heard (what the stream and the devices"
              " hold): median %.2f rows, 5th to 95th percentile %.2f to %.2f"
              % (statistics.median(ahead), ahead[len(ahead) // 20], ahead[len(ahead) * 19 // 20]))


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--seconds", type=float, default=60.0)
    parser.add_argument("--load", action="store_true", help="load every core with a busy process")
    parser.add_argument("--stall-at", type=float, default=None)
    parser.add_argument("--stall-for", type=float, default=None)
    parser.add_argument("--module", default=harness.demo_module(), help="module to play (the demo)")
    parser.add_argument("--pipe-bytes", type=int, default=harness.CARD_PIPE_BYTES,
                        help="capture pipe size, like a sound card's buffer; 0 keeps the system's"
                        " default (64 KiB)")
    parser.add_argument("--keep", default=None, help="folder to keep the frame log and capture in")
    args = parser.parse_args(argv)
    if (args.stall_at is None) != (args.stall_for is None):
        parser.error("--stall-at and --stall-for go together")
    for path in (harness.executable(), frame_log.library(), helper("render_offline"),
                 helper("align_sound")):
        if not os.path.exists(path):
            print("no %s; build first" % path, file=sys.stderr)
            return 1
    folder = tempfile.mkdtemp(prefix="sivrel-drift-")
    try:
        frames, result = run_program(args, folder)
        try:
            print("build: %s, %s, capture pipe %s, %.0f s%s%s, %d frames" % (
                harness.build_dir(), os.path.basename(args.module),
                "%d bytes" % args.pipe_bytes if args.pipe_bytes else "64 KiB", args.seconds, ", every core loaded" if args.load else "",
                ", stall %g s at %g s" % (args.stall_for, args.stall_at) if args.stall_at is not None
                else "", len(frames)))
            if not frames:
                print("no frame logged", file=sys.stderr)
                return 1
            print_seconds(frames)
            print_patterns(frames)
            print_heard(frames, result, folder, args.seconds, args.module)
            if args.keep:
                os.makedirs(args.keep, exist_ok=True)
                shutil.copy(os.path.join(folder, "frames.txt"), args.keep)
                shutil.copy(result.sound_raw, os.path.join(args.keep, "sound.raw"))
        finally:
            result.cleanup()
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
