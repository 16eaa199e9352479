#!/usr/bin/env python3
"""Runs sivrel headless and records what it did.

The program opens a window, plays sound and waits for Escape, so a run needs an
X server (Xvfb), a sound device (ALSA's default pointed at a file) and someone
to press the key (xdotool). A failing start-up calls `xmessage` and waits for a
click; a stub on PATH records the text and returns at once. Every process the
harness starts gets its own process group and is killed within a bound, so a
run always ends whatever the program does.

Library use:   result = harness.run(args=["--", path], seconds=3.0, ...)
Command line:  harness.py --module song.xm --seconds 10 --shots 2,5,8 --out out/

The program always runs in a working directory of the run's own scratch
folder, so that nothing it or its libraries write lands anywhere else. A
module named on the command line is handed to the program by its path and
read where it lies.
"""

import argparse
import array
import fcntl
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
MODULE_NAME = "quorvela2.mod"
DATAFILE_NAME = "sivrel2.dat"
SAMPLE_RATE = 44100
F_SETPIPE_SZ = 1031  # Linux's fcntl command; Python's fcntl module names it from 3.10 on
# A sound card's buffer, as the capture's pipe size (Linux's default is 64 KiB).
CARD_PIPE_BYTES = 4096

# Seconds to wait for the program to leave after a press of Escape before
# pressing again, and for a killed process group to go.
ESCAPE_GRACE = 3.0
KILL_GRACE = 2.0


def build_dir():
    """The build directory under test: $SIVREL_BUILD_DIR or <repo>/build."""
    return os.path.abspath(os.environ.get("SIVREL_BUILD_DIR") or os.path.join(ROOT, "build"))


def executable():
    return os.path.join(build_dir(), "sivrel")


def demo_module():
    return os.path.join(build_dir(), MODULE_NAME)


def default_datafile():
    return os.path.join(build_dir(), DATAFILE_NAME)


class Result:
    """What one run left behind. Files live in `scratch` until cleanup()."""

    def __init__(self, scratch):
        self.scratch = scratch
        self.returncode = None
        self.stdout = ""
        self.stderr = ""
        self.screenshots = []      # PNG paths, in the order asked for
        self.sound_raw = None      # ALSA capture: unsigned 16-bit LE stereo, 44100 Hz
        self.sound_started = None  # time.monotonic() when the capture's first sample was played
        self.message = None        # text given to the first xmessage call, or None
        self.messages = []         # texts of every xmessage call
        self.workdir = None        # the program's working directory, inside `scratch`
        self.exe = None            # the executable that ran
        self.window_seen = False   # a window appeared on the display
        self.escapes = 0           # Escape presses sent
        self.killed = False        # the harness had to kill the program
        self.elapsed = 0.0         # seconds from start to exit
        self.signals_sent = []     # (seconds from start, signal number) of each signal sent

    def cleanup(self):
        shutil.rmtree(self.scratch, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.cleanup()

    def __repr__(self):
        return ("Result(returncode=%r, killed=%r, escapes=%r, message=%r, stderr=%r)"
                % (self.returncode, self.killed, self.escapes, self.message, self.stderr[-300:]))


# ---------------------------------------------------------------- processes

def _kill_group(proc):
    """SIGTERM then SIGKILL to the process group of `proc`; waits for it."""
    if proc is None:
        return
    for sig, grace in ((signal.SIGTERM, KILL_GRACE), (signal.SIGKILL, KILL_GRACE)):
        try:
            os.killpg(proc.pid, sig)
        except (ProcessLookupError, PermissionError):
            pass
        try:
            proc.wait(timeout=grace)
            return
        except subprocess.TimeoutExpired:
            continue


def _quiet(cmd, env, timeout=5.0, stdout=subprocess.DEVNULL):
    """Runs a helper command with a bound; returns (status, output) or (None, b'')."""
    try:
        done = subprocess.run(cmd, env=env, stdout=stdout, stderr=subprocess.DEVNULL,
                              timeout=timeout, start_new_session=True)
        return done.returncode, done.stdout or b""
    except (subprocess.TimeoutExpired, OSError):
        return None, b""


class XServer:
    """An Xvfb on a free display number, chosen by the server itself (-displayfd)."""

    def __init__(self, size="640x480x24", timeout=15.0):
        read_end, write_end = os.pipe()
        try:
            self.proc = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_end), "-screen", "0", size,
                 "-nolisten", "tcp", "-noreset"],
                pass_fds=(write_end,), stdin=subprocess.DEVNULL,
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                start_new_session=True)
        finally:
            os.close(write_end)
        try:
            self.display = ":" + _read_line(read_end, timeout, self.proc)
        except BaseException:
            # SystemExit and KeyboardInterrupt too: a signal that ends the
            # harness while Xvfb starts must not leave the server running.
            _kill_group(self.proc)
            raise
        finally:
            os.close(read_end)

    def close(self):
        _kill_group(self.proc)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def _read_line(fd, timeout, proc):
    import select
    data = b""
    end = time.monotonic() + timeout
    while not data.endswith(b"\n"):
        left = end - time.monotonic()
        if left <= 0 or proc.poll() is not None:
            raise RuntimeError("Xvfb did not report a display number")
        ready, _, _ = select.select([fd], [], [], min(left, 0.2))
        if ready:
            chunk = os.read(fd, 64)
            if not chunk:
                raise RuntimeError("Xvfb closed its display pipe")
            data += chunk
    return data.decode().strip()


# ---------------------------------------------------------------- scratch set-up

STUB_XMESSAGE = """#!/bin/sh
# Records one call of xmessage: its arguments, each ended by a zero byte, then
# a line of its own; returns as if OK had been clicked.
log="%s"
for a in "$@"; do printf '%%s\\0' "$a" >> "$log"; done
printf '\\036' >> "$log"
exit 101
"""

ASOUNDRC_CAPTURE = """pcm.!default { type file slave.pcm "null" file "%s" format "raw" }
ctl.!default { type hw card 0 }
"""

# A card number no machine has, made the default card: ALSA's own default
# device then fails to find it, as on a machine with no sound card at all
# (its library's complaints included, which the program must keep quiet).
ASOUNDRC_MISSING = """defaults.pcm.card 29
defaults.ctl.card 29
"""


def _write(path, text, mode=0o644):
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, mode)


def _place(source, dest):
    """Puts bytes or a copy of a file at `dest`."""
    if isinstance(source, (bytes, bytearray)):
        with open(dest, "wb") as f:
            f.write(source)
    else:
        shutil.copyfile(source, dest)


class PacedCapture:
    """Drains ALSA's capture at the speed a sound card would play it.

    ALSA's file plugin over its null device accepts samples as fast as they come,
    so the program's audio stream would run ahead of real time (about twice as
    fast here). ALSA writes into a FIFO instead, and this thread reads it at
    44100 stereo 16-bit frames per second into the raw file: the writer blocks
    once the pipe is full, which paces the program like real hardware."""

    BYTES_PER_SECOND = SAMPLE_RATE * 4

    def __init__(self, fifo, raw, pipe_bytes=None):
        self.fifo = fifo
        self.raw = raw
        self.keeper = None
        if pipe_bytes:
            # A pipe's buffer lives as long as one end is open: hold the FIFO
            # open (read-write opens at once) and shrink it before the program
            # writes, so the pipe holds no more than a sound card's buffer.
            self.keeper = os.open(fifo, os.O_RDWR | os.O_NONBLOCK)
            fcntl.fcntl(self.keeper, F_SETPIPE_SZ, pipe_bytes)
        self.done = threading.Event()
        self.started = None  # time.monotonic() of the first sample read
        self.thread = threading.Thread(target=self._drain, daemon=True)
        self.thread.start()

    def _drain(self):
        total = 0
        start = None
        with open(self.raw, "wb") as out:
            while not self.done.is_set():
                with open(self.fifo, "rb", buffering=0) as pipe:  # waits for a writer
                    while True:
                        if start is not None:
                            due = start + total / self.BYTES_PER_SECOND
                            delay = due - time.monotonic()
                            if delay > 0:
                                time.sleep(delay)
                        chunk = pipe.read(4096)
                        if not chunk:
                            break
                        if start is None:
                            start = self.started = time.monotonic()
                        out.write(chunk)
                        total += len(chunk)

    def stop(self):
        """Ends the thread once the program has gone (or never opened the FIFO)."""
        self.done.set()
        if self.keeper is not None:  # the reader sees the end once no writer is left
            os.close(self.keeper)
            self.keeper = None
        try:  # a reader still waiting in open() for a writer is released by one
            fd = os.open(self.fifo, os.O_WRONLY | os.O_NONBLOCK)
            os.close(fd)
        except OSError:
            pass
        self.thread.join(timeout=5.0)


def _prepare_home(scratch, sound):
    home = os.path.join(scratch, "home")
    os.mkdir(home)
    raw = os.path.join(scratch, "sound.raw")
    if sound == "capture":
        fifo = os.path.join(scratch, "sound.fifo")
        os.mkfifo(fifo)
        _write(os.path.join(home, ".asoundrc"), ASOUNDRC_CAPTURE % fifo)
    elif sound == "missing":
        _write(os.path.join(home, ".asoundrc"), ASOUNDRC_MISSING)
    else:
        raise ValueError("sound must be 'capture' or 'missing'")
    return home, raw


def _prepare_stub(scratch):
    bindir = os.path.join(scratch, "bin")
    os.mkdir(bindir)
    log = os.path.join(scratch, "xmessage.log")
    _write(os.path.join(bindir, "xmessage"), STUB_XMESSAGE % log, 0o755)
    return bindir, log


def _prepare_exe(scratch, datafile):
    """The executable to run: the built one when the datafile is the default,
    else a copy in a directory of its own with the given datafile (or none)."""
    if isinstance(datafile, str) and datafile == "default":
        return executable()
    exedir = os.path.join(scratch, "exe")
    os.mkdir(exedir)
    exe = os.path.join(exedir, "sivrel")
    shutil.copy2(executable(), exe)
    if datafile is not None:
        _place(datafile, os.path.join(exedir, DATAFILE_NAME))
    return exe


def _read_messages(log):
    """Texts passed to xmessage: the argument after -center, one per call."""
    try:
        with open(log, "rb") as f:
            data = f.read()
    except FileNotFoundError:
        return []
    texts = []
    for call in data.split(b"\036"):
        args = [a.decode("utf-8", "replace") for a in call.split(b"\0")[:-1]]
        if not args:
            continue
        texts.append(args[args.index("-center") + 1] if "-center" in args[:-1] else args[-1])
    return texts


def _environment(home, bindir, display, extra_env):
    env = dict(os.environ)
    for name in ("DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY", "ALSA_CONFIG_PATH"):
        env.pop(name, None)
    env["HOME"] = home
    env["PATH"] = bindir + os.pathsep + env.get("PATH", "/usr/bin:/bin")
    if display:
        env["DISPLAY"] = display
    env.update(extra_env or {})
    return env


# ---------------------------------------------------------------- talking to the window

def find_window(env):
    """Id of a window with any class name on env's display, or None."""
    status, out = _quiet(["xdotool", "search", "--class", "."], env, stdout=subprocess.PIPE)
    ids = out.split() if status == 0 else []
    return ids[-1].decode() if ids else None


def press_escape(env, window):
    """Focuses the window and holds Escape for 0.4 s: Xvfb has no window
    manager to give anyone the focus, and a bare tap is often missed."""
    if window:
        _quiet(["xdotool", "windowfocus", "--sync", window], env, timeout=3.0)
    _quiet(["xdotool", "keydown", "Escape"], env)
    time.sleep(0.4)
    _quiet(["xdotool", "keyup", "Escape"], env)


def grab_screen(env, path):
    """Saves the whole screen as an XWD file; True on success."""
    with open(path, "wb") as f:
        status, _ = _quiet(["xwd", "-root", "-silent"], env, stdout=f)
    return status == 0 and os.path.getsize(path) > 0


def xwd_to_png(xwd, png):
    status, _ = _quiet(["convert", "xwd:" + xwd, "png:" + png], None, timeout=30.0)
    return status == 0 and os.path.exists(png)


# ---------------------------------------------------------------- one run

def run(module=None, seconds=3.0, screenshots_at=(), display=True, sound="capture",
        datafile="default", argv0=None, workdir_setup=None, timeout=60, extra_env=None,
        xserver=None, scratch=None, signals_at=(), pipe_bytes=None, signals_from_start=False,
        args=()):
    """Runs sivrel once and returns a Result.

    module:        bytes or a path, placed in the fresh working dir as quorvela2.mod,
                   the file the program reads when it is given no module: for
                   runs of that default. None leaves the working dir empty. A
                   module shown by its own path goes in `args` (["--", path]).
    seconds:       when to press Escape, counted from the moment the window appears
                   (or from the start when no window appears); never before the
                   last screenshot. Escape is pressed again every few seconds
                   until the program leaves (Result.escapes counts the presses).
    screenshots_at: times (same clock) at which to save the screen as PNG.
    display:       False runs without DISPLAY.
    sound:         'capture' records the sound into Result.sound_raw;
                   'missing' points ALSA at a device that does not exist.
    datafile:      'default' runs the built executable beside its datafile; None,
                   bytes or a path runs a copy of the executable with that datafile
                   (None: without one).
    argv0:         argv[0] given to the program (default: the executable's path).
    workdir_setup: callable(workdir) run after the module is placed.
    timeout:       hard bound in seconds on the program's life.
    extra_env:     variables added to the program's environment.
    xserver:       an XServer to use instead of starting one.
    scratch:       directory for the run's files (default: a new temporary one,
                   removed at once when the run is cut short by an exception
                   such as KeyboardInterrupt, else by Result.cleanup()).
    signals_at:    (time, signal number) pairs, same clock as the screenshots: each
                   signal is sent to the program's process at that time
                   (e.g. SIGSTOP then SIGCONT to pause the whole program).
                   Result.signals_sent says when each went.
    signals_from_start: True counts the signals' times from the program's
                   start instead, so that they can reach it during start-up.
    pipe_bytes:    size of the capture's pipe (e.g. CARD_PIPE_BYTES); None keeps
                   the system's default.
    args:          the program's arguments after argv[0] (e.g. a module's path).
    """
    own_scratch = not scratch
    scratch = scratch or tempfile.mkdtemp(prefix="sivrel-e2e-")
    try:
        return _run_in(scratch, module, seconds, screenshots_at, display, sound, datafile,
                       argv0, workdir_setup, timeout, extra_env, xserver, signals_at,
                       pipe_bytes, signals_from_start, args)
    except BaseException:
        # The caller never gets a Result to clean up: a run ended by Ctrl-C
        # or a signal leaves nothing behind.
        if own_scratch:
            shutil.rmtree(scratch, ignore_errors=True)
        raise


def _run_in(scratch, module, seconds, screenshots_at, display, sound, datafile, argv0,
            workdir_setup, timeout, extra_env, xserver, signals_at, pipe_bytes,
            signals_from_start, args):
    result = Result(scratch)
    result.workdir = os.path.join(scratch, "work")
    os.makedirs(result.workdir)
    if module is not None:
        _place(module, os.path.join(result.workdir, MODULE_NAME))
    if workdir_setup:
        workdir_setup(result.workdir)
    home, raw = _prepare_home(scratch, sound)
    bindir, log = _prepare_stub(scratch)
    result.exe = _prepare_exe(scratch, datafile)
    result.sound_raw = raw

    own_server = None
    proc = None
    pending = []  # (xwd path, png path)
    capture = PacedCapture(os.path.join(scratch, "sound.fifo"), raw, pipe_bytes) if sound == "capture" else None
    try:
        if display and xserver is None:
            own_server = xserver = XServer()
        env = _environment(home, bindir, xserver.display if display else None, extra_env)
        out_path = os.path.join(scratch, "stdout.txt")
        err_path = os.path.join(scratch, "stderr.txt")
        with open(out_path, "wb") as out, open(err_path, "wb") as err:
            start = time.monotonic()
            proc = subprocess.Popen([argv0 or result.exe] + list(args), executable=result.exe,
                                    cwd=result.workdir, env=env, stdin=subprocess.DEVNULL,
                                    stdout=out, stderr=err, start_new_session=True)
            _drive(proc, env if display else None, start, seconds, screenshots_at,
                   timeout, scratch, pending, result, signals_at, signals_from_start)
        result.elapsed = time.monotonic() - start
        result.returncode = proc.returncode
    finally:
        if proc is not None and proc.poll() is None:
            result.killed = True
            _kill_group(proc)
            result.returncode = proc.returncode
        elif proc is not None:
            _kill_group(proc)  # children such as a stuck xmessage
        if own_server:
            own_server.close()
        if capture:
            capture.stop()
            result.sound_started = capture.started

    result.stdout = _read_text(os.path.join(scratch, "stdout.txt"))
    result.stderr = _read_text(os.path.join(scratch, "stderr.txt"))
    result.messages = _read_messages(log)
    result.message = result.messages[0] if result.messages else None
    for xwd, png in pending:
        if xwd_to_png(xwd, png):
            result.screenshots.append(png)
        os.remove(xwd)
    return result


def _drive(proc, env, start, seconds, screenshots_at, timeout, scratch, pending, result,
           signals_at=(), signals_from_start=False):
    """Waits for the window, takes the screenshots, sends the signals, presses
    Escape until the program leaves, and kills it at `timeout`."""
    deadline = start + timeout
    window = None
    zero = start
    signals = sorted(signals_at)

    def send_due_signals(signal_zero):
        """Sends the signals that are due; True when it sent one."""
        if not signals or time.monotonic() < signal_zero + signals[0][0]:
            return False
        sig = signals.pop(0)[1]
        try:
            os.kill(proc.pid, sig)
            result.signals_sent.append((time.monotonic() - start, sig))
        except ProcessLookupError:
            pass
        return True

    if env:
        while proc.poll() is None and time.monotonic() < deadline:
            if signals_from_start and send_due_signals(start):
                continue
            window = find_window(env)
            if window:
                break
            time.sleep(0.05 if not signals_from_start else 0.01)
        zero = time.monotonic()
        result.window_seen = window is not None
    signal_zero = start if signals_from_start else zero
    shots = sorted(screenshots_at)
    next_escape = zero + max([seconds] + [signal_zero - zero + t for t, _ in signals])
    while proc.poll() is None:
        now = time.monotonic()
        if now >= deadline:
            return
        if send_due_signals(signal_zero):
            continue
        if shots and now >= zero + shots[0]:
            shots.pop(0)
            n = len(pending)
            xwd = os.path.join(scratch, "shot%02d.xwd" % n)
            if env and grab_screen(env, xwd):
                pending.append((xwd, os.path.join(scratch, "shot%02d.png" % n)))
            continue
        if now >= next_escape and not shots:
            if env:
                # Search again: a window seen early may have been replaced.
                window = find_window(env) or window
                press_escape(env, window)
            result.escapes += 1
            next_escape = time.monotonic() + ESCAPE_GRACE
            continue
        wake = min([deadline, next_escape] + ([zero + shots[0]] if shots else [])
                   + ([signal_zero + signals[0][0]] if signals else []))
        try:
            proc.wait(timeout=max(0.01, min(0.1, wake - time.monotonic())))
        except subprocess.TimeoutExpired:
            pass


def _read_text(path):
    try:
        with open(path, "rb") as f:
            return f.read().decode("utf-8", "replace")
    except FileNotFoundError:
        return ""


# ---------------------------------------------------------------- picture helpers

def read_ppm(png):
    """(width, height, RGB bytes) of a picture, read through convert; None on failure."""
    status, data = _quiet(["convert", png, "-depth", "8", "ppm:-"], None, timeout=30.0,
                          stdout=subprocess.PIPE)
    if status != 0 or not data.startswith(b"P6"):
        return None
    fields = []
    pos = 2
    while len(fields) < 3:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(int(data[pos:end]))
        pos = end
    width, height, _ = fields
    pixels = data[pos + 1:pos + 1 + width * height * 3]
    return width, height, pixels


def colour_count(png):
    """Number of distinct colours in a picture; 0 when it cannot be read."""
    picture = read_ppm(png)
    if not picture:
        return 0
    pixels = picture[2]
    return len({pixels[i:i + 3] for i in range(0, len(pixels), 3)})


# ---------------------------------------------------------------- sound helpers

def read_capture(path):
    """Left channel of an ALSA raw capture (unsigned 16-bit LE stereo) as signed
    samples (minus 0x8000), in an array('i'). A missing file gives an empty array."""
    try:
        with open(path, "rb") as f:
            data = f.read()
    except FileNotFoundError:
        return array.array("i")
    data = data[:len(data) // 4 * 4]
    words = array.array("H")
    words.frombytes(data)
    if sys.byteorder != "little":
        words.byteswap()
    return array.array("i", (w - 0x8000 for w in words[0::2]))


def capture_to_wav(raw, wav):
    """Converts a raw capture to a signed 16-bit stereo WAV with sox; True on success."""
    status, _ = _quiet(["sox", "-t", "raw", "-r", str(SAMPLE_RATE), "-e", "unsigned",
                        "-b", "16", "-c", "2", "-L", raw,
                        "-e", "signed", "-b", "16", wav], None, timeout=60.0)
    return status == 0 and os.path.exists(wav)


# ---------------------------------------------------------------- command line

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
