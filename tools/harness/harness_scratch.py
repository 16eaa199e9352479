"""A run's scratch folder: the home whose ALSA settings capture or lose the
sound, the xmessage stub that records start-up failures, the executable with
the datafile asked for, and the environment the program runs in."""

import os
import shutil

from harness_places import DATAFILE_NAME, executable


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
