"""The real binary (or any program) on an 80x25 pseudo-terminal, for the benchmark scripts.

    from pty_session import Pty, mox_home

`Pty` starts a program on a terminal of 25 rows and 80 columns, keeps all it writes in `out`,
and stops it by its process id on `close`.
"""
import os
import pty
import select
import signal
import tempfile
import time


def mox_home():
    """A fresh home folder whose MOX_IME.CFG names the card at 330h, IRQ 2, so no question is asked."""
    home = tempfile.mkdtemp()
    with open(os.path.join(home, "MOX_IME.CFG"), "w") as cfg:
        cfg.write("0330\r\n2\r\n")
    return home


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

    def wait_for(self, text, timeout=30.0, since=0):
        end = time.monotonic() + timeout
        while text not in self.out[since:]:
            if time.monotonic() > end:
                raise RuntimeError("timed out waiting for %r" % text)
            self.read(0.05)
        return time.monotonic()

    def quiet(self, gap=0.3):
        while self.read(gap):
            pass

    def settled(self, gap=0.25, timeout=30.0):
        """The time the last byte came before the output stopped for gap seconds."""
        end = time.monotonic() + timeout
        last = time.monotonic()
        while time.monotonic() < end:
            if self.read(gap):
                last = time.monotonic()
            else:
                return last
        raise RuntimeError("output never settled")

    def send(self, data):
        """One write, leaving the program's answer unread (a key whose answer is timed)."""
        os.write(self.fd, data)

    def paste(self, data):
        """Writes everything, reading the program's output whenever the terminal is full."""
        while data:
            _, w, _ = select.select([], [self.fd], [], 0.05)
            if w:
                n = os.write(self.fd, data[:1024])
                data = data[n:]
            self.read(0)

    def rss_mb(self):
        with open("/proc/%d/status" % self.pid) as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1]) / 1024
        return 0

    def cpu_seconds(self):
        """The program's user and system time so far."""
        with open("/proc/%d/stat" % self.pid) as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def close(self):
        try:
            os.kill(self.pid, signal.SIGTERM)
            os.waitpid(self.pid, 0)
        except OSError:
            pass
