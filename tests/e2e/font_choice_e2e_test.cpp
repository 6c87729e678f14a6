// The real binary on a pseudo-terminal: Esc in the printer's font list leaves the main screen
// as it stood with the Print submenu open, "No choice was made" after the FILE line, nothing
// scrolled.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/binary_run.h"

namespace vz::test {
namespace {

constexpr int kDeadlineMs = BinaryRun::kDeadlineMs;

std::vector<std::string> Rows(const PtyRunner& run, int rows) {
  std::vector<std::string> out;
  for (int r = 0; r < rows; ++r) out.push_back(run.screen().Row(r));
  return out;
}

TEST(FontChoiceEndToEnd, EscInTheFontListLeavesTheMainScreenWhole) {
  BinaryOptions options;
  options.args = {"--midi", "none", "--no-sound"};
  options.config = "0330\r\n2\r\n";
  BinaryRun run(options);
  run.PastTheSplash();
  ASSERT_TRUE(run.WaitForText("FILE: ")) << run->screen().Screen();
  run->Send("p");
  ASSERT_TRUE(run.WaitForText("Set Font (Epson)")) << run->screen().Screen();
  // Let the screen settle, then keep it.
  run->WaitFor([] { return false; }, 300);
  const std::vector<std::string> before = Rows(*run, 25);

  run->Send("s");
  ASSERT_TRUE(run.WaitForText(" Font for printer ")) << run->screen().Screen();
  run->Send("\x1b");
  ASSERT_TRUE(run->WaitFor(
      [&] { return run.Shows("No choice was made") && !run.Shows(" Font for printer "); },
      kDeadlineMs))
      << run->screen().Screen();
  run->WaitFor([] { return false; }, 300);
  const std::vector<std::string> after = Rows(*run, 25);
  for (int r = 0; r < 24; ++r) EXPECT_EQ(after[r], before[r]) << "row " << r + 1;
  const std::string file_line = "FILE: C:\\";
  EXPECT_EQ(after[24].substr(0, file_line.size() + 18), file_line + "No choice was made");
  EXPECT_EQ(run.Quit(), 0);
}

}  // namespace
}  // namespace vz::test
