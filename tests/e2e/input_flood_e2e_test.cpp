// The real binary on a pseudo-terminal under a flood of pasted keys: 64 KiB of text that means
// nothing at the menu leaves the program answering within moments (each meaningless key used
// to wait out an error beep, also without sound, for minutes in all), and a path pasted into
// a prompt afterwards arrives whole. How long the flood takes is measured by
// bench/key_flood.py; the bound here only catches a program that stops answering.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/binary_run.h"

namespace vz::test {
namespace {

constexpr const char* kF5 = "\x1b[15~";
// Far beyond what a program that keeps up needs, far below the minutes a beep per key took.
constexpr int kAnswerMs = 20'000;

bool Has(const PtyRunner& run, int row0, const std::string& text) {
  return run.screen().Row(row0).find(text) != std::string::npos;
}

// Sends bytes a piece at a time, reading what the program writes meanwhile so neither side
// waits on a full pseudo-terminal.
void Paste(PtyRunner& run, const std::string& bytes) {
  constexpr size_t kPiece = 1024;
  for (size_t at = 0; at < bytes.size(); at += kPiece) {
    run.Send(std::string_view(bytes).substr(at, kPiece));
    run.WaitFor([] { return false; }, 0);
  }
}

TEST(InputFloodEndToEnd, AFloodAtTheMenuLeavesItAnsweringAndAPastedPathArrivesWhole) {
  // Letters none of the bar's items picks, and blanks: every key means nothing at the menu.
  std::string flood;
  const std::string words = "xyz quit wax tide hug jig fun dye lid ";
  while (flood.size() < (64u << 10)) flood += words;
  flood.resize(64u << 10);
  // A file 50 characters long by its DOS name, for the prompt's whole length.
  const std::string path = "C:\\SONGS\\BANKS\\SYNTH\\FACTORY\\PRESET\\GROUP1\\A01.HEX";
  ASSERT_EQ(path.size(), 50u);

  BinaryOptions options;
  options.args = {"--midi", "none", "--no-sound"};
  options.config = "0330\r\n2\r\n";
  BinaryRun run(options);
  run.home().Write("SONGS/BANKS/SYNTH/FACTORY/PRESET/GROUP1/A01.HEX", "F0 F7\r\n");
  run.PastTheSplash();
  ASSERT_TRUE(run.WaitForText("FILE: ")) << run->screen().Screen();

  Paste(*run, flood);
  // The user waits the moment the flood may take, then asks for the send prompt.
  run->WaitFor([] { return false; }, 2000);
  run->Send(kF5);
  ASSERT_TRUE(run->WaitFor([&] { return Has(*run, 4, " Send File:"); }, kAnswerMs))
      << "the menu does not answer after the flood\n"
      << run->screen().Screen();

  Paste(*run, path + "\r");
  // The send ends at once without a card; the FILE line shows the name the prompt took.
  ASSERT_TRUE(run->WaitFor([&] { return Has(*run, 24, "FILE: " + path); }, kAnswerMs))
      << run->screen().Screen();
  EXPECT_EQ(run.Quit(), 0);
}

}  // namespace
}  // namespace vz::test
