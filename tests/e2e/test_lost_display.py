"""End to end: the X display goes away while the live program runs.

Twenty runs, each on an X server of its own that is ended (SIGTERM or
SIGKILL, in turn) at a random moment: during start-up, while the program
draws, during the shutdown that Escape starts, and just after a SIGTERM,
while the program is shutting down for it. A few more runs reach their
server through a relay, as over SSH's X forwarding, whose connections are
dropped while the program draws and the server lives on. Every run must be
gone within 2 s of the display's end, never by a signal of its own (an
abort), with status 1 and the line "sivrel: lost the display" on standard
error; a server ended before the program reached it gives "cannot open the
display" instead, and a shutdown that finished before the server's end its
own status. The moments are random; the seed is printed with any failure
(SIVREL_LOST_DISPLAY_SEED sets it)."""

import os
import random
import select
import shutil
import signal
import socket
import subprocess
import tempfile
import threading
import time
import unittest

import harness
from test_foundation import E2ETestCase, side_by_side

GONE_WITHIN = 2.0  # seconds from the server's end to the program's
LOST = "sivrel: lost the display"
NOT_OPENED = "sivrel: cannot open the display"
# (moment, runs): "forwarding" drops a relay's connections instead of ending
# the server.
MOMENTS = (("start-up", 6), ("drawing", 8), ("shutdown", 3), ("sigterm", 3), ("forwarding", 4))
NULL_SOUND = "pcm.!default { type null }\n"


def wait_for_window(env, proc, timeout=15.0):
    end = time.monotonic() + timeout
    while proc.poll() is None and time.monotonic() < end:
        window = harness.find_window(env)
        if window:
            return window
        time.sleep(0.02)
    return None


class XRelay:
    """A display on TCP (127.0.0.1:N) whose connections are relayed to the
    local X server `display` (":M"), as SSH forwards X; drop() cuts them all,
    the server living on."""

    def __init__(self, display):
        self.target = "/tmp/.X11-unix/X" + display.lstrip(":")
        self.listener = socket.socket()
        for number in range(150, 1000):
            try:
                self.listener.bind(("127.0.0.1", 6000 + number))
                break
            except OSError:
                continue
        else:
            raise RuntimeError("no free X display port from 6150 on")
        self.listener.listen(8)
        self.display = "127.0.0.1:%d" % number
        self.sockets = []
        self.lock = threading.Lock()
        threading.Thread(target=self.accept, daemon=True).start()

    def accept(self):
        while True:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            server = socket.socket(socket.AF_UNIX)
            try:
                server.connect(self.target)
            except OSError:
                client.close()
                continue
            with self.lock:
                self.sockets += [client, server]
            threading.Thread(target=self.relay, args=(client, server), daemon=True).start()

    @staticmethod
    def relay(a, b):
        try:
            while True:
                ready, _, _ = select.select([a, b], [], [])
                for source in ready:
                    data = source.recv(65536)
                    if not data:
                        return
                    (b if source is a else a).sendall(data)
        except (OSError, ValueError):
            return

    def drop(self):
        for s in [self.listener] + self.sockets:
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            s.close()


class LostDisplayTest(E2ETestCase):
    def setUp(self):
        self.seed = int(os.environ.get("SIVREL_LOST_DISPLAY_SEED") or random.randrange(1 << 32))
        self.scratch = tempfile.mkdtemp(prefix="sivrel-lost-display-")
        self.addCleanup(shutil.rmtree, self.scratch, True)
        home = os.path.join(self.scratch, "home")
        bindir = os.path.join(self.scratch, "bin")
        os.makedirs(home)
        os.makedirs(bindir)
        with open(os.path.join(home, ".asoundrc"), "w") as f:
            f.write(NULL_SOUND)
        # A start-up failure's message box must not wait for a click.
        stub = os.path.join(bindir, "xmessage")
        with open(stub, "w") as f:
            f.write("#!/bin/sh\nexit 0\n")
        os.chmod(stub, 0o755)
        self.base_env = dict(os.environ, HOME=home, PATH=bindir + os.pathsep + os.environ.get("PATH", "/usr/bin"))
        for name in ("XAUTHORITY", "WAYLAND_DISPLAY", "ALSA_CONFIG_PATH"):
            self.base_env.pop(name, None)

    def one_run(self, case):
        """Runs the demo, ends its X server at the case's moment and returns
        (returncode or None when it outlived the bound, seconds from the
        server's end to the program's, standard error, what happened)."""
        n, moment, at, server_signal = case
        server = harness.XServer()
        relay = XRelay(server.display) if moment == "forwarding" else None
        env = dict(self.base_env, DISPLAY=relay.display if relay else server.display)
        err_path = os.path.join(self.scratch, "stderr%02d.txt" % n)
        with open(err_path, "wb") as err:
            proc = subprocess.Popen([harness.executable(), harness.demo_module()], cwd=self.scratch, env=env,
                                    stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=err,
                                    start_new_session=True)
        try:
            if moment == "start-up":
                time.sleep(at)
            else:
                window = wait_for_window(dict(env, DISPLAY=server.display), proc)
                if moment in ("drawing", "forwarding"):
                    time.sleep(at)
                elif moment == "shutdown":
                    time.sleep(0.5)
                    subprocess.run(["xdotool", "key", "--window", window or "0", "Escape"],
                                   env=dict(env, DISPLAY=server.display),
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=5)
                    time.sleep(at)
                else:
                    time.sleep(0.5)
                    proc.send_signal(signal.SIGTERM)
                    time.sleep(at)
            alive_at_end = proc.poll() is None
            ended = time.monotonic()
            if relay:
                relay.drop()
            else:
                server.proc.send_signal(server_signal)
            try:
                proc.wait(timeout=GONE_WITHIN + 1.0)
                after = time.monotonic() - ended
                returncode = proc.returncode
            except subprocess.TimeoutExpired:
                after, returncode = None, None
        finally:
            if proc.poll() is None:
                os.killpg(proc.pid, signal.SIGKILL)
                proc.wait()
            if relay:
                relay.drop()
            server.close()
        with open(err_path, "rb") as f:
            stderr = f.read().decode("utf-8", "replace")
        return returncode, after, stderr, alive_at_end

    def test_the_display_going_away_ends_the_program_at_once_with_status_1(self):
        rand = random.Random(self.seed)
        cases = []
        for moment, runs in MOMENTS:
            for _ in range(runs):
                at = {"start-up": rand.uniform(0.0, 0.25), "drawing": rand.uniform(0.1, 2.0),
                      "forwarding": rand.uniform(0.1, 2.0),
                      "shutdown": rand.uniform(0.0, 0.05), "sigterm": rand.uniform(0.0, 0.03)}[moment]
                server_signal = (signal.SIGTERM, signal.SIGKILL)[len(cases) % 2]
                cases.append((len(cases), moment, at, server_signal))
        futures = side_by_side(self.one_run, cases)
        worst = 0.0
        lost = 0
        for case, future in zip(cases, futures):
            n, moment, at, server_signal = case
            returncode, after, stderr, alive_at_end = future.result()
            context = "run %d, %s, server %s %.3f s in, seed %d: status %r, %r s after, stderr %r" % (
                n, moment, server_signal.name, at, self.seed, returncode, after, stderr)
            self.assertIsNotNone(returncode, "still running %.1f s after the server ended: %s" % (GONE_WITHIN + 1, context))
            self.assertGreaterEqual(returncode, 0, "ended by a signal: " + context)
            self.assertNotIn("Shutting down Allegro", stderr, context)
            if moment in ("drawing", "forwarding"):
                self.assertTrue(alive_at_end, "ended before its display did: " + context)
            if not alive_at_end:
                # It had ended before the server did: through Escape or the
                # signal, or at start-up for a reason of its own.
                self.assertIn(returncode, {"shutdown": (0,), "sigterm": (143,)}.get(moment, (1,)), context)
                continue
            self.assertLessEqual(after, GONE_WITHIN, context)
            worst = max(worst, after)
            lines = [line for line in stderr.splitlines() if line.startswith("sivrel:")]
            if returncode == 1:
                lost += LOST in stderr
                self.assertEqual(len(lines), 1, context)
                self.assertTrue(lines[0].startswith(LOST) or (moment == "start-up" and lines[0].startswith(NOT_OPENED)),
                                context)
            else:
                # The shutdown ended before it met the server's end.
                self.assertIn(returncode, {"shutdown": (0,), "sigterm": (143,)}.get(moment, ()), context)
                self.assertEqual(lines, [], context)
        self.assertGreater(lost, len(cases) // 2, "few runs met a lost display (seed %d)" % self.seed)
        print("\n%d runs: %d met the lost display; gone %.3f s after the display's end at worst"
              % (len(cases), lost, worst))


if __name__ == "__main__":
    unittest.main()
