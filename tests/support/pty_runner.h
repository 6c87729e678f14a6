// Runs a program on a pseudo-terminal of a given size and shows what it writes in a real
// terminal emulator, for end-to-end tests of the binary.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/vterm_screen.h"

namespace vz::test {

class PtyRunner {
 public:
  // Starts program with args on a fresh pty of rows x columns, in the folder cwd (empty:
  // this process's). env entries are added to (or replace) this process's environment; an
  // empty value removes the variable.
  PtyRunner(const std::string& program, const std::vector<std::string>& args, int rows, int columns,
            const std::map<std::string, std::string>& env = {}, const std::string& cwd = "");
  // Kills the program (by its pid) if it still runs.
  ~PtyRunner();
  PtyRunner(const PtyRunner&) = delete;
  PtyRunner& operator=(const PtyRunner&) = delete;

  pid_t pid() const { return pid_; }
  void Send(std::string_view bytes);

  // Reads the program's output into the screen until done() holds or timeout_ms pass.
  bool WaitFor(const std::function<bool()>& done, int timeout_ms);
  // Waits for the program to end: its wait status, or nullopt after timeout_ms.
  std::optional<int> WaitExit(int timeout_ms);

  const VtermScreen& screen() const { return screen_; }
  const std::string& output() const { return output_; }

  // The terminal's settings before the program started, and now.
  const termios& initial_termios() const { return initial_; }
  termios CurrentTermios() const;

  // The last state the output set a DEC private mode to (ESC [ ? n h or l): nullopt when
  // it never touched it.
  std::optional<bool> LastModeState(int mode) const;

 private:
  void ReadAvailable(int wait_ms);

  int master_ = -1;
  int slave_ = -1;  // kept open so the pty's settings outlive the program
  pid_t pid_ = -1;
  std::optional<int> status_;
  termios initial_{};
  VtermScreen screen_;
  std::string output_;
};

}  // namespace vz::test
