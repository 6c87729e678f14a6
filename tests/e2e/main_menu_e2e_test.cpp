// The real binary on a pseudo-terminal seen through libvterm: after the splash the main screen
// with its title, menu bar and panels in their colours, the screen-size key on a tall terminal,
// and both ways out leaving the terminal as it was. With MOX_IME_WRITE_SCREENS=1 the main
// screen is also saved as text into docs/screens for the user guide.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support/binary_run.h"

namespace vz::test {
namespace {

constexpr int kDeadlineMs = BinaryRun::kDeadlineMs;
constexpr const char* kF10 = "\x1b[21~";

// The binary in a home folder of its own whose MOX_IME.CFG holds the card's figures, so the
// start-up goes straight from the splash to the menu.
BinaryOptions MenuRun(const std::string& link, int rows) {
  BinaryOptions options;
  options.args = {"--midi", link, "--no-sound"};
  options.rows = rows;
  options.config = "0330\r\n2\r\n";
  return options;
}

bool Has(const PtyRunner& run, int row0, const std::string& text) {
  return run.screen().Row(row0).find(text) != std::string::npos;
}

// The splash has arrived and waits for a key.
bool SplashShown(const PtyRunner& run) {
  return Has(run, 9, "PRESS KEY OR MOUSE BUTTON");
}

// The main screen with its panels stands for a screen of rows rows.
bool MainScreenShown(const PtyRunner& run, int rows) {
  return Has(run, 0, "MOX_IME V1.00 08/20/1991   Integrated Midi Environment") &&
         Has(run, 2, " OS Options ") && Has(run, rows - 15, " HOT KEYS ") &&
         Has(run, rows - 1, "FILE: ");
}

std::string Describe(int status) {
  if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
  return "status " + std::to_string(status);
}

void ExpectCleanExit(PtyRunner& run) {
  const auto status = run.WaitExit(kDeadlineMs);
  ASSERT_TRUE(status) << "still running\n" << run.screen().Screen();
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << Describe(*status);
  const termios now = run.CurrentTermios();
  EXPECT_EQ(now.c_lflag & (ICANON | ECHO | ISIG),
            run.initial_termios().c_lflag & (ICANON | ECHO | ISIG));
  for (int mode : {1049, 1047, 47, 1000, 1002, 1003, 1006}) {
    EXPECT_NE(run.LastModeState(mode), std::optional<bool>(true)) << "mode " << mode << " left on";
  }
  EXPECT_NE(run.LastModeState(25), std::optional<bool>(false)) << "cursor left hidden";
}

// Saves the screen's rows as text when the user guide's captures are being made.
void MaybeSaveCapture(const PtyRunner& run, int rows, const std::string& name) {
  const char* write = std::getenv("MOX_IME_WRITE_SCREENS");
  if (!write || std::string(write) != "1") return;
  std::ofstream out(std::string(VZ_SOURCE_DIR) + "/docs/screens/" + name);
  for (int r = 0; r < rows; ++r) {
    std::string row = run.screen().Row(r);
    while (!row.empty() && row.back() == ' ') row.pop_back();
    out << row << "\n";
  }
}

// Colours by their look, whatever palette the terminal resolves them through.
enum class Look { kGreen, kWhite, kBlack };
void ExpectLook(const TermColour& c, Look look, const char* what) {
  bool ok = false;
  switch (look) {
    case Look::kGreen:
      ok = c.g > 0x80 && c.r < 0x40 && c.b < 0x40;
      break;
    case Look::kWhite:
      ok = c.r > 0x80 && c.g > 0x80 && c.b > 0x80;
      break;
    case Look::kBlack:
      ok = c.r < 0x40 && c.g < 0x40 && c.b < 0x40;
      break;
  }
  EXPECT_TRUE(ok) << what << ": " << int(c.r) << "," << int(c.g) << "," << int(c.b);
}

struct MenuCase {
  const char* name;
  const char* link;
  const char* card_line;
  const char* quit_keys;
};

class MainScreen : public ::testing::TestWithParam<MenuCase> {};

TEST_P(MainScreen, FollowsTheSplashInItsColoursAndQuitsCleanly) {
  const MenuCase& c = GetParam();
  BinaryRun run(MenuRun(c.link, 25));
  ASSERT_TRUE(run->WaitFor([&] { return SplashShown(*run); }, kDeadlineMs))
      << run->screen().Screen();
  run->Send("x");
  ASSERT_TRUE(run->WaitFor([&] { return MainScreenShown(*run, 25) && Has(*run, 22, c.card_line); },
                           kDeadlineMs))
      << run->screen().Screen();
  // The title: bright white on green.
  ExpectLook(run->screen().At(0, 20).fg, Look::kWhite, "title text");
  ExpectLook(run->screen().At(0, 20).bg, Look::kGreen, "title background");
  // The bar's first item highlighted: black on light grey; the next item green on black.
  ExpectLook(run->screen().At(2, 4).bg, Look::kWhite, "highlighted item");
  ExpectLook(run->screen().At(2, 4).fg, Look::kBlack, "highlighted item text");
  ExpectLook(run->screen().At(2, 16).fg, Look::kGreen, "bar item");
  // The hot keys: green on black.
  EXPECT_EQ(run->screen().Text(11, 63, 13), " F1=Hex Chart");
  ExpectLook(run->screen().At(11, 64).fg, Look::kGreen, "hot key");
  ExpectLook(run->screen().At(11, 64).bg, Look::kBlack, "hot key background");
  if (std::string(c.link) == "loopback") MaybeSaveCapture(*run, 25, "main-25.txt");
  run->Send(c.quit_keys);
  ExpectCleanExit(*run);
}

INSTANTIATE_TEST_SUITE_P(Links, MainScreen,
                         ::testing::Values(MenuCase{"Loopback", "loopback", "IRQ=2 ADDR=0330h",
                                                    "\x1b"},
                                           MenuCase{"NoMidi", "none", "  N O  M I D I  ", "oq"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MainMenuEndToEnd, F10OnATallTerminalMovesThePanelsDownAndBack) {
  BinaryRun run(MenuRun("loopback", 50));
  ASSERT_TRUE(run->WaitFor([&] { return SplashShown(*run); }, kDeadlineMs))
      << run->screen().Screen();
  run->Send("x");
  ASSERT_TRUE(run->WaitFor([&] { return MainScreenShown(*run, 25); }, kDeadlineMs))
      << run->screen().Screen();
  run->Send(kF10);
  ASSERT_TRUE(run->WaitFor([&] { return MainScreenShown(*run, 50); }, kDeadlineMs))
      << run->screen().Screen();
  EXPECT_FALSE(Has(*run, 10, " HOT KEYS ")) << run->screen().Screen();
  MaybeSaveCapture(*run, 50, "main-50.txt");
  run->Send(kF10);
  ASSERT_TRUE(run->WaitFor(
      [&] { return MainScreenShown(*run, 25) && !Has(*run, 35, " HOT KEYS "); }, kDeadlineMs))
      << run->screen().Screen();
  run->Send("\x1b");
  ExpectCleanExit(*run);
}

}  // namespace
}  // namespace vz::test
