// Os Shell with the real binary in a pseudo-terminal: the user's shell gets the terminal in
// its normal mode in the folder of the current directory, Ctrl-C reaches the shell and not
// the program, "exit" brings the menu back with the terminal in the program's mode, and the
// swap file is gone.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <termios.h>

#include <filesystem>
#include <string>

#include "support/binary_run.h"

namespace vz::test {
namespace {

constexpr int kDeadlineMs = BinaryRun::kDeadlineMs;
constexpr const char* kF9 = "\x1b[20~";

TEST(DosShellEndToEnd, TheShellRunsACommandAndExitBringsTheMenuBack) {
  BinaryOptions options;
  // Without expanded memory the swap goes to the file.
  options.args = {"--midi", "loopback", "--no-sound", "--no-ems"};
  options.config = "0330\r\n2\r\n";
  options.env = {{"COMSPEC", "/bin/sh"}, {"PS1", "$ "}, {"ENV", ""}};
  BinaryRun run(options);
  run.PastTheSplash();
  ASSERT_TRUE(run.WaitForText(" OS Options ")) << run->screen().Screen();
  const termios program_mode = run->CurrentTermios();

  run->Send(kF9);
  // The shell's prompt at the top left; the terminal is in its normal mode while it runs.
  ASSERT_TRUE(run->WaitFor([&] { return run->screen().Row(0).rfind("$ ", 0) == 0; }, kDeadlineMs))
      << run->screen().Screen();
  run->Send("echo READY-$((40+2))\n");
  ASSERT_TRUE(run.WaitForText("READY-42")) << run->screen().Screen();
  const termios shell_mode = run->CurrentTermios();
  EXPECT_EQ(shell_mode.c_lflag & (ICANON | ECHO | ISIG),
            run->initial_termios().c_lflag & (ICANON | ECHO | ISIG));
  EXPECT_NE(run->LastModeState(1049), std::optional<bool>(true)) << "alternate screen left on";
  for (int mode : {1000, 1002, 1003, 1006}) {
    EXPECT_NE(run->LastModeState(mode), std::optional<bool>(true)) << "mode " << mode;
  }
  EXPECT_NE(run->LastModeState(25), std::optional<bool>(false)) << "cursor hidden";
  // The swap file stands in the current directory while the shell runs.
  EXPECT_TRUE(std::filesystem::exists(run.home().path() / "rozazuz2.$$$"));

  // Ctrl-C goes to the shell; the program lives on.
  run->Send("\x03");
  // The terminal drops what was typed before the interrupt came through: wait a moment.
  run->WaitFor([] { return false; }, 500);
  run->Send("echo AFTER-$((2+3)) > out.txt; echo hi >> out.txt; pwd\n");
  ASSERT_TRUE(run->WaitFor([&] { return std::filesystem::exists(run.home().path() / "out.txt"); },
                           kDeadlineMs))
      << run->screen().Screen();
  EXPECT_FALSE(run->WaitExit(100).has_value()) << "the program ended on Ctrl-C";

  run->Send("exit\n");
  ASSERT_TRUE(run->WaitFor([&] { return run.Shows(" OS Options ") && run.Shows(" HOT KEYS "); },
                           kDeadlineMs))
      << run->screen().Screen();
  EXPECT_EQ(run.home().Read("out.txt"), "AFTER-5\nhi\n");
  EXPECT_FALSE(std::filesystem::exists(run.home().path() / "rozazuz2.$$$"));
  const termios back = run->CurrentTermios();
  EXPECT_EQ(back.c_lflag & (ICANON | ECHO | ISIG), program_mode.c_lflag & (ICANON | ECHO | ISIG));
  EXPECT_EQ(run->LastModeState(1049), std::optional<bool>(true)) << "alternate screen not back";

  EXPECT_EQ(run.Quit(), 0);
}

TEST(DosShellEndToEnd, WithExpandedMemoryNoSwapFileIsMade) {
  BinaryOptions options;
  options.args = {"--midi", "none", "--no-sound"};
  options.config = "0330\r\n2\r\n";
  options.env = {{"COMSPEC", "/bin/sh"}, {"PS1", "$ "}, {"ENV", ""}};
  BinaryRun run(options);
  run.PastTheSplash();
  ASSERT_TRUE(run.WaitForText(" OS Options ")) << run->screen().Screen();
  run->Send(kF9);
  ASSERT_TRUE(run->WaitFor([&] { return run->screen().Row(0).rfind("$ ", 0) == 0; }, kDeadlineMs))
      << run->screen().Screen();
  run->Send("ls -a > listing.txt\n");
  ASSERT_TRUE(run->WaitFor(
      [&] { return std::filesystem::exists(run.home().path() / "listing.txt"); }, kDeadlineMs))
      << run->screen().Screen();
  EXPECT_FALSE(std::filesystem::exists(run.home().path() / "rozazuz2.$$$"));
  run->Send("exit\n");
  ASSERT_TRUE(run->WaitFor([&] { return run.Shows(" OS Options ") && run.Shows(" HOT KEYS "); },
                           kDeadlineMs))
      << run->screen().Screen();
  EXPECT_EQ(run.home().Read("listing.txt").find("rozazuz2"), std::string::npos);
  EXPECT_EQ(run.Quit(), 0);
}

}  // namespace
}  // namespace vz::test
