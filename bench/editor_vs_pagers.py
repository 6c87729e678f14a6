#!/usr/bin/env python3
"""The Text Editor of the real binary on a 50 MB text file, beside less and vim in the same run.

For each program on an 80x25 pseudo-terminal: the time from starting to open the file until
its first screen has come out, the time from a jump to the end until the end is shown, the
time from one typed key at the end until the terminal has been sent the change (each time up
to the last byte before the output rests for 250 ms, so each includes the terminal writes), and
the program's resident memory (VmRSS) afterwards.

    bench/editor_vs_pagers.py BUILD_DIR
"""
import os
import sys
import tempfile
import time

from pty_session import Pty, mox_home

FILE_BYTES = 50 << 20


def make_file(folder):
    path = os.path.join(folder, "BIG.TXT")
    if os.path.exists(path) and os.path.getsize(path) == FILE_BYTES:
        return path
    with open(path, "wb") as out:
        written, n = 0, 0
        while written < FILE_BYTES:
            line = ("line %d " % n).ljust(68, chr(ord("a") + n % 26)) + "\r\n"
            data = line.encode()[: FILE_BYTES - written]
            out.write(data)
            written += len(data)
            n += 1
    return path


def key_latency(p, key):
    """From sending a key to the last byte of the redraw it caused."""
    p.quiet()
    start = time.monotonic()
    p.send(key)
    p.read(5.0)
    return (p.settled() - start) * 1000


def measure_mox(build, folder):
    home = mox_home()
    env = dict(os.environ, TERM="xterm-256color", HOME=home, NO_COLOR="1")
    p = Pty([os.path.join(build, "mox_ime"), "--midi", "none", "--no-sound", "--drive", "D=" + folder], env, home)
    try:
        p.wait_for(b"PRESS KEY")
        p.send(b"x")
        p.wait_for(b"OS Options")
        for k in (b"o", b"t", b"e"):
            p.quiet(0.1)
            p.send(k)
        p.wait_for(b"Edit File:")
        p.quiet()
        mark = len(p.out)
        start = time.monotonic()
        p.send(b"D:\\BIG.TXT\r")
        p.wait_for(b"Line: 1 ", since=mark)
        open_ms = (p.settled() - start) * 1000
        end_ms = key_latency(p, b"\x1b[6;5~")
        key_ms = key_latency(p, b"x")
        p.quiet()
        rss = p.rss_mb()
    finally:
        p.close()
    return open_ms, end_ms, key_ms, rss


def measure_other(argv, folder, end_key, type_keys):
    env = dict(os.environ, TERM="xterm-256color", LESS="", LESSOPEN="")
    p = Pty(argv, env, folder)
    try:
        start = time.monotonic()
        p.wait_for(b"line")
        open_ms = (p.settled() - start) * 1000
        end_ms = key_latency(p, end_key)
        if type_keys:
            p.send(type_keys[:-1])
            p.quiet()
        key_ms = key_latency(p, type_keys[-1:]) if type_keys else None
        p.quiet()
        rss = p.rss_mb()
    finally:
        p.close()
    return open_ms, end_ms, key_ms, rss


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    folder = os.path.join(tempfile.gettempdir(), "vz_editor_bench")
    os.makedirs(folder, exist_ok=True)
    path = make_file(folder)
    rows = [("mox_ime Text Editor",) + measure_mox(build, folder)]
    rows.append(("less",) + measure_other(["less", path], folder, b"G", None))
    rows.append(("vim -u NONE",) + measure_other(["vim", "-u", "NONE", "-N", "-n", path], folder, b"G", b"ax"))
    print("%-22s %12s %12s %12s %10s" % ("program", "open ms", "to end ms", "key ms", "RSS MB"))
    for name, o, e, k, r in rows:
        print("%-22s %12.0f %12.0f %12s %10.1f" % (name, o, e, "-" if k is None else "%.1f" % k, r))
    print("file: %d MB" % (FILE_BYTES >> 20))


if __name__ == "__main__":
    main()
