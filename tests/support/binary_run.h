// The real mox_ime on a pseudo-terminal for end-to-end tests: in a home folder of its own
// (drive C:), with a private folder for its stderr log and none of the MIDI, printer or sound
// settings of whoever runs the tests.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/headless.h"
#include "support/pty_runner.h"

namespace vz::test {

struct BinaryOptions {
  std::vector<std::string> args;
  int rows = 25;
  std::string config;              // written to MOX_IME.CFG in the home folder when not empty
  const TempDir* home = nullptr;   // a home folder the caller keeps from run to run
  bool drive_option = false;       // names the home folder as drive C: with --drive
  bool start_in_home = true;       // started in the home folder, else in this process's
  std::map<std::string, std::string> env;  // added to, or replacing, the settings below
};

class BinaryRun {
 public:
  static constexpr int kDeadlineMs = 20'000;  // generous: a loaded machine may start slowly

  explicit BinaryRun(BinaryOptions options)
      : options_(Prepared(std::move(options), own_home_)),
        runner_(VZ_BINARY_DIR "/mox_ime", Args(), options_.rows, 80, Env(),
                options_.start_in_home ? home().path().string() : "") {}

  PtyRunner& operator*() { return runner_; }
  PtyRunner* operator->() { return &runner_; }
  const PtyRunner* operator->() const { return &runner_; }
  const TempDir& home() const { return options_.home ? *options_.home : own_home_; }

  bool Shows(const std::string& text) const {
    return runner_.screen().Screen().find(text) != std::string::npos;
  }
  // Waits until some row shows text.
  bool WaitForText(const std::string& text) {
    return runner_.WaitFor([&] { return Shows(text); }, kDeadlineMs);
  }
  // The splash has arrived; a key ends it.
  void PastTheSplash() {
    ASSERT_TRUE(WaitForText("PRESS KEY OR MOUSE BUTTON")) << runner_.screen().Screen();
    runner_.Send("x");
  }
  // From the main menu, F6 starts the Midi Reader capturing into file: its first name (the
  // root folder) is no file, so a key passes the error and the name is typed.
  void StartCapture(const std::string& file) {
    ASSERT_TRUE(WaitForText(" HOT KEYS ")) << runner_.screen().Screen();
    runner_.Send("\x1b[17~");
    ASSERT_TRUE(WaitForText("File Path or Name Error")) << runner_.screen().Screen();
    runner_.Send("x");
    ASSERT_TRUE(WaitForText(" File:")) << runner_.screen().Screen();
    runner_.Send(file + "\r");
    ASSERT_TRUE(WaitForText("Collecting HEX in text file")) << runner_.screen().Screen();
  }
  // Ends the run from where start-up leaves it: Esc (which also leaves the main menu's bar)
  // until the program has gone; its exit code, or -1. Call once the splash has gone, so no
  // flush of the splash takes the key.
  int Quit() {
    for (int i = 0; i < 40; ++i) {
      runner_.Send("\x1b");
      if (const auto status = runner_.WaitExit(500)) return CodeOf(*status);
    }
    return -1;
  }
  // Waits for the end of the run: its exit code, or -1.
  int ExitCode() {
    const auto status = runner_.WaitExit(kDeadlineMs);
    return status ? CodeOf(*status) : -1;
  }

 private:
  static int CodeOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
  static BinaryOptions Prepared(BinaryOptions options, const TempDir& own_home) {
    const TempDir& home = options.home ? *options.home : own_home;
    if (!options.config.empty()) home.Write("MOX_IME.CFG", options.config);
    return options;
  }
  std::vector<std::string> Args() const {
    std::vector<std::string> args = options_.args;
    if (options_.drive_option) args.insert(args.begin(), {"--drive", "C=" + home().path().string()});
    return args;
  }
  std::map<std::string, std::string> Env() const {
    std::map<std::string, std::string> env = {{"TERM", "xterm-256color"},
                                              {"XDG_STATE_HOME", state_.path().string()},
                                              {"HOME", home().path().string()},
                                              {"MOX_IME_MIDI", ""},
                                              {"MOX_IME_MIDI_IN", ""},
                                              {"MOX_IME_MIDI_OUT", ""},
                                              {"MOX_IME_PRINTER", ""},
                                              {"MOX_IME_NO_SOUND", ""},
                                              {"NO_COLOR", ""}};
    for (const auto& [name, value] : options_.env) env[name] = value;
    return env;
  }

  TempDir state_;
  TempDir own_home_;
  BinaryOptions options_;
  PtyRunner runner_;
};

}  // namespace vz::test
