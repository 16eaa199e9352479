"""End to end: stop signals sent to the live program at random moments.

SIGINT and SIGTERM, 50 times while the program draws (three runs at a time,
each on an X server of its own) and a few times during its start-up, one
signal a run: each run must end on its own, through the
program's shutdown, within 2 s of the signal and with status 128 + the
signal. A signal that lands before the program's first instruction ends it
as the kernel's default does, which a shell reports as the same status; the
start-up runs accept that too. The moments are random; the seed is printed
with any failure (SIVREL_STOP_SEED sets it)."""

import os
import random
import signal
import unittest

import harness
from test_foundation import SharedDisplayTestCase, side_by_side

DRAWING_RUNS = 50
START_UP_RUNS = 6
ENDS_WITHIN = 2.0  # seconds from the signal to the program's end
STOP_SIGNALS = (signal.SIGINT, signal.SIGTERM)


class LiveStopSignalTest(SharedDisplayTestCase):
    def setUp(self):
        self.seed = int(os.environ.get("SIVREL_STOP_SEED") or random.randrange(1 << 32))
        self.random = random.Random(self.seed)
        self.ended_after = []  # seconds from each signal to the end

    def run_with_signal(self, sig, at, from_start, xserver=None):
        """One run given `sig` at `at` seconds; on an X server of its own
        unless `xserver` is given."""
        result = harness.run(module=harness.demo_module(), seconds=at + ENDS_WITHIN + 3, xserver=xserver,
                             signals_at=((at, sig),), signals_from_start=from_start, timeout=at + 30)
        result.cleanup()
        return result

    def check_run(self, what, result, sig, accept_default_end):
        context = "%s, seed %d: %r" % (what, self.seed, result)
        self.assertEqual(len(result.signals_sent), 1, context)
        ended_after = result.elapsed - result.signals_sent[0][0]
        self.ended_after.append(ended_after)
        self.assertFalse(result.killed, context)
        self.assertEqual(result.escapes, 0, "the run outlived its signal: " + context)
        statuses = (128 + sig, -sig) if accept_default_end else (128 + sig,)
        self.assertIn(result.returncode, statuses, context)
        self.assertLessEqual(ended_after, ENDS_WITHIN, context)
        self.assertNotIn("Shutting down Allegro", result.stderr, context)

    def test_a_stop_signal_while_drawing_ends_the_program_cleanly(self):
        drawing = 0  # runs that had printed their dump: the frame loop had begun
        # After the window appeared; three runs at a time, as the program
        # rests between frames.
        cases = [(STOP_SIGNALS[n % 2], self.random.uniform(0.5, 2.5)) for n in range(DRAWING_RUNS)]
        runs = side_by_side(lambda case: self.run_with_signal(case[0], case[1], from_start=False), cases)
        for n, ((sig, at), run) in enumerate(zip(cases, runs)):
            result = run.result()
            self.check_run("run %d, %s %.3f s after the window" % (n, sig.name, at), result, sig, False)
            drawing += "quorvela" in result.stdout
        self.assertGreater(drawing, 0, "no run got as far as drawing (seed %d)" % self.seed)
        print("\n%d runs (%d while drawing): ended %.3f s after the signal at worst, %.3f s at the median"
              % (DRAWING_RUNS, drawing, max(self.ended_after),
                 sorted(self.ended_after)[len(self.ended_after) // 2]))

    def test_a_stop_signal_during_start_up_ends_the_program_cleanly(self):
        before_the_dump = 0
        for n in range(START_UP_RUNS):
            sig = STOP_SIGNALS[n % 2]
            at = self.random.uniform(0.02, 0.3)  # from the program's start
            result = self.run_with_signal(sig, at, from_start=True, xserver=self.xserver)
            self.check_run("start-up run %d, %s %.3f s after the start" % (n, sig.name, at), result, sig, True)
            before_the_dump += result.stdout == ""
        print("\n%d runs in start-up (%d stopped before the dump): ended %.3f s after the signal at worst"
              % (START_UP_RUNS, before_the_dump, max(self.ended_after)))


if __name__ == "__main__":
    unittest.main()
