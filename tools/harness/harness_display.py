"""The processes the harness starts, each in a process group of its own and
killed within a bound: the X server, and the helpers that find the program's
window, press its keys and grab the screen."""

import os
import select
import signal
import subprocess
import time

# Seconds to wait for a killed process group to go.
KILL_GRACE = 2.0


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


def find_window(env):
    """Id of a window with any class name on env's display, or None."""
    status, out = _quiet(["xdotool", "search", "--class", "."], env, stdout=subprocess.PIPE)
    ids = out.split() if status == 0 else []
    return ids[-1].decode() if ids else None


def wait_for_window(proc, env, seconds=15.0):
    """Id of the first window on env's display, polled while `proc` runs, or
    None when it ends or `seconds` pass first."""
    end = time.monotonic() + seconds
    while proc.poll() is None and time.monotonic() < end:
        window = find_window(env)
        if window:
            return window
        time.sleep(0.05)
    return None


def kill_group(proc):
    """Kills the process group `proc` leads, if it still runs, and reaps it:
    a test's cleanup, so no program outlives its test."""
    if proc.poll() is None:
        os.killpg(proc.pid, signal.SIGKILL)
        proc.wait()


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
