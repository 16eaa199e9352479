"""The programs in tests/e2e/helpers as the build under test has them."""

import os

import harness


def helper(name):
    """Path of the built helper `name` (an executable, or libframe_log.so)."""
    return os.path.join(harness.build_dir(), "tests", name)
