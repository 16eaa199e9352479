#!/usr/bin/env python3
"""Processor time of the live program at rest: runs sivrel on the demo module
on a 1920x1080x24 Xvfb of its own, with ALSA's default device pointed at the
null device, waits for it to settle, then reads the processor time of the
process's threads over a window of seconds and prints it as a share of a
core, run by run. The time is the scheduler's own count of each thread's
running time (/proc/PID/task/TID/schedstat, in nanoseconds); the user and
system time of /proc/PID/stat is printed beside it, but that is counted in
clock ticks, a whole tick charged to whichever thread runs when it fires,
and a program whose threads wake on timers (a frame loop, Allegro's
background thread) is charged more than it runs. With --perf the same window is also counted by
`perf stat -e task-clock,instructions,cycles` attached to the process, which
varies far less than the time on a loaded machine.

Usage: bench/live_cpu.py [--scale 1] [--runs 3] [--seconds 10] [--perf] [MODULE]
The build under test is $SIVREL_BUILD_DIR or <repo>/build.
"""

import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SETTLE = 2.0  # seconds of start-up left out


def build_dir():
    return os.path.abspath(os.environ.get("SIVREL_BUILD_DIR") or os.path.join(ROOT, "build"))


def executable():
    return os.path.join(build_dir(), "sivrel")


def free_display():
    for n in range(140, 400):
        if not os.path.exists("/tmp/.X%d-lock" % n) and not os.path.exists("/tmp/.X11-unix/X%d" % n):
            return n
    raise RuntimeError("no free X display number")


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def running_seconds(pid):
    """The running time of the process's threads (those alive now), or None
    where the kernel keeps no scheduler statistics."""
    total = 0
    try:
        for tid in os.listdir("/proc/%d/task" % pid):
            try:
                with open("/proc/%d/task/%s/schedstat" % (pid, tid)) as f:
                    total += int(f.read().split()[0])
            except FileNotFoundError:
                pass  # a thread that ended meanwhile
    except FileNotFoundError:
        return None
    return total / 1e9


def one_run(args, folder):
    display = free_display()
    xvfb = subprocess.Popen(["Xvfb", ":%d" % display, "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    program = None
    try:
        for _ in range(100):
            if os.path.exists("/tmp/.X11-unix/X%d" % display):
                break
            time.sleep(0.05)
        env = dict(os.environ, DISPLAY=":%d" % display, HOME=folder)
        command = [executable(), "--scale", str(args.scale), args.module or os.path.join(build_dir(), "quorvela2.mod")]
        program = subprocess.Popen(command, env=env, cwd=folder, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        time.sleep(SETTLE)
        if program.poll() is not None:
            raise RuntimeError("sivrel ended early with status %d" % program.returncode)
        perf = None
        if args.perf:
            perf_out = os.path.join(folder, "perf.txt")
            perf = subprocess.Popen(["perf", "stat", "-x", ",", "-o", perf_out, "-e",
                                     "task-clock,instructions,cycles", "-p", str(program.pid)],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        start_run, start_cpu, start = running_seconds(program.pid), cpu_seconds(program.pid), time.monotonic()
        time.sleep(args.seconds)
        end_run = running_seconds(program.pid)
        ticked, spent = cpu_seconds(program.pid) - start_cpu, time.monotonic() - start
        ran = end_run - start_run if start_run is not None and end_run is not None else ticked
        counts = {}
        if perf:
            perf.send_signal(signal.SIGINT)
            perf.wait()
            with open(perf_out) as f:
                for line in f:
                    parts = line.strip().split(",")
                    if len(parts) > 2 and parts[0] and parts[0][0].isdigit():
                        counts[parts[2]] = float(parts[0])
        return 100.0 * ran / spent, 100.0 * ticked / spent, counts
    finally:
        if program and program.poll() is None:
            program.send_signal(signal.SIGTERM)
            try:
                program.wait(10)
            except subprocess.TimeoutExpired:
                program.kill()
        xvfb.terminate()
        xvfb.wait()


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--scale", type=int, default=1)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--seconds", type=float, default=10.0)
    parser.add_argument("--perf", action="store_true")
    parser.add_argument("module", nargs="?")
    args = parser.parse_args(argv)
    if not os.access(executable(), os.X_OK):
        print("no executable at %s; build first" % executable(), file=sys.stderr)
        return 1
    folder = tempfile.mkdtemp(prefix="sivrel-cpu-")
    try:
        with open(os.path.join(folder, ".asoundrc"), "w") as f:
            f.write("pcm.!default { type null }\nctl.!default { type hw card 0 }\n")
        shares = []
        for run in range(args.runs):
            share, ticked, counts = one_run(args, folder)
            shares.append(share)
            line = "run %d  scale %d  %.1f%% of a core  (%.1f%% in clock ticks)" % (run + 1, args.scale, share, ticked)
            if counts:
                # Counters the machine lacks (a virtual machine's cycles) are left out.
                if "task-clock" in counts:
                    line += "  task-clock %.0f ms/s" % (counts["task-clock"] / args.seconds)
                for name in ("instructions", "cycles"):
                    if name in counts:
                        line += "  %s %.1f M/s" % (name, counts[name] / args.seconds / 1e6)
            print(line, flush=True)
        print("median %.1f%%, range %.1f-%.1f%%" % (statistics.median(shares), min(shares), max(shares)))
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
