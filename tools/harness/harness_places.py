"""Where the harness finds what it runs: the build under test, its program,
the demo module and the datafile beside them."""

import os

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
MODULE_NAME = "quorvela2.mod"
DATAFILE_NAME = "sivrel2.dat"


def build_dir():
    """The build directory under test: $SIVREL_BUILD_DIR or <repo>/build."""
    return os.path.abspath(os.environ.get("SIVREL_BUILD_DIR") or os.path.join(ROOT, "build"))


def executable():
    return os.path.join(build_dir(), "sivrel")


def demo_module():
    return os.path.join(build_dir(), MODULE_NAME)


def default_datafile():
    return os.path.join(build_dir(), DATAFILE_NAME)
