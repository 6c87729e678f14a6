// The real binary's View File on a pseudo-terminal: the browser steps through the files of the
// drive (Esc the next file, F10 ends), shows its help with F1, and the menu comes back.
#include <gtest/gtest.h>

#include <string>

#include "support/binary_run.h"

namespace vz::test {
namespace {

constexpr int kDeadlineMs = BinaryRun::kDeadlineMs;
constexpr const char* kF1 = "\x1bOP";
constexpr const char* kF10 = "\x1b[21~";
constexpr const char* kDown = "\x1b[B";

// The binary in a home folder of its own (drive C:) holding the card's figures and three
// HEX files.
class ViewBinary {
 public:
  ViewBinary() : binary_(Options(home_.dir)) {}
  PtyRunner& run() { return *binary_; }

 private:
  static BinaryOptions Options(const TempDir& home) {
    BinaryOptions options;
    options.args = {"--midi", "none", "--no-sound"};
    options.config = "0330\r\n2\r\n";
    options.home = &home;
    return options;
  }
  struct Home {
    Home() {
      dir.Write("A.HEX", "F0 41 10 F7\r\n");
      dir.Write("B.HEX", "F0 42 20 F7\r\n");
      dir.Write("C.HEX", "F0 43 30 F7\r\n");
    }
    TempDir dir;
  };
  Home home_;
  BinaryRun binary_;
};

bool Has(const PtyRunner& run, int row0, const std::string& text) {
  return run.screen().Row(row0).find(text) != std::string::npos;
}

TEST(BrowserEndToEnd, StepsThroughTheFilesWithHelpAndEndsOnF10) {
  ViewBinary binary;
  PtyRunner& run = binary.run();
  ASSERT_TRUE(run.WaitFor([&] { return Has(run, 9, "PRESS KEY OR MOUSE BUTTON"); }, kDeadlineMs))
      << run.screen().Screen();
  run.Send("x");
  ASSERT_TRUE(run.WaitFor([&] { return Has(run, 24, "FILE: "); }, kDeadlineMs))
      << run.screen().Screen();
  // OS Options, View File, Enter Path/File; a name that is not there falls back to C:\*.*.
  run.Send("o");
  run.Send("v");
  run.Send("e");
  ASSERT_TRUE(run.WaitFor([&] { return Has(run, 4, "View File:"); }, kDeadlineMs))
      << run.screen().Screen();
  run.Send("C:\\NOTHERE\r");
  // The tree of the fallback comes first; Esc in it keeps C:\*.* as the name.
  ASSERT_TRUE(run.WaitFor([&] { return Has(run, 1, "Drive: C"); }, kDeadlineMs))
      << run.screen().Screen();
  run.Send("\x1b");
  ASSERT_TRUE(run.WaitFor([&] { return Has(run, 0, " C:\\A.HEX") && Has(run, 1, "F0 41 10 F7"); },
                          kDeadlineMs))
      << run.screen().Screen();
  EXPECT_TRUE(Has(run, 0, "Line 1 "));
  // F1: the help page; its closing Esc also ends A.HEX, and B.HEX follows.
  run.Send(kF1);
  // The page may reach the terminal in two presentations: wait for its last line too.
  EXPECT_TRUE(run.WaitFor(
      [&] {
        return Has(run, 0, "Press key or Mouse button = Quit") &&
               Has(run, 23, "Toggle tab expansion       <^Q><^T>");
      },
      kDeadlineMs))
      << run.screen().Screen();
  run.Send("\x1b");
  ASSERT_TRUE(run.WaitFor([&] { return Has(run, 0, " C:\\B.HEX") && Has(run, 1, "F0 42 20 F7"); },
                          kDeadlineMs))
      << run.screen().Screen();
  run.Send(kDown);
  run.Send("\x1b");
  ASSERT_TRUE(run.WaitFor([&] { return Has(run, 0, " C:\\C.HEX"); }, kDeadlineMs))
      << run.screen().Screen();
  // F10 ends the whole browse: the main screen again, the configuration file never shown.
  run.Send(kF10);
  ASSERT_TRUE(run.WaitFor([&] { return Has(run, 24, "FILE: "); }, kDeadlineMs))
      << run.screen().Screen();
  EXPECT_EQ(run.output().find("MOX_IME.CFG    "), std::string::npos);
}

}  // namespace
}  // namespace vz::test
