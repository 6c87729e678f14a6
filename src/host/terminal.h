// The terminal session the program runs in: raw mode on the program's stdin/stdout, the
// terminal's size and abilities, and the way back to a normal terminal on every way out.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vz::host {

// What the terminal can show. The presenter needs nothing else from it, so tests make one up.
struct TerminalCaps {
  int rows = 25;
  int columns = 80;
  int colours = 16;            // 0: no colour (monochrome attributes), 8, 16 or more
  bool direct_colour = false;  // 24-bit colour escapes (the VGA palette exactly)
  bool utf8 = true;            // false: ASCII stand-ins for the code-page-437 glyphs
  bool blink = true;           // has a blink attribute
  bool cursor_shape = true;    // understands the cursor-style escape (block or underline)
};

// The facts the abilities are worked out from; kept apart so the rules can be tested.
struct TerminalFacts {
  int terminfo_colours = -1;           // terminfo "colors", -1 when absent
  bool terminfo_rgb = false;           // terminfo RGB flag (direct colour)
  bool terminfo_blink = false;         // terminfo "blink" present
  bool terminfo_cursor_style = false;  // terminfo "Ss" present
  std::string term;                    // $TERM
  std::string colorterm;               // $COLORTERM
  bool no_color = false;               // $NO_COLOR set and not empty
  std::string codeset;                 // the locale's codeset after setlocale(LC_ALL, "")
  int rows = 25;
  int columns = 80;
};

TerminalCaps CapsFromFacts(const TerminalFacts& facts);

struct TerminalOptions {
  int input_fd = 0;   // where keys come from
  int output_fd = 1;  // where the screen goes
  // While the screen is up, whatever the process writes to stderr (ALSA and JACK chatter,
  // diagnostics) goes to this file instead of the screen. Empty: $XDG_STATE_HOME/mox_ime/
  // stderr.log (~/.local/state/mox_ime/stderr.log), or /tmp/mox_ime-UID-stderr.log when
  // that folder cannot be made.
  std::string stderr_log;
  // Restore on signals, crashes, std::terminate and exit(). Off only in tests that run
  // more than one session in a process.
  bool install_handlers = true;
};

// One session at a time. Construction takes the terminal over (raw mode, no echo, the
// alternate screen, stderr to the log); Restore or the destructor gives it back.
class Terminal {
 public:
  // Throws std::runtime_error when the fds are not a terminal or a session is already open.
  explicit Terminal(const TerminalOptions& options = {});
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  int input_fd() const { return input_fd_; }
  int output_fd() const { return output_fd_; }

  // Writes every byte to the terminal. DEC private modes switched on here (ESC [ ? n h,
  // such as the mouse reports 1003 and 1006) are remembered and switched off by Restore.
  void WriteRaw(std::string_view bytes);
  // Writes every byte as it is, remembering nothing: the presenter's path.
  void Write(std::string_view bytes);

  // Abilities and the current size.
  TerminalCaps caps() const;
  int rows() const;
  int columns() const;

  // True once after the terminal changed its size (SIGWINCH); rows() and columns() then
  // give the new size.
  bool TakeResize();

  // Where stderr goes while the screen is up.
  const std::string& stderr_log() const { return stderr_log_; }

  // Gives the terminal back: remembered modes off, attributes reset, cursor shown in its
  // normal shape, normal screen, the saved terminal settings, stderr back where it was.
  // Safe to call more than once; later calls do nothing.
  void Restore();
  bool restored() const { return restored_; }

  // Lends the terminal to another program: remembered modes (mouse reports) off, attributes
  // reset, cursor shown in its normal shape, normal screen, the saved terminal settings.
  // Resume takes it back: the program's settings, the alternate screen and the modes again,
  // and the next frame is painted whole. Both do nothing once the terminal is restored.
  void Suspend();
  void Resume();

 private:
  void ReadSize();
  std::string ResetSequence(bool with_exit_screen) const;
  void UpdateReset();

  int input_fd_;
  int output_fd_;
  std::string stderr_log_;
  TerminalCaps caps_;
  std::string exit_screen_;    // terminfo rmcup
  std::string enter_screen_;   // terminfo smcup
  std::vector<int> modes_on_;  // private modes switched on through WriteRaw
  bool restored_ = false;
  bool handlers_ = false;
  void* screen_ = nullptr;  // the curses SCREEN and its streams
  void* out_file_ = nullptr;
  void* in_file_ = nullptr;
};

}  // namespace vz::host
