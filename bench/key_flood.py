#!/usr/bin/env python3
"""A paste of 64 KiB of text that means nothing at the main menu, into the real binary.

On an 80x25 pseudo-terminal, with --no-sound: the time to write the paste into the terminal
(the program must read it), then, right after the paste's last byte, F5 is sent and the time
until its " Send File:" prompt is shown is measured: how long the program stays busy with the
flood. The program's user and system time for the whole run comes from /proc.

    bench/key_flood.py BUILD_DIR [KIB]
"""
import os
import pty
import select
import signal
import sys
import tempfile
import time

WORDS = b"xyz quit wax tide hug jig fun dye lid "  # no pick letter of the menu bar


class Pty:
    def __init__(self, argv, env, cwd):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.chdir(cwd)
            os.execvpe(argv[0], argv, env)
        import fcntl, struct, termios
        fcntl.ioctl(self.fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        self.out = b""

    def read(self, timeout):
        r, _, _ = select.select([self.fd], [], [], timeout)
        if not r:
            return False
        try:
            data = os.read(self.fd, 65536)
        except OSError:
            return False
        self.out += data
        return True

    def wait_for(self, text, timeout=60.0, since=0):
        end = time.monotonic() + timeout
        while text not in self.out[since:]:
            if time.monotonic() > end:
                raise RuntimeError("timed out waiting for %r" % text)
            self.read(0.05)
        return time.monotonic()

    def send(self, data):
        """Writes everything, reading the program's output whenever the terminal is full."""
        while data:
            _, w, _ = select.select([], [self.fd], [], 0.05)
            if w:
                n = os.write(self.fd, data[:1024])
                data = data[n:]
            self.read(0)

    def cpu_seconds(self):
        with open("/proc/%d/stat" % self.pid) as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def close(self):
        try:
            os.kill(self.pid, signal.SIGTERM)
            os.waitpid(self.pid, 0)
        except OSError:
            pass


def main():
    build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
    kib = int(sys.argv[2]) if len(sys.argv) > 2 else 64
    flood = (WORDS * (kib * 1024 // len(WORDS) + 1))[: kib * 1024]
    home = tempfile.mkdtemp()
    with open(os.path.join(home, "MOX_IME.CFG"), "w") as cfg:
        cfg.write("0330\r\n2\r\n")
    env = dict(os.environ, TERM="xterm-256color", HOME=home, XDG_STATE_HOME=home)
    p = Pty([os.path.join(build, "mox_ime"), "--midi", "none", "--no-sound"], env, home)
    try:
        p.wait_for(b"PRESS KEY")
        p.send(b"x")
        p.wait_for(b"FILE: ")
        start = time.monotonic()
        p.send(flood)
        written = time.monotonic()
        mark = len(p.out)
        p.send(b"\x1b[15~")  # F5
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
