// The terminal session: curses sets the terminal up and knows its abilities; the screen
// itself is drawn by the presenter with escape sequences of its own. The way back to a
// normal terminal is kept ready in plain memory so a signal handler can take it.
#include "host/terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <vector>

#include "host/terminfo.h"

#define NCURSES_NOMACROS 1
#include <curses.h>

namespace vz::host {

namespace {

// Every signal whose default action ends the process: the terminal is put back first. The
// fatal ones (a core dump by default) also say where the diagnostics went.
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL,  SIGABRT,
                                 SIGSYS,  SIGTRAP, SIGXCPU, SIGXFSZ};
constexpr int kStopSignals[] = {SIGTERM, SIGINT,    SIGHUP,  SIGQUIT, SIGUSR1,
                                SIGUSR2, SIGALRM,   SIGPIPE, SIGVTALRM, SIGPROF};
constexpr std::size_t kResetMax = 1024;

// Everything the way back needs, in memory a signal handler may read: the bytes that turn
// the terminal's modes off and on again (two buffers each, swapped when the modes change),
// the saved and the raw settings, and where stderr was.
struct Emergency {
  std::atomic<bool> active{false};
  int tty_fd = -1;
  int out_fd = -1;
  termios saved{};
  bool have_saved = false;
  int saved_stderr = -1;
  termios raw{};
  bool have_raw = false;
  char reset[2][kResetMax] = {};
  std::size_t reset_len[2] = {0, 0};
  char enter[2][kResetMax] = {};
  std::size_t enter_len[2] = {0, 0};
  std::atomic<int> reset_index{0};
  char crash_note[512] = {};
  std::size_t crash_note_len = 0;
};

Emergency g_emergency;
std::atomic<bool> g_session_open{false};
std::atomic<bool> g_resized{false};
std::terminate_handler g_previous_terminate = nullptr;
bool g_atexit_registered = false;
struct sigaction g_previous[NSIG];

void WriteAll(int fd, const char* bytes, std::size_t length) {
  while (length > 0) {
    const ssize_t n = ::write(fd, bytes, length);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return;
    }
    bytes += n;
    length -= static_cast<std::size_t>(n);
  }
}

// Async-signal-safe: writes, tcsetattr and dup2 only.
void EmergencyRestore() {
  Emergency& e = g_emergency;
  if (!e.active.exchange(false)) return;
  const int i = e.reset_index.load();
  WriteAll(e.out_fd, e.reset[i], e.reset_len[i]);
  if (e.have_saved) ::tcsetattr(e.tty_fd, TCSAFLUSH, &e.saved);
  if (e.saved_stderr >= 0) ::dup2(e.saved_stderr, 2);
}

bool IsFatal(int sig) {
  for (int s : kFatalSignals) {
    if (s == sig) return true;
  }
  return false;
}

void OnSignal(int sig) {
  const int saved_errno = errno;
  const bool was_active = g_emergency.active.load();
  EmergencyRestore();
  if (was_active && IsFatal(sig)) {
    // Tell where the diagnostics went; the number of the signal goes in by hand.
    char note[64] = "mox_ime: stopped by signal ";
    std::size_t n = std::strlen(note);
    char digits[8];
    int d = 0;
    for (int v = sig; v > 0 && d < 8; v /= 10) digits[d++] = static_cast<char>('0' + v % 10);
    while (d > 0 && n + 1 < sizeof note) note[n++] = digits[--d];
    WriteAll(2, note, n);
    WriteAll(2, g_emergency.crash_note, g_emergency.crash_note_len);
  }
  // The handler was reset to the default when it ran; the signal now takes its usual
  // course (core dump, or the end of the process) once the handler returns.
  ::raise(sig);
  errno = saved_errno;
}

void OnResize(int) {
  g_resized.store(true);
}

struct sigaction g_suspend_action;

// Stopped from outside (kill -TSTP; the key itself arrives as a character): the shell gets a
// normal terminal while the program sleeps, and the program gets its screen back, repainted
// whole, when it is continued.
void OnSuspend(int) {
  const int saved_errno = errno;
  Emergency& e = g_emergency;
  const bool was_active = e.active.load();
  const int i = e.reset_index.load();
  if (was_active) {
    WriteAll(e.out_fd, e.reset[i], e.reset_len[i]);
    if (e.have_saved) ::tcsetattr(e.tty_fd, TCSAFLUSH, &e.saved);
  }
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  ::sigaction(SIGTSTP, &stop, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  ::raise(SIGTSTP);
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);  // the process stops here until SIGCONT
  ::sigaction(SIGTSTP, &g_suspend_action, nullptr);
  if (was_active && e.active.load()) {
    if (e.have_raw) ::tcsetattr(e.tty_fd, TCSAFLUSH, &e.raw);
    WriteAll(e.out_fd, e.enter[i], e.enter_len[i]);
    g_resized.store(true);
  }
  errno = saved_errno;
}

void OnTerminate() {
  EmergencyRestore();
  if (g_previous_terminate) g_previous_terminate();
  std::abort();
}

void OnExit() {
  EmergencyRestore();
}

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// The log for stderr while the screen is up.
std::string DefaultLogPath() {
  std::string state = Env("XDG_STATE_HOME");
  if (state.empty() && !Env("HOME").empty()) state = Env("HOME") + "/.local/state";
  if (!state.empty()) {
    // Make the folders on the way; a failure falls through to /tmp.
    std::string folder;
    bool ok = true;
    const std::string full = state + "/mox_ime";
    for (std::size_t pos = 1; pos <= full.size(); ++pos) {
      if (pos == full.size() || full[pos] == '/') {
        folder = full.substr(0, pos);
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
          ok = false;
          break;
        }
      }
    }
    if (ok) return full + "/stderr.log";
  }
  return "";  // a fresh file in /tmp
}

// Opens the stderr log. In the user's own state folder the file is reused, but a link planted
// at its name is not followed. Without one, a new file is made in /tmp, exclusively and under
// a name no one can guess, so nobody else's link or file there is ever opened.
int OpenLog(std::string& path) {
  if (!path.empty()) {
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  }
  std::string name = "/tmp/mox_ime-" + std::to_string(::getuid()) + "-stderr-XXXXXX";
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0) path = name;
  return fd;
}

bool ValidString(const char* s) {
  return s != nullptr && s != reinterpret_cast<char*>(-1);
}

std::string Capability(const char* name) {
  const char* s = ::tigetstr(const_cast<char*>(name));
  return ValidString(s) ? s : "";
}

}  // namespace

TerminalCaps CapsFromFacts(const TerminalFacts& facts) {
  TerminalCaps caps;
  caps.rows = facts.rows;
  caps.columns = facts.columns;
  const bool dumb = facts.term.empty() || facts.term == "dumb";
  caps.colours = facts.terminfo_colours > 0 ? facts.terminfo_colours : 0;
  caps.direct_colour =
      facts.terminfo_rgb || facts.colorterm == "truecolor" || facts.colorterm == "24bit";
  if (facts.no_color || dumb) {
    caps.colours = 0;
    caps.direct_colour = false;
  }
  if (caps.colours == 0) caps.direct_colour = false;
  std::string codeset;
  for (char c : facts.codeset) {
    if (c != '-' && c != '_') codeset += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  }
  caps.utf8 = codeset == "UTF8";
  caps.blink = facts.terminfo_blink;
  // Terminals that emulate xterm take the cursor style even where their entry does not say.
  caps.cursor_shape = facts.terminfo_cursor_style || facts.term.rfind("xterm", 0) == 0 ||
                      facts.term.rfind("tmux", 0) == 0 || facts.term.rfind("screen", 0) == 0;
  return caps;
}

Terminal::Terminal(const TerminalOptions& options)
    : input_fd_(options.input_fd), output_fd_(options.output_fd) {
  if (g_session_open.exchange(true)) throw std::runtime_error("a terminal session is already open");
  if (!::isatty(input_fd_) || !::isatty(output_fd_)) {
    g_session_open = false;
    throw std::runtime_error("mox_ime needs a terminal: standard input and output must be one");
  }
  std::setlocale(LC_ALL, "");
  std::setlocale(LC_NUMERIC, "C");  // numbers print the same everywhere

  // The dispositions to put back; curses adds handlers of its own when it starts.
  if (options.install_handlers) {
    for (int s : kFatalSignals) ::sigaction(s, nullptr, &g_previous[s]);
    for (int s : kStopSignals) ::sigaction(s, nullptr, &g_previous[s]);
    for (int s : {SIGWINCH, SIGTSTP}) ::sigaction(s, nullptr, &g_previous[s]);
  }
  Emergency& e = g_emergency;
  e.tty_fd = input_fd_;
  e.out_fd = output_fd_;
  e.have_saved = ::tcgetattr(input_fd_, &e.saved) == 0;

  FILE* out = ::fdopen(::dup(output_fd_), "w");
  FILE* in = ::fdopen(::dup(input_fd_), "r");
  SCREEN* screen =
      (out && in && TerminalTypeKnown(output_fd_)) ? ::newterm(nullptr, out, in) : nullptr;
  if (!screen) {
    if (out) std::fclose(out);
    if (in) std::fclose(in);
    if (e.have_saved) ::tcsetattr(input_fd_, TCSAFLUSH, &e.saved);
    g_session_open = false;
    throw std::runtime_error("cannot use the terminal type \"" + Env("TERM") +
                             "\"; set TERM to the terminal's name (for example xterm-256color)");
  }
  screen_ = screen;
  out_file_ = out;
  in_file_ = in;
  ::raw();
  ::noecho();
  ::nonl();
  ::keypad(stdscr, FALSE);  // keys are decoded from the raw bytes, not by curses
  ::meta(stdscr, TRUE);
  ::intrflush(stdscr, FALSE);
  ::set_escdelay(25);
  ::wrefresh(stdscr);  // curses enters the alternate screen and clears it
  e.have_raw = ::tcgetattr(input_fd_, &e.raw) == 0;

  TerminalFacts facts;
  facts.terminfo_colours = ::tigetnum(const_cast<char*>("colors"));
  facts.terminfo_rgb = ::tigetflag(const_cast<char*>("RGB")) == 1 ||
                       ::tigetnum(const_cast<char*>("RGB")) > 0 ||
                       ValidString(::tigetstr(const_cast<char*>("RGB")));
  facts.terminfo_blink = !Capability("blink").empty();
  facts.terminfo_cursor_style = !Capability("Ss").empty();
  facts.term = Env("TERM");
  facts.colorterm = Env("COLORTERM");
  facts.no_color = !Env("NO_COLOR").empty();
  facts.codeset = ::nl_langinfo(CODESET);
  caps_ = CapsFromFacts(facts);
  exit_screen_ = Capability("rmcup");
  enter_screen_ = Capability("smcup");
  ReadSize();

  // stderr goes to the log from here on.
  stderr_log_ = options.stderr_log.empty() ? DefaultLogPath() : options.stderr_log;
  int log = OpenLog(stderr_log_);
  if (log < 0) {
    stderr_log_ = "/dev/null";
    log = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  }
  std::fflush(stderr);
  e.saved_stderr = ::fcntl(2, F_DUPFD_CLOEXEC, 3);
  if (log >= 0) {
    ::dup2(log, 2);
    ::close(log);
  }
  const std::string note = "; messages are in " + stderr_log_ + "\n";
  e.crash_note_len = std::min(note.size(), sizeof e.crash_note);
  std::memcpy(e.crash_note, note.data(), e.crash_note_len);

  UpdateReset();
  e.active = true;

  if (options.install_handlers) {
    handlers_ = true;
    struct sigaction sa {};
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = OnSignal;
    sa.sa_flags = SA_RESETHAND;
    for (int s : kFatalSignals) ::sigaction(s, &sa, nullptr);
    for (int s : kStopSignals) {
      // A signal the caller chose to ignore (nohup, a parent ignoring SIGPIPE) stays ignored.
      if (g_previous[s].sa_handler != SIG_IGN) ::sigaction(s, &sa, nullptr);
    }
    struct sigaction winch {};
    sigemptyset(&winch.sa_mask);
    winch.sa_handler = OnResize;
    winch.sa_flags = SA_RESTART;
    ::sigaction(SIGWINCH, &winch, nullptr);
    g_suspend_action = {};
    sigemptyset(&g_suspend_action.sa_mask);
    g_suspend_action.sa_handler = OnSuspend;
    g_suspend_action.sa_flags = SA_RESTART;
    ::sigaction(SIGTSTP, &g_suspend_action, nullptr);
    g_previous_terminate = std::set_terminate(OnTerminate);
    if (!g_atexit_registered) {
      g_atexit_registered = true;
      std::atexit(OnExit);
    }
  }
}

Terminal::~Terminal() {
  Restore();
  g_session_open = false;
}

void Terminal::WriteRaw(std::string_view bytes) {
  // Note the private modes switched on and off, so the way back knows them.
  bool changed = false;
  for (std::size_t i = 0; i + 3 < bytes.size(); ++i) {
    if (bytes[i] != '\x1b' || bytes[i + 1] != '[' || bytes[i + 2] != '?') continue;
    std::size_t j = i + 3;
    std::vector<int> numbers;
    int value = 0;
    bool digits = false;
    for (; j < bytes.size(); ++j) {
      const char c = bytes[j];
      if (c >= '0' && c <= '9') {
        value = value * 10 + (c - '0');
        digits = true;
        if (value > 99999) break;
      } else if (c == ';') {
        if (digits) numbers.push_back(value);
        value = 0;
        digits = false;
      } else {
        break;
      }
    }
    if (j >= bytes.size() || (bytes[j] != 'h' && bytes[j] != 'l')) continue;
    if (digits) numbers.push_back(value);
    for (int mode : numbers) {
      auto at = std::find(modes_on_.begin(), modes_on_.end(), mode);
      if (bytes[j] == 'h' && at == modes_on_.end()) {
        modes_on_.push_back(mode);
        changed = true;
      } else if (bytes[j] == 'l' && at != modes_on_.end()) {
        modes_on_.erase(at);
        changed = true;
      }
    }
    i = j;
  }
  if (changed) UpdateReset();
  if (!restored_) WriteAll(output_fd_, bytes.data(), bytes.size());
}

void Terminal::Write(std::string_view bytes) {
  if (!restored_) WriteAll(output_fd_, bytes.data(), bytes.size());
}

std::string Terminal::ResetSequence(bool with_exit_screen) const {
  std::string reset;
  for (auto it = modes_on_.rbegin(); it != modes_on_.rend(); ++it) {
    reset += "\x1b[?" + std::to_string(*it) + "l";
  }
  reset += "\x1b[0m";
  if (caps_.cursor_shape) reset += "\x1b[0 q";
  reset += "\x1b[?25h";
  if (with_exit_screen) reset += exit_screen_.empty() ? "\x1b[?1049l" : exit_screen_;
  return reset;
}

void Terminal::UpdateReset() {
  Emergency& e = g_emergency;
  const std::string reset = ResetSequence(true);
  std::string enter = enter_screen_.empty() ? "\x1b[?1049h" : enter_screen_;
  for (int mode : modes_on_) enter += "\x1b[?" + std::to_string(mode) + "h";
  const int next = 1 - e.reset_index.load();
  e.reset_len[next] = std::min(reset.size(), kResetMax);
  std::memcpy(e.reset[next], reset.data(), e.reset_len[next]);
  e.enter_len[next] = std::min(enter.size(), kResetMax);
  std::memcpy(e.enter[next], enter.data(), e.enter_len[next]);
  e.reset_index.store(next);
}

TerminalCaps Terminal::caps() const {
  return caps_;
}
int Terminal::rows() const {
  return caps_.rows;
}
int Terminal::columns() const {
  return caps_.columns;
}

void Terminal::ReadSize() {
  winsize ws{};
  if (::ioctl(output_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    caps_.rows = ws.ws_row;
    caps_.columns = ws.ws_col;
  } else {
    caps_.rows = LINES > 0 ? LINES : 24;
    caps_.columns = COLS > 0 ? COLS : 80;
  }
}

bool Terminal::TakeResize() {
  if (!g_resized.exchange(false)) return false;
  ReadSize();
  return true;
}

void Terminal::Suspend() {
  Emergency& e = g_emergency;
  if (restored_ || !e.active.exchange(false)) return;
  const std::string reset = ResetSequence(true);
  WriteAll(output_fd_, reset.data(), reset.size());
  if (e.have_saved) ::tcsetattr(input_fd_, TCSAFLUSH, &e.saved);
}

void Terminal::Resume() {
  Emergency& e = g_emergency;
  if (restored_ || e.active.load()) return;
  if (e.have_raw) ::tcsetattr(input_fd_, TCSAFLUSH, &e.raw);
  const int i = e.reset_index.load();
  WriteAll(output_fd_, e.enter[i], e.enter_len[i]);
  e.active = true;
  g_resized.store(true);  // the size may have changed meanwhile, and the screen is repainted
}

void Terminal::Restore() {
  if (restored_) return;
  restored_ = true;
  Emergency& e = g_emergency;
  if (e.active.exchange(false)) {
    const std::string reset = ResetSequence(false);
    WriteAll(output_fd_, reset.data(), reset.size());
    ::endwin();  // leaves the alternate screen and puts back the saved settings
    if (e.have_saved) ::tcsetattr(input_fd_, TCSAFLUSH, &e.saved);
    std::fflush(stderr);
    if (e.saved_stderr >= 0) ::dup2(e.saved_stderr, 2);
  } else {
    ::endwin();
  }
  ::delscreen(static_cast<SCREEN*>(screen_));
  screen_ = nullptr;
  std::fclose(static_cast<FILE*>(out_file_));
  std::fclose(static_cast<FILE*>(in_file_));
  if (e.saved_stderr >= 0) {
    ::close(e.saved_stderr);
    e.saved_stderr = -1;
  }
  // An empty log is no use to anyone.
  struct stat st {};
  if (stderr_log_ != "/dev/null" && ::stat(stderr_log_.c_str(), &st) == 0 && st.st_size == 0) {
    ::unlink(stderr_log_.c_str());
  }
  if (handlers_) {
    for (int s : kFatalSignals) ::sigaction(s, &g_previous[s], nullptr);
    for (int s : kStopSignals) ::sigaction(s, &g_previous[s], nullptr);
    ::sigaction(SIGWINCH, &g_previous[SIGWINCH], nullptr);
    ::sigaction(SIGTSTP, &g_previous[SIGTSTP], nullptr);
    std::set_terminate(g_previous_terminate);
    handlers_ = false;
  }
}

}  // namespace vz::host
