#!/usr/bin/env python3
"""Time to the first picture: runs sivrel under its own Xvfb (1920x1080x24,
sound to ALSA's null device) with the preloaded frame_log library, and prints,
per module, the time from just before exec to the first frame put on the
screen (the library logs each frame put on Allegro's screen with the
monotonic clock Python's time.monotonic reads), median and worst of --runs.

With --switch, each module is also played second in a list after the demo:
N is pressed once the demo shows, and the time from the press to the first
frame after the stall the switch makes is the module-switch time (it includes
xdotool's delivery of the key and up to a frame of the loop's wait).

Usage: bench/first_frame.py [--runs 3] [--switch] [MODULE...]
Without modules: the demo and the largest XM and IT files of
/work/corpus/mods (or $SIVREL_CORPUS) when that folder exists.
The build under test is $SIVREL_BUILD_DIR or <repo>/build (targets sivrel,
demo_files, frame_log).
"""

import argparse
import glob
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tools", "harness"))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e", "support"))
import frame_log  # noqa: E402
import harness  # noqa: E402

SCREEN = "1920x1080x24"
WAIT = 10.0  # seconds a run may take to show its first frame


def default_modules():
    modules = [harness.demo_module()]
    corpus = os.environ.get("SIVREL_CORPUS", "/work/corpus/mods")
    for ext in ("xm", "it"):
        files = sorted(glob.glob(os.path.join(corpus, "*." + ext)), key=os.path.getsize, reverse=True)
        modules += files[:2]
    return modules


def frame_times(log):
    try:
        with open(log) as f:
            return [float(line.split(" ", 1)[0]) for line in f if line.strip()]
    except FileNotFoundError:
        return []


def start(display, files, folder):
    """Starts sivrel on `files`; returns (process, exec time, log path, environment)."""
    home = os.path.join(folder, "home")
    os.makedirs(home, exist_ok=True)
    with open(os.path.join(home, ".asoundrc"), "w") as f:
        f.write("pcm.!default { type null }\n")
    log = os.path.join(folder, "frames.txt")
    if os.path.exists(log):
        os.remove(log)
    env = dict(os.environ, DISPLAY=display, HOME=home, **frame_log.environment(log))
    at = time.monotonic()
    proc = subprocess.Popen([harness.executable(), "--"] + files, cwd=folder, env=env,
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL, start_new_session=True)
    return proc, at, log, env


def stop(proc):
    if proc.poll() is None:
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(timeout=5)
        except subprocess.TimeoutExpired:
            os.killpg(proc.pid, signal.SIGKILL)
            proc.wait()


def wait_for_frames(log, count, proc):
    end = time.monotonic() + WAIT
    while time.monotonic() < end and proc.poll() is None:
        times = frame_times(log)
        if len(times) >= count:
            return times
        time.sleep(0.005)
    return frame_times(log)


def first_frame(display, module, folder):
    """Milliseconds from exec to the first frame shown, or None."""
    proc, at, log, _ = start(display, [module], folder)
    try:
        times = wait_for_frames(log, 1, proc)
    finally:
        stop(proc)
    return (times[0] - at) * 1000.0 if times else None


def switch(display, module, folder):
    """Milliseconds from a press of N on the demo to the first frame of `module`."""
    proc, _, log, env = start(display, [harness.demo_module(), module], folder)
    try:
        if len(wait_for_frames(log, 30, proc)) < 30:
            return None
        window = harness.find_window(env)
        if window:
            subprocess.run(["xdotool", "windowfocus", "--sync", window], env=env, timeout=5,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(0.2)
        pressed = time.monotonic()
        subprocess.run(["xdotool", "key", "--delay", "0", "n"], env=env, timeout=5)
        time.sleep(1.5)
        times = [t for t in frame_times(log) if t > pressed]
    finally:
        stop(proc)
    if len(times) < 2:
        return None
    # The switch holds the loop: its first frame is the one after the longest gap.
    gaps = [(b - a, b) for a, b in zip([pressed] + times, times)]
    return (max(gaps)[1] - pressed) * 1000.0


def summary(values):
    got = [v for v in values if v is not None]
    if not got:
        return "no frame"
    return "median %6.1f ms, worst %6.1f ms%s" % (statistics.median(got), max(got),
                                                  "" if len(got) == len(values) else
                                                  " (%d runs without a frame)" % (len(values) - len(got)))


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--switch", action="store_true", help="also time N from the demo to each module")
    parser.add_argument("modules", nargs="*")
    args = parser.parse_args(argv)
    for path in (harness.executable(), frame_log.library(), harness.demo_module()):
        if not os.path.exists(path):
            print("no %s; build first" % path, file=sys.stderr)
            return 1
    # Each run starts in a scratch folder of its own: names are made absolute first.
    modules = [os.path.abspath(m) for m in args.modules] or default_modules()
    folder = tempfile.mkdtemp(prefix="sivrel-first-")
    try:
        with harness.XServer(size=SCREEN) as xserver:
            print("build: %s, screen %s, %d runs each" % (harness.build_dir(), SCREEN, args.runs))
            for module in modules:
                size = os.path.getsize(module) / 1e6
                times = [first_frame(xserver.display, module, folder) for _ in range(args.runs)]
                print("%-45s %5.2f MB  exec to first frame: %s"
                      % (os.path.basename(module)[:45], size, summary(times)))
                if args.switch:
                    times = [switch(xserver.display, module, folder) for _ in range(args.runs)]
                    print("%-45s %8s  N to its first frame:  %s" % ("", "", summary(times)))
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
