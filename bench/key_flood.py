#!/usr/bin/env python3
"""A paste of 64 KiB of text that means nothing at the main menu, into the real binary.

On an 80x25 pseudo-terminal, with --no-sound: the time to write the paste into the terminal
(the program must read it), then, right after the paste's last byte, F5 is sent and the time
until its " Send File:" prompt is shown is measured: how long the program stays busy with the
flood. The program's user and system time for the whole run comes from /proc.

    bench/key_flood.py BUILD_DIR [KIB]
"""
import os
import sys
import time

from pty_session import Pty, mox_home

WORDS = b"xyz quit wax tide hug jig fun dye lid "  # no pick letter of the menu bar


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    kib = int(sys.argv[2]) if len(sys.argv) > 2 else 64
    flood = (WORDS * (kib * 1024 // len(WORDS) + 1))[: kib * 1024]
    home = mox_home()
    env = dict(os.environ, TERM="xterm-256color", HOME=home, XDG_STATE_HOME=home)
    p = Pty([os.path.join(build, "mox_ime"), "--midi", "none", "--no-sound"], env, home)
    try:
        p.wait_for(b"PRESS KEY", timeout=60.0)
        p.paste(b"x")
        p.wait_for(b"FILE: ", timeout=60.0)
        start = time.monotonic()
        p.paste(flood)
        written = time.monotonic()
        mark = len(p.out)
        p.paste(b"\x1b[15~")  # F5
        answered = p.wait_for(b"Send File:", timeout=600.0, since=mark)
        cpu = p.cpu_seconds()
    finally:
        p.close()
    print("paste: %d KiB" % kib)
    print("written into the terminal in %8.2f s" % (written - start))
    print("F5 answered after the paste %8.2f s" % (answered - written))
    print("program's CPU time, whole run %6.2f s" % cpu)


if __name__ == "__main__":
    main()
