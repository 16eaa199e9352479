#!/usr/bin/env python3
"""Frame-loop speed of the real program: runs sivrel with the demo module under
Xvfb (through the end-to-end harness, sound captured in real time) and reports
frames per second, milliseconds per frame against the 93 ms that one audio
buffer of 4096 samples lasts (a frame slower than that starves the stream), and
the processor time the program uses per second of music, as a share of a core.

The program counts no frames itself, so a small preloaded library, built here
with cc, wraps the call that ends each frame (Allegro's X driver's
_xwin_update_screen on an X screen, a blit onto the screen elsewhere) and
writes the time of every call, and the processor time the process had used
by then (all its threads), to a file when the program exits.

Usage: bench/frame_loop_fps.py [--seconds 10] [--runs 1]
The build under test is $SIVREL_BUILD_DIR or <repo>/build.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tools", "harness"))
import harness  # noqa: E402

BUFFER_MS = 4096 * 1000.0 / 44100
WARM_UP = 1.0  # seconds of start-up frames left out

SHIM = r"""
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#define MAX_FRAMES 2000000
static double stamps[MAX_FRAMES], cpu[MAX_FRAMES];
static long frames;

static void stamp(void)
{
    struct timespec now, used;
    clock_gettime(CLOCK_MONOTONIC, &now);
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
    if (frames < MAX_FRAMES) {
        cpu[frames] = used.tv_sec + used.tv_nsec / 1e9;
        stamps[frames++] = now.tv_sec + now.tv_nsec / 1e9;
    }
}

void blit(void *source, void *dest, int sx, int sy, int dx, int dy, int w, int h)
{
    static void (*real)(void *, void *, int, int, int, int, int, int);
    static void **screen;
    if (!real) {
        real = (void (*)(void *, void *, int, int, int, int, int, int))dlsym(RTLD_NEXT, "blit");
        screen = (void **)dlsym(RTLD_DEFAULT, "screen");
    }
    real(source, dest, sx, sy, dx, dy, w, h);
    if (screen && dest == *screen)
        stamp();
}

void _xwin_update_screen(int x, int y, int w, int h)
{
    static void (*real)(int, int, int, int);
    if (!real)
        real = (void (*)(int, int, int, int))dlsym(RTLD_NEXT, "_xwin_update_screen");
    if (real)
        real(x, y, w, h);
    stamp();
}

__attribute__((destructor)) static void write_stamps(void)
{
    const char *path = getenv("FRAME_STAMPS");
    FILE *f = path && frames ? fopen(path, "w") : NULL;
    if (!f)
        return;
    for (long i = 0; i < frames; i++)
        fprintf(f, "%.6f %.6f\n", stamps[i], cpu[i]);
    fclose(f);
}
"""


def build_shim(folder):
    source = os.path.join(folder, "count_frames.c")
    library = os.path.join(folder, "count_frames.so")
    with open(source, "w") as f:
        f.write(SHIM)
    subprocess.run(["cc", "-O2", "-shared", "-fPIC", "-o", library, source, "-ldl"], check=True)
    return library


def measure(library, seconds, folder):
    """Frame times (seconds since the first frame) of one run, each with the
    processor seconds the program had used by then."""
    stamps_path = os.path.join(folder, "stamps.txt")
    result = harness.run(module=harness.demo_module(), seconds=seconds, timeout=seconds + 30,
                         extra_env={"LD_PRELOAD": library, "FRAME_STAMPS": stamps_path})
    try:
        if result.returncode != 0 or result.killed:
            raise RuntimeError("sivrel did not run cleanly: %r" % result)
        with open(stamps_path) as f:
            stamps = [tuple(map(float, line.split())) for line in f]
    finally:
        result.cleanup()
    os.remove(stamps_path)
    return [(t - stamps[0][0], used) for t, used in stamps]


def report(stamps):
    measured = [(t, used) for t, used in stamps if t >= WARM_UP]
    kept = [t for t, _ in measured]
    cpu_share = (measured[-1][1] - measured[0][1]) / max(kept[-1] - kept[0], 1e-9)
    gaps = sorted((b - a) * 1000.0 for a, b in zip(kept, kept[1:]))
    per_second = {}
    for t in kept:
        per_second[int(t)] = per_second.get(int(t), 0) + 1
    whole = [n for s, n in per_second.items() if s + 1 <= kept[-1]]  # full seconds only
    fps = statistics.median(whole) if whole else len(kept) / max(kept[-1] - kept[0], 1e-9)
    ms = statistics.median(gaps)
    p99 = gaps[min(len(gaps) - 1, int(len(gaps) * 0.99))]
    print("frames measured     %d over %.1f s" % (len(kept), kept[-1] - kept[0]))
    print("median fps          %.0f (per whole second: %s)" % (fps, " ".join(map(str, whole))))
    print("ms/frame            median %.2f, 99th percentile %.2f, worst %.2f" % (ms, p99, gaps[-1]))
    print("audio buffer        %.1f ms: median frame uses %.1f%% of it, worst %.1f%%, "
          "%d frames slower than a buffer"
          % (BUFFER_MS, 100 * ms / BUFFER_MS, 100 * gaps[-1] / BUFFER_MS,
             sum(1 for g in gaps if g > BUFFER_MS)))
    print("processor time      %.1f%% of a core (%.0f ms per second of music, all threads)"
          % (100 * cpu_share, 1000 * cpu_share))
    return fps


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--seconds", type=float, default=10.0)
    parser.add_argument("--runs", type=int, default=1)
    args = parser.parse_args(argv)
    if not os.access(harness.executable(), os.X_OK):
        print("no executable at %s; build first" % harness.executable(), file=sys.stderr)
        return 1
    folder = tempfile.mkdtemp(prefix="sivrel-fps-")
    try:
        library = build_shim(folder)
        print("build: %s" % harness.build_dir())
        rates = []
        for run in range(args.runs):
            print("-- run %d of %d, %.0f s" % (run + 1, args.runs, args.seconds))
            rates.append(report(measure(library, args.seconds, folder)))
        if args.runs > 1:
            print("median fps over runs %.0f" % statistics.median(rates))
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
