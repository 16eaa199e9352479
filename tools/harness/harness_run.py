"""One run of the program: its scratch folder set up, the window waited for,
the screenshots taken, the signals sent, Escape pressed until it leaves, and
what it left behind gathered in a Result."""

import os
import shutil
import subprocess
import tempfile
import time

from harness_display import XServer, _kill_group, find_window, grab_screen, press_escape, xwd_to_png
from harness_places import MODULE_NAME
from harness_scratch import _environment, _place, _prepare_exe, _prepare_home, _prepare_stub, _read_messages
from harness_sound import PacedCapture

# Seconds to wait for the program to leave after a press of Escape before
# pressing again.
ESCAPE_GRACE = 3.0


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
