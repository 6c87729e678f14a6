// The text editor and the left mouse button: press, drag and release marks the text swept as
// the block (shown while the button is held), a click only places the cursor.
#include <gtest/gtest.h>

#include <string>

#include "pc/mouse.h"
#include "text_editor_fixture.h"

namespace vz::toolkit {
namespace {

using namespace editor_test;
namespace buttons = pc::buttons;

// The window's text starts at row 3, column 1; three lines of text.
constexpr const char* kText = "first line\r\nsecond line\r\nthird line";

struct MouseFixture : Fixture {
  MouseFixture() {
    kit.input.mouse().events = true;
    kit.input.mouse().editor = true;
    editor.SetText(kText);
  }
  void Run() {
    h.Key(keys::kEsc, 1000);
    editor.Draw();
    editor.Run();
  }
};

struct DragCase {
  const char* what;
  int press_row, press_col;
  int release_row, release_col;
  std::string block;  // "" when no block is marked
  size_t line, col;
};

TEST(TextEditorMouse, PressDragReleaseMarksTheSweptText) {
  const DragCase cases[] = {
      {"along a line", 3, 1, 3, 6, "first", 1, 6},
      {"down over a line end", 3, 7, 4, 7, "line\r\nsecond", 2, 7},
      {"backwards: the block still runs forwards", 5, 6, 4, 1, "second line\r\nthird", 2, 1},
      {"past the end of a line takes the line to its end", 4, 8, 4, 40, "line", 2, 12},
      {"below the text: to the last line", 3, 1, 20, 80, kText, 3, 11},
      {"back to the press cell marks nothing", 4, 3, 4, 3, "", 2, 3},
  };
  for (const auto& c : cases) {
    MouseFixture f;
    f.h.MoveMouse(c.press_row, c.press_col)
        .Buttons(buttons::kLeft, 10)
        .MoveMouse(c.press_row, c.press_col + 1, 20)
        .MoveMouse(c.release_row, c.release_col, 30)
        .Buttons(0, 40);
    f.Run();
    EXPECT_EQ(f.editor.BlockText(), c.block) << c.what;
    EXPECT_EQ(f.editor.BlockMarked(), !c.block.empty()) << c.what;
    EXPECT_EQ(f.editor.line(), c.line) << c.what;
    EXPECT_EQ(f.editor.column(), c.col) << c.what;
    EXPECT_EQ(f.editor.Text(), kText) << c.what;
  }
}

TEST(TextEditorMouse, AGestureThatArrivesAllAtOnceIsStillADrag) {
  // Press, motion and release reach the machine before the editor reads the press.
  MouseFixture f;
  f.h.MoveMouse(3, 1).Buttons(buttons::kLeft).MoveMouse(3, 3).MoveMouse(3, 6).Buttons(0);
  f.Run();
  EXPECT_EQ(f.editor.BlockText(), "first");
}

TEST(TextEditorMouse, AClickKeepsTheBlockAlreadyMarked) {
  MouseFixture f;
  f.Keys({keys::kF7, keys::kEnd, keys::kF8});  // the first line as the block
  f.h.Click(5, 3);
  f.Run();
  EXPECT_EQ(f.editor.BlockText(), "first line");
  EXPECT_EQ(f.editor.line(), 3u);
  EXPECT_EQ(f.editor.column(), 3u);
}

TEST(TextEditorMouse, ThePressOutsideTheWindowDoesNothing) {
  MouseFixture f;
  f.h.MoveMouse(1, 5).Buttons(buttons::kLeft).MoveMouse(4, 5).Buttons(0);
  f.Run();
  EXPECT_FALSE(f.editor.BlockMarked());
  EXPECT_EQ(f.editor.line(), 1u);
  EXPECT_EQ(f.editor.column(), 1u);
}

TEST(TextEditorMouse, TheBlockShowsWhileTheButtonIsHeld) {
  MouseFixture f;
  const uint8_t text_attr = f.editor.colors().text, block_attr = f.editor.colors().block;
  ASSERT_NE(text_attr, block_attr);
  f.h.display.keep_all = true;
  f.h.MoveMouse(3, 1).Buttons(buttons::kLeft, 10).MoveMouse(3, 5, 20).Buttons(0, 500);
  f.Run();
  // Some picture shown between the motion and the release has "firs" in the block's colour.
  bool shown_held = false;
  for (const auto& picture : f.h.display.all) {
    bool marked = true;
    for (int col = 0; col < 4; ++col) marked = marked && picture[2 * 80 + col].attr == block_attr;
    shown_held = shown_held || marked;
  }
  EXPECT_TRUE(shown_held);
  EXPECT_EQ(f.editor.BlockText(), "firs");
}

TEST(TextEditorMouse, HoldingBelowTheWindowScrollsAndExtendsTheBlock) {
  Fixture f;
  f.kit.input.mouse().events = true;
  f.kit.input.mouse().editor = true;
  std::string text;
  for (int n = 1; n <= 60; ++n) text += "line " + std::to_string(n) + "\r\n";
  f.editor.SetText(text);
  // The window shows lines 1 to 22 on rows 3 to 24; the pointer waits on row 25 for a second.
  f.h.MoveMouse(3, 1).Buttons(buttons::kLeft, 10).MoveMouse(25, 1, 20).Buttons(0, 1020);
  f.h.Key(keys::kEsc, 2000);
  f.editor.Draw();
  f.editor.Run();
  EXPECT_GT(f.editor.line(), 30u);
  EXPECT_EQ(f.editor.block_begin(), 0u);
  EXPECT_EQ(f.editor.block_end(), f.editor.cursor());
  // The cursor's line is on the screen, at the bottom of the window.
  EXPECT_EQ(f.h.Text(24, 1, 8), "line " + std::to_string(f.editor.line()) + " ");
}

}  // namespace
}  // namespace vz::toolkit
