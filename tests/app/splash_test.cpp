// The start-up splash: the bright-white field, the release lines and banner, ended by a key
// or a click that is then discarded.
#include "shell/splash.h"

#include <gtest/gtest.h>

#include "pc/keys.h"
#include "shell/program.h"
#include "support/headless.h"

namespace vz::shell {
namespace {

class SplashTest : public ::testing::Test {
 protected:
  pc::Cell Shown(int row, int col) const {
    return h.display.last[static_cast<size_t>((row - 1) * 80 + col - 1)];
  }
  std::string ShownText(int row, int col, int length) const {
    std::string out;
    for (int c = col; c < col + length; ++c) out += static_cast<char>(Shown(row, c).ch);
    return out;
  }
  test::Headless h;
};

TEST_F(SplashTest, CellsOfTheSplash) {
  h.Key(pc::keys::kEnter, 20);  // later, so the splash is presented while it waits
  console::Console console(h.machine);
  console::SetUpMouse(console);
  h.machine.mouse.Hide();  // keep the pointer out of the presented cells
  ShowSplash(console);

  EXPECT_FALSE(h.machine.video.blink());  // bright backgrounds for the white field
  // Each line: row, text start, length, attribute; everything else is the white field.
  struct Line {
    int row, first_col, length;
    uint8_t attr;
  } lines[] = {{2, 26, 30, 0x2E}, {3, 26, 30, 0x2E}, {4, 26, 30, 0x2E}, {5, 26, 30, 0x2F},
               {6, 26, 30, 0x2F}, {7, 26, 30, 0x2F}, {8, 26, 30, 0x2F}, {10, 28, 27, 0x2E}};
  for (int row = 1; row <= 25; ++row) {
    const Line* line = nullptr;
    for (const auto& l : lines) line = l.row == row ? &l : line;
    for (int col = 1; col <= 80; ++col) {
      const bool in_line = line && col >= line->first_col && col < line->first_col + line->length;
      if (in_line) {
        ASSERT_EQ(Shown(row, col).attr, line->attr) << row << "," << col;
      } else {
        ASSERT_EQ(Shown(row, col).ch, 219) << row << "," << col;
        ASSERT_EQ(Shown(row, col).attr, 0xFF) << row << "," << col;
      }
    }
  }
  EXPECT_EQ(ShownText(2, 26, 30), "     MOX_IME.EXE  V1.00       ");
  EXPECT_EQ(ShownText(3, 26, 30), "     08/20/1991 RELEASE       ");
  EXPECT_EQ(ShownText(4, 26, 30), std::string(30, ' '));
  EXPECT_EQ(ShownText(10, 28, 27), " PRESS KEY OR MOUSE BUTTON ");
  for (int row = 5; row <= 8; ++row) {
    EXPECT_NE(ShownText(row, 26, 30), std::string(30, ' ')) << "banner row " << row;
  }

  // The key that ended it is gone and the screen is clear.
  EXPECT_FALSE(h.machine.KeyWaiting());
  EXPECT_EQ(h.Char(2, 30), ' ');
  EXPECT_EQ(h.Attr(2, 30), 0x07);
}

TEST_F(SplashTest, AClickEndsItAsAKeyDoes) {
  h.input.Add(
      {test::ScriptStep::Kind::kButtons, 0, 0, 0, pc::buttons::kRight, h.clock.NowUs() + 20'000});
  h.input.Add({test::ScriptStep::Kind::kButtons, 0, 0, 0, 0, h.clock.NowUs() + 21'000});
  console::Console console(h.machine);
  console::SetUpMouse(console);
  ShowSplash(console);
  EXPECT_FALSE(h.machine.mouse.PressWaiting());  // the click does not reach the menu
  EXPECT_TRUE(h.machine.mouse.visible());
  EXPECT_GT(h.display.presents, 0);
}

TEST_F(SplashTest, WithoutAMouseOnlyAKeyEndsIt) {
  test::Headless keyboard_only(pc::Adapter::kVga, /*mouse_present=*/false);
  keyboard_only.Click(5, 5).Key(pc::keys::kEsc, 20);
  console::Console console(keyboard_only.machine);
  console::SetUpMouse(console);
  ShowSplash(console);
  EXPECT_FALSE(keyboard_only.machine.KeyWaiting());
  EXPECT_FALSE(keyboard_only.machine.mouse.visible());
}

TEST_F(SplashTest, WaitsWhileNothingIsPressed) {
  EXPECT_THROW(RunProgram(h.machine), test::ScriptExhausted);
}

}  // namespace
}  // namespace vz::shell
