// The terminal session on a pseudo-terminal: raw mode taken and given back, stderr kept
// off the screen, and the way back taken on signals, crashes, std::terminate and exit().
#include "host/terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>

#include "support/headless.h"

namespace vz::host {
namespace {

TEST(TerminalCaps, WorkedOutFromTheFacts) {
  struct Case {
    const char* name;
    TerminalFacts facts;
    int colours;
    bool direct, utf8, cursor_shape;
  } cases[] = {
      {"xterm with 256 colours",
       {256, false, true, false, "xterm-256color", "", false, "UTF-8"},
       256,
       false,
       true,
       true},
      {"truecolor from COLORTERM",
       {256, false, true, false, "xterm-256color", "truecolor", false, "UTF-8"},
       256,
       true,
       true,
       true},
      {"24bit from COLORTERM",
       {8, false, true, false, "foot", "24bit", false, "utf8"},
       8,
       true,
       true,
       false},
      {"RGB in terminfo",
       {16777216, true, true, true, "foot-direct", "", false, "UTF-8"},
       16777216,
       true,
       true,
       true},
      {"NO_COLOR",
       {256, true, true, false, "xterm", "truecolor", true, "UTF-8"},
       0,
       false,
       true,
       true},
      {"no colours in terminfo",
       {-1, false, false, false, "vt100", "", false, "UTF-8"},
       0,
       false,
       true,
       false},
      {"not UTF-8",
       {8, false, true, false, "linux", "", false, "ANSI_X3.4-1968"},
       8,
       false,
       false,
       false},
      {"Latin-1",
       {8, false, true, false, "linux", "", false, "ISO-8859-1"},
       8,
       false,
       false,
       false},
      {"dumb",
       {-1, false, false, false, "dumb", "truecolor", false, "UTF-8"},
       0,
       false,
       true,
       false},
  };
  for (const auto& c : cases) {
    const TerminalCaps caps = CapsFromFacts(c.facts);
    EXPECT_EQ(caps.colours, c.colours) << c.name;
    EXPECT_EQ(caps.direct_colour, c.direct) << c.name;
    EXPECT_EQ(caps.utf8, c.utf8) << c.name;
    EXPECT_EQ(caps.cursor_shape, c.cursor_shape) << c.name;
  }
}

// A pseudo-terminal of 25 rows and 80 columns; the slave is the program's terminal.
struct Pty {
  Pty() {
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) throw std::runtime_error("openpty");
    ::fcntl(master, F_SETFL, O_NONBLOCK);
  }
  ~Pty() {
    ::close(master);
    ::close(slave);
  }
  // What the program wrote to its terminal so far.
  std::string Drain() {
    char buf[4096];
    for (;;) {
      const ssize_t n = ::read(master, buf, sizeof buf);
      if (n <= 0) break;
      written.append(buf, static_cast<size_t>(n));
    }
    return written;
  }
  termios Settings() const {
    termios t{};
    ::tcgetattr(slave, &t);
    return t;
  }
  int master = -1, slave = -1;
  std::string written;
};

bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc);
}

// Runs the tests with a terminal type curses knows, whatever the test runner has.
class TerminalSession : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* term = std::getenv("TERM");
    if (term) old_term_ = term;
    had_term_ = term != nullptr;
    ::setenv("TERM", "xterm-256color", 1);
  }
  void TearDown() override {
    if (had_term_) {
      ::setenv("TERM", old_term_.c_str(), 1);
    } else {
      ::unsetenv("TERM");
    }
  }
  TerminalOptions Options(const Pty& pty, bool handlers = false) const {
    TerminalOptions o;
    o.input_fd = pty.slave;
    o.output_fd = pty.slave;
    o.stderr_log = (dir_.path() / "stderr.log").string();
    o.install_handlers = handlers;
    return o;
  }
  std::string Log() const { return dir_.Read("stderr.log"); }

  test::TempDir dir_;
  std::string old_term_;
  bool had_term_ = false;
};

TEST_F(TerminalSession, TakesTheTerminalAndGivesItBack) {
  Pty pty;
  const termios before = pty.Settings();
  struct stat err_before {};
  ASSERT_EQ(::fstat(2, &err_before), 0);
  {
    Terminal terminal(Options(pty));
    const termios during = pty.Settings();
    EXPECT_EQ(during.c_lflag & (ICANON | ECHO | ISIG), 0u) << "raw, no echo, no signal keys";
    EXPECT_EQ(terminal.rows(), 25);
    EXPECT_EQ(terminal.columns(), 80);
    EXPECT_FALSE(terminal.TakeResize());

    // Library chatter on stderr goes to the log, not the screen.
    ASSERT_EQ(::write(2, "chatter from a library\n", 23), 23);
    terminal.WriteRaw("\x1b[?1003h\x1b[?1006h");
    terminal.Write("\x1b[?2004h");  // not remembered: the presenter's path
    const size_t before_restore = pty.Drain().size();
    terminal.Restore();
    EXPECT_TRUE(terminal.restored());

    const std::string after = pty.Drain().substr(before_restore);
    EXPECT_NE(after.find("\x1b[?1006l"), std::string::npos);
    EXPECT_NE(after.find("\x1b[?1003l"), std::string::npos);
    EXPECT_EQ(after.find("\x1b[?2004l"), std::string::npos);
    EXPECT_NE(after.find("\x1b[?25h"), std::string::npos) << "cursor shown again";
    EXPECT_NE(after.find("\x1b[?1049l"), std::string::npos) << "normal screen again";

    terminal.WriteRaw("late");
    terminal.Restore();
    EXPECT_EQ(pty.Drain().find("late"), std::string::npos) << "nothing is written after restore";
  }
  EXPECT_TRUE(SameSettings(pty.Settings(), before));
  EXPECT_EQ(pty.written.find("chatter"), std::string::npos);
  EXPECT_NE(Log().find("chatter from a library"), std::string::npos);
  struct stat err_after {};
  ASSERT_EQ(::fstat(2, &err_after), 0);
  EXPECT_EQ(err_after.st_ino, err_before.st_ino) << "stderr is back where it was";
  EXPECT_EQ(err_after.st_dev, err_before.st_dev);
}

TEST_F(TerminalSession, ModesSwitchedOffByTheProgramAreNotResetAgain) {
  Pty pty;
  Terminal terminal(Options(pty));
  terminal.WriteRaw("\x1b[?1000;1006h");
  terminal.WriteRaw("\x1b[?1000l");
  const size_t mark = pty.Drain().size();
  terminal.Restore();
  const std::string after = pty.Drain().substr(mark);
  EXPECT_NE(after.find("\x1b[?1006l"), std::string::npos);
  EXPECT_EQ(after.find("\x1b[?1000l"), std::string::npos);
}

TEST_F(TerminalSession, RefusesWhatIsNotATerminalAndASecondSession) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  Pty pty;
  TerminalOptions piped = Options(pty);
  piped.input_fd = fds[0];
  try {
    Terminal terminal(piped);
    ADD_FAILURE() << "a pipe was taken for a terminal";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("terminal"), std::string::npos) << e.what();
  }
  ::close(fds[0]);
  ::close(fds[1]);

  Terminal first(Options(pty));
  EXPECT_THROW(Terminal second(Options(pty)), std::runtime_error);
  first.Restore();
}

TEST_F(TerminalSession, UnknownTerminalTypeIsAClearError) {
  Pty pty;
  ::setenv("TERM", "no-such-terminal-type", 1);
  const termios before = pty.Settings();
  try {
    Terminal terminal(Options(pty));
    ADD_FAILURE() << "an unknown terminal type was accepted";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("no-such-terminal-type"), std::string::npos);
  }
  EXPECT_TRUE(SameSettings(pty.Settings(), before));
}

Terminal* g_child_terminal = nullptr;

// An exception nobody catches: the test framework would catch one thrown in a test body.
void Throw() {
  throw std::runtime_error("out of the blue");
}
void CallWithoutExceptions(void (*f)()) noexcept {
  f();
}  // reachable, so leak checks in the child keep quiet

// Every way out of a process gives the terminal back.
TEST_F(TerminalSession, RestoredOnEveryWayOut) {
  struct Case {
    const char* name;
    std::function<void()> end;
    int signal;     // the process ends by this signal, or
    int exit_code;  // exits with this code
    const char* on_stderr;
  } cases[] = {
      {"SIGSEGV", [] { ::raise(SIGSEGV); }, SIGSEGV, 0, "stopped by signal 11"},
      {"SIGBUS", [] { ::raise(SIGBUS); }, SIGBUS, 0, "stopped by signal"},
      {"SIGFPE", [] { ::raise(SIGFPE); }, SIGFPE, 0, "stopped by signal"},
      {"SIGILL", [] { ::raise(SIGILL); }, SIGILL, 0, "stopped by signal"},
      {"SIGABRT", [] { std::abort(); }, SIGABRT, 0, "stopped by signal 6"},
      {"SIGTERM", [] { ::raise(SIGTERM); }, SIGTERM, 0, ""},
      {"SIGINT", [] { ::raise(SIGINT); }, SIGINT, 0, ""},
      {"SIGHUP", [] { ::raise(SIGHUP); }, SIGHUP, 0, ""},
      {"SIGQUIT", [] { ::raise(SIGQUIT); }, SIGQUIT, 0, ""},
      {"uncaught exception", [] { CallWithoutExceptions(Throw); }, SIGABRT, 0, "out of the blue"},
      {"exit()", [] { std::exit(3); }, 0, 3, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Pty pty;
    const termios before = pty.Settings();
    int err[2];
    ASSERT_EQ(::pipe(err), 0);
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const rlimit no_core{0, 0};
      ::setrlimit(RLIMIT_CORE, &no_core);
      ::dup2(err[1], 2);
      ::close(err[0]);
      // Ends an exit() before the leak checker of a sanitizer build looks at memory other
      // tests left behind; registered first, it runs after the terminal's own handler.
      std::atexit([] { ::_exit(3); });
      g_child_terminal = new Terminal(Options(pty, true));
      g_child_terminal->WriteRaw("\x1b[?1003h");
      c.end();
      ::_exit(99);
    }
    ::close(err[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    std::string diagnostics;
    char buf[4096];
    for (ssize_t n; (n = ::read(err[0], buf, sizeof buf)) > 0;) {
      diagnostics.append(buf, static_cast<size_t>(n));
    }
    ::close(err[0]);
    if (c.signal) {
      ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status << "\n" << diagnostics;
      EXPECT_EQ(WTERMSIG(status), c.signal);
    } else {
      ASSERT_TRUE(WIFEXITED(status)) << "status " << status << "\n" << diagnostics;
      EXPECT_EQ(WEXITSTATUS(status), c.exit_code);
    }
    EXPECT_TRUE(SameSettings(pty.Settings(), before)) << "terminal settings not restored";
    const std::string out = pty.Drain();
    const size_t on = out.find("\x1b[?1003h");
    ASSERT_NE(on, std::string::npos);
    EXPECT_NE(out.find("\x1b[?1003l", on), std::string::npos) << "mouse reports left on";
    EXPECT_NE(out.find("\x1b[?25h", on), std::string::npos) << "cursor left hidden";
    EXPECT_NE(diagnostics.find(c.on_stderr), std::string::npos)
        << "the restored stderr shows: " << diagnostics;
  }
}

}  // namespace
}  // namespace vz::host

namespace vz::host {
namespace {

// Stopped from outside, the program leaves a normal terminal behind and takes it back,
// modes and all, when it is continued; the screen is then repainted whole.
TEST_F(TerminalSession, StopAndContinue) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "ThreadSanitizer runs signal handlers late, at its next interception, so the "
                  "stop raised from inside the handler does not come where this test expects it";
#endif
  Pty pty;
  const termios before = pty.Settings();
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // A group of its own, whose parent is outside it: stop signals to an orphaned group
    // would be dropped, whatever runs the tests.
    ::setpgid(0, 0);
    std::atexit([] { ::_exit(0); });
    g_child_terminal = new Terminal(Options(pty, true));
    g_child_terminal->WriteRaw("\x1b[?1003h");
    ::raise(SIGTSTP);
    // Continued: the settings are raw again and the presenter is told to repaint.
    termios now{};
    ::tcgetattr(pty.slave, &now);
    const bool raw = (now.c_lflag & (ICANON | ECHO)) == 0;
    const bool repaint = g_child_terminal->TakeResize();
    g_child_terminal->Restore();
    ::_exit(raw && repaint ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, WUNTRACED), pid);
  ASSERT_TRUE(WIFSTOPPED(status)) << "status " << status;
  EXPECT_TRUE(SameSettings(pty.Settings(), before)) << "a normal terminal while stopped";
  const std::string stopped = pty.Drain();
  const size_t on = stopped.find("\x1b[?1003h");
  ASSERT_NE(on, std::string::npos);
  EXPECT_NE(stopped.find("\x1b[?1003l", on), std::string::npos);

  ASSERT_EQ(::kill(pid, SIGCONT), 0);
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << "not raw again, or no repaint asked for";
  const std::string continued = pty.Drain().substr(stopped.size());
  EXPECT_NE(continued.find("\x1b[?1003h"), std::string::npos) << "mouse reports back on";
  EXPECT_TRUE(SameSettings(pty.Settings(), before));
}

}  // namespace
}  // namespace vz::host
