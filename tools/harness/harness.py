#!/usr/bin/env python3
"""Runs sivrel headless and records what it did.

The program opens a window, plays sound and waits for Escape, so a run needs an
X server (Xvfb), a sound device (ALSA's default pointed at a file) and someone
to press the key (xdotool). A failing start-up calls `xmessage` and waits for a
click; a stub on PATH records the text and returns at once. Every process the
harness starts gets its own process group and is killed within a bound, so a
run always ends whatever the program does.

Library use:   result = harness.run(args=["--", path], seconds=3.0, ...)
               (the parts live in the harness_*.py modules beside this one;
               this module gathers what their users call)
Command line:  harness.py --module song.xm --seconds 10 --shots 2,5,8 --out out/

The program always runs in a working directory of the run's own scratch
folder, so that nothing it or its libraries write lands anywhere else. A
module named on the command line is handed to the program by its path and
read where it lies.
"""

import argparse
import os
import shutil
import signal
import sys

from harness_display import (KILL_GRACE, XServer, _quiet, find_window, grab_screen, kill_group, press_escape,  # noqa: F401
                             wait_for_window, xwd_to_png)
from harness_pictures import colour_count, read_ppm  # noqa: F401
from harness_places import DATAFILE_NAME, MODULE_NAME, ROOT, build_dir, default_datafile, demo_module, executable  # noqa: F401
from harness_run import ESCAPE_GRACE, Result, run  # noqa: F401
from harness_sound import CARD_PIPE_BYTES, SAMPLE_RATE, PacedCapture, capture_to_wav, read_capture  # noqa: F401


def main(argv=None):
    parser = argparse.ArgumentParser(description="Run sivrel under Xvfb and keep what it showed and played.")
    parser.add_argument("--module", default=None, help="module to play (default: the built demo module)")
    parser.add_argument("--seconds", type=float, default=10.0, help="press Escape after this long")
    parser.add_argument("--shots", default="2,5,8", help="comma-separated screenshot times in seconds")
    parser.add_argument("--out", default=os.path.join(ROOT, "out"), help="folder for the results")
    parser.add_argument("--timeout", type=float, default=60.0)
    parser.add_argument("--gif", default=None, metavar="START,END",
                        help="also save an animated GIF of the scene between these times")
    args = parser.parse_args(argv)
    _exit_cleanly_on(signal.SIGTERM, signal.SIGHUP)

    shots = [float(s) for s in args.shots.split(",") if s.strip()]
    frames = _gif_times(args.gif) if args.gif else []
    os.makedirs(args.out, exist_ok=True)
    times = sorted(set(shots) | set(frames))
    # The program runs elsewhere: a relative path is made absolute here.
    module = os.path.abspath(args.module) if args.module else demo_module()
    result = run(args=["--", module], seconds=args.seconds, screenshots_at=times,
                 timeout=args.timeout)
    try:
        return _save(result, args.out, times, set(shots), set(frames))
    finally:
        result.cleanup()


def _exit_cleanly_on(*signals):
    """Turns these signals into SystemExit, as Ctrl-C already is turned into
    KeyboardInterrupt: the cleanup in run() then still stops Xvfb and the
    program, which live in sessions of their own and would outlive us."""
    def leave(number, _frame):
        sys.exit(128 + number)
    for number in signals:
        signal.signal(number, leave)


GIF_FRAME_SECONDS = 0.1


def _gif_times(span):
    start, end = (float(t) for t in span.split(","))
    count = int(round((end - start) / GIF_FRAME_SECONDS))
    return [round(start + i * GIF_FRAME_SECONDS, 3) for i in range(count + 1)]


def _make_gif(frames, gif):
    """Half-size animated GIF, 10 frames a second, looping; True on success."""
    cmd = ["convert", "-delay", str(int(GIF_FRAME_SECONDS * 100)), "-loop", "0"] + frames + \
          ["-resize", "50%", "-layers", "Optimize", gif]
    status, _ = _quiet(cmd, None, timeout=300.0)
    return status == 0 and os.path.exists(gif)


def _save(result, out, times, shot_times, frame_times):
    kept = []
    # A screenshot that could not be taken leaves no file, so the times only
    # name the pictures when every one was taken.
    named = len(result.screenshots) == len(times)
    shots = [png for t, png in zip(times, result.screenshots) if t in shot_times] if named \
        else result.screenshots
    frames = [png for t, png in zip(times, result.screenshots) if t in frame_times] if named else []
    for i, png in enumerate(shots):
        dest = os.path.join(out, "screenshot-%d.png" % (i + 1))
        shutil.copyfile(png, dest)
        kept.append(dest)
    gif = os.path.join(out, "sivrel.gif")
    if frames and _make_gif(frames, gif):
        kept.append(gif)
    wav = os.path.join(out, "sound.wav")
    if os.path.exists(result.sound_raw) and os.path.getsize(result.sound_raw) > 0:
        if capture_to_wav(result.sound_raw, wav):
            kept.append(wav)
    for name, text in (("stdout.txt", result.stdout), ("stderr.txt", result.stderr)):
        path = os.path.join(out, name)
        with open(path, "w") as f:
            f.write(text)
        kept.append(path)
    print("sivrel exited with status %s after %.1f s%s" % (
        result.returncode, result.elapsed, " (killed)" if result.killed else ""))
    for path in kept:
        print("  " + os.path.relpath(path))
    failed = result.returncode != 0 or result.killed
    if failed or result.messages:
        sys.stderr.write(_failure_text(result))
    return 1 if failed else 0


def _failure_text(result):
    """What the program told the user about a failed run, for standard error:
    the text of its message boxes, else what it printed on standard error, else
    a line naming how it ended. Ends in a newline."""
    text = "".join(m if m.endswith("\n") else m + "\n" for m in result.messages)
    if not text:
        text = result.stderr
    if not text.strip():
        text = "sivrel %s\n" % ("did not leave and was killed" if result.killed
                                 else "exited with status %s" % result.returncode)
    return text if text.endswith("\n") else text + "\n"


if __name__ == "__main__":
    sys.exit(main())
