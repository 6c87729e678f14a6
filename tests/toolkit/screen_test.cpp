// Screen writes, boxes, the text window with wrapping and scrolling, and screen save/restore.
#include "toolkit/screen.h"

#include <gtest/gtest.h>

#include "support/headless.h"

namespace vz::toolkit {
namespace {

class ScreenTest : public ::testing::Test {
 protected:
  test::Headless h;
  Screen screen{h.machine};
};

TEST_F(ScreenTest, CentredWriteFollowsTheWindowColumns) {
  struct Case {
    Rect window;
    std::string text;
    int expected_col;
  } cases[] = {
      {{1, 1, 80, 25}, std::string(30, 'x'), 26},  // 41 - 30 div 2
      {{1, 1, 80, 25}, "abc", 40},                 // 41 - 1
      {{1, 1, 80, 25}, "", 41},
      {{11, 1, 30, 25}, "abcd", 19},  // (11 + 30 - 1) div 2 - 2 + 1
      {{1, 1, 40, 25}, "ab", 20},     // 40 div 2 - 1 + 1 - 1
  };
  for (const auto& c : cases) {
    screen.SetWindow(c.window);
    EXPECT_EQ(screen.CenterColumn(static_cast<int>(c.text.size())), c.expected_col)
        << c.text.size() << " chars in window " << c.window.left << "-" << c.window.right;
  }
  screen.FullWindow();
  screen.FastCenter("MIDDLE", 4, 0x4E);
  EXPECT_EQ(h.Text(4, 38, 6), "MIDDLE");
  EXPECT_EQ(h.Attr(4, 38), 0x4E);
  EXPECT_EQ(h.Char(4, 37), ' ');
}

TEST_F(ScreenTest, WritesAreCutAtTheScreenEdges) {
  screen.FastCenter(std::string(100, 'w'), 1, 0x1F);  // starts at column -9
  EXPECT_EQ(h.Row(1), std::string(80, 'w'));
  EXPECT_EQ(h.Char(2, 1), ' ');  // nothing ran onto the next row
  screen.FastWrite("abcdef", 3, 78, 0x07);
  EXPECT_EQ(h.Text(3, 78, 3), "abc");
  EXPECT_EQ(h.Char(4, 1), ' ');
  screen.FastWrite("zz", 26, 1, 0x07);  // off the screen: nothing, no crash
  screen.FastVert("vertical", 22, 5, 0x2E);
  EXPECT_EQ(h.Char(22, 5), 'v');
  EXPECT_EQ(h.Char(25, 5), 't');
  EXPECT_EQ(h.Attr(23, 5), 0x2E);
}

TEST_F(ScreenTest, FillGoesOnAtTheNextRowsAndStopsAtTheEnd) {
  screen.Fill(2, 79, 5, '#', 0x70);
  EXPECT_EQ(h.Text(2, 79, 2), "##");
  EXPECT_EQ(h.Text(3, 1, 4), "### ");
  EXPECT_EQ(h.Attr(3, 3), 0x70);
  EXPECT_EQ(h.Char(2, 78), ' ');
  screen.Fill(25, 70, 500, '%', 0x07);  // more than is left
  EXPECT_EQ(h.Text(25, 70, 11), std::string(11, '%'));
  screen.FillRect({5, 10, 7, 11}, '=', 0x13);
  EXPECT_EQ(h.Text(10, 4, 5), " === ");
  EXPECT_EQ(h.Text(11, 4, 5), " === ");
  EXPECT_EQ(h.Char(12, 5), ' ');
  EXPECT_EQ(h.Attr(11, 7), 0x13);
}

TEST_F(ScreenTest, BoxDrawsEdgesAndCentredHeaderWithoutClearingInside) {
  struct Case {
    Rect frame;
    std::string header;
    int header_col;
    std::string shown;
  } cases[] = {
      {{63, 22, 80, 25}, " STATUS ", 68, " STATUS "},  // inner 16: 63 + 4 + 1
      {{63, 11, 80, 25}, " HOT KEYS ", 67, " HOT KEYS "},
      {{10, 3, 24, 6}, " STATUS ", 13, " STATUS "},  // inner 13: 10 + 2 + 1
      {{10, 3, 15, 6}, "LONG HEADER", 11, "LONG"},   // cut to the inner width
  };
  for (const auto& c : cases) {
    test::Headless fresh;
    Screen s(fresh.machine);
    s.FillRect(c.frame, '.', 0x11);
    s.Box(c.frame, frames::kPanel, 0x02, c.header, 0x2F);
    SCOPED_TRACE(fresh.Screen());
    const Rect& f = c.frame;
    EXPECT_EQ(fresh.Char(f.top, f.left), 0xD5);
    EXPECT_EQ(fresh.Char(f.bottom, f.left), 0xD4);
    EXPECT_EQ(fresh.Char(f.top, f.right), 0xB8);
    EXPECT_EQ(fresh.Char(f.bottom, f.right), 0xBE);
    EXPECT_EQ(fresh.Char(f.bottom, f.left + 1), 0xCD);
    EXPECT_EQ(fresh.Char(f.top + 1, f.left), 0xB3);
    EXPECT_EQ(fresh.Char(f.top + 1, f.right), 0xB3);
    EXPECT_EQ(fresh.Attr(f.bottom, f.right), 0x02);
    EXPECT_EQ(fresh.Text(f.top, c.header_col, static_cast<int>(c.shown.size())), c.shown);
    EXPECT_EQ(fresh.Attr(f.top, c.header_col), 0x2F);
    EXPECT_EQ(fresh.Char(f.top, c.header_col - 1), c.header_col - 1 == f.left ? 0xD5 : 0xCD);
    EXPECT_EQ(fresh.Char(f.top, c.header_col + static_cast<int>(c.shown.size())),
              c.header_col + static_cast<int>(c.shown.size()) == f.right ? 0xB8 : 0xCD);
    // The inside keeps what was there.
    EXPECT_EQ(fresh.Char(f.top + 1, f.left + 1), '.');
    EXPECT_EQ(fresh.Attr(f.bottom - 1, f.right - 1), 0x11);
  }
}

TEST_F(ScreenTest, SecondBoxLeavesTheFirstTopEdgeAsDivider) {
  screen.Box({63, 22, 80, 25}, frames::kPanel, 0x02, " STATUS ", 0x2F);
  screen.Box({63, 11, 80, 25}, frames::kPanel, 0x02, " HOT KEYS ", 0x2F);
  EXPECT_EQ(h.Text(22, 68, 8), " STATUS ");
  EXPECT_EQ(h.Char(22, 63), 0xB3);  // overdrawn by the second box's side
  EXPECT_EQ(h.Char(22, 64), 0xCD);
}

TEST_F(ScreenTest, WindowOutputWrapsAndScrollsInsideTheWindow) {
  screen.FillRect({1, 1, 80, 25}, '.', 0x07);
  screen.SetWindow({10, 5, 14, 7});  // 5 columns, 3 rows
  screen.SetTextAttr(0x1E);
  screen.Write("abcdefghijklmno");  // three full rows: the last wrap scrolls once
  EXPECT_EQ(h.Text(5, 10, 5), "fghij");
  EXPECT_EQ(h.Text(6, 10, 5), "klmno");
  EXPECT_EQ(h.Text(7, 10, 5), "     ");
  EXPECT_EQ(h.Attr(7, 12), 0x1E);
  EXPECT_EQ(screen.WhereX(), 1);
  EXPECT_EQ(screen.WhereY(), 3);
  screen.Write("pq");
  EXPECT_EQ(h.Text(7, 10, 5), "pq   ");
  screen.WriteLine("r");
  EXPECT_EQ(h.Text(5, 10, 5), "klmno");
  EXPECT_EQ(h.Text(6, 10, 5), "pqr  ");
  EXPECT_EQ(screen.WhereY(), 3);
  EXPECT_EQ(screen.WhereX(), 1);
  // Nothing outside the window was touched.
  EXPECT_EQ(h.Text(5, 9, 1), ".");
  EXPECT_EQ(h.Text(5, 15, 1), ".");
  EXPECT_EQ(h.Text(4, 10, 5), ".....");
  EXPECT_EQ(h.Text(8, 10, 5), ".....");
}

TEST_F(ScreenTest, CursorPositionsAreWindowRelative) {
  screen.SetWindow({21, 3, 60, 10});
  screen.GotoXY(5, 2);
  EXPECT_EQ(h.machine.video.cursor_row(), 3);   // screen row 4, 0-based
  EXPECT_EQ(h.machine.video.cursor_col(), 24);  // screen column 25
  screen.GotoXY(41, 1);                         // outside the window: ignored
  EXPECT_EQ(screen.WhereX(), 5);
  screen.Write("ab\rX");
  EXPECT_EQ(h.Text(4, 21, 6), "X   ab");
  screen.Write("\bY");
  EXPECT_EQ(h.Char(4, 21), 'Y');
  screen.TextColor(14);
  screen.TextBackground(4);
  EXPECT_EQ(screen.TextAttr(), 0x4E);
  screen.TextColor(15 + 128);
  EXPECT_EQ(screen.TextAttr(), 0xCF);
  screen.ClearWindow();
  EXPECT_EQ(h.Attr(3, 21), 0xCF);
  EXPECT_EQ(h.Attr(3, 20), 0x07);
  EXPECT_EQ(screen.WhereX(), 1);
  EXPECT_EQ(screen.WhereY(), 1);
}

TEST_F(ScreenTest, SaveAndRestoreGiveBackExactCells) {
  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) {
      h.machine.video.at(r - 1, c - 1) = {static_cast<uint8_t>(r * 7 + c),
                                          static_cast<uint8_t>(r + c * 3)};
    }
  }
  const auto before = h.machine.video.cells();
  {
    SavedScreen whole(screen);
    ASSERT_TRUE(whole.ok());
    SavedScreen part(screen, {5, 5, 20, 9});
    ASSERT_TRUE(part.ok());
    screen.FillRect({1, 1, 80, 25}, 'Z', 0x44);
    part.Restore();
    EXPECT_EQ(h.Char(5, 5), before[4 * 80 + 4].ch);
    EXPECT_EQ(h.Attr(9, 20), before[8 * 80 + 19].attr);
    EXPECT_EQ(h.Char(9, 21), 'Z');  // outside the saved rectangle
    EXPECT_EQ(h.Char(10, 5), 'Z');
    whole.Restore();
    EXPECT_EQ(h.machine.video.cells(), before);
  }
  EXPECT_EQ(screen.SaveMemoryFree(), std::size_t{1} << 20);  // both copies gave memory back
}

TEST_F(ScreenTest, SaveFailsWhenMemoryIsShort) {
  screen.SetSaveMemory(80 * 25 * 2 - 1);
  SavedScreen whole(screen);
  EXPECT_FALSE(whole.ok());
  EXPECT_EQ(whole.status(), Screen::kStatusNoMemory);
  screen.FastWrite("changed", 1, 1, 0x07);
  whole.Restore();  // nothing to put back
  EXPECT_EQ(h.Text(1, 1, 7), "changed");
  SavedScreen small(screen, {1, 1, 10, 2});
  EXPECT_TRUE(small.ok());
  SavedScreen second(screen, {1, 1, 80, 25});
  EXPECT_FALSE(second.ok());
}

TEST_F(ScreenTest, TallFontDependsOnAdapterAndResetsTheWindow) {
  screen.SetWindow({5, 5, 10, 10});
  EXPECT_TRUE(screen.SetFont8x8(true));
  EXPECT_EQ(screen.Rows(), 50);
  EXPECT_EQ(screen.window(), (Rect{1, 1, 80, 50}));
  EXPECT_TRUE(screen.SetFont8x8(false));
  EXPECT_EQ(screen.Rows(), 25);

  test::Headless cga(pc::Adapter::kCga);
  Screen small(cga.machine);
  EXPECT_FALSE(small.EgaOrBetter());
  EXPECT_FALSE(small.SetFont8x8(true));
  EXPECT_EQ(small.Rows(), 25);
}

TEST_F(ScreenTest, CursorShapesAndBlinkBit) {
  screen.HideCursor();
  EXPECT_FALSE(h.machine.video.cursor_visible());
  screen.BlockCursor();
  EXPECT_TRUE(h.machine.video.cursor_visible());
  EXPECT_EQ(h.machine.video.cursor_start(), 0);
  screen.NormalCursor();
  EXPECT_EQ(h.machine.video.cursor_start(), 6);
  EXPECT_EQ(h.machine.video.cursor_end(), 7);
  screen.SetBlink(false);
  EXPECT_FALSE(h.machine.video.blink());
}

TEST_F(ScreenTest, BellInOutputSoundsTheShortBeep) {
  screen.Write("\a");
  EXPECT_EQ(h.tones.tones.size(), 2u);  // on, then off
  EXPECT_GT(h.tones.tones[0].freq_hz, 0u);
  EXPECT_EQ(h.tones.tones[1].freq_hz, 0u);
  EXPECT_EQ(screen.WhereX(), 1);
}

}  // namespace
}  // namespace vz::toolkit

namespace vz::toolkit {
namespace {

TEST_F(ScreenTest, ShadowRecoloursRightAndBelowKeepingCharacters) {
  screen.FillRect({1, 1, 80, 25}, 'x', 0x1F);
  screen.Shadow({10, 5, 20, 8});
  EXPECT_EQ(h.Attr(5, 21), 0x1F);  // the frame's first row casts none to its right
  for (int r = 6; r <= 9; ++r) {
    EXPECT_EQ(h.Attr(r, 21), 0x08) << r;
    EXPECT_EQ(h.Attr(r, 22), 0x08) << r;
    EXPECT_EQ(h.Attr(r, 23), 0x1F) << r;
  }
  EXPECT_EQ(h.Attr(9, 11), 0x1F);
  EXPECT_EQ(h.Attr(9, 12), 0x08);
  EXPECT_EQ(h.Char(9, 12), 'x');
  EXPECT_EQ(h.Attr(10, 12), 0x1F);
  screen.Shadow({70, 20, 80, 25});  // at the screen's corner: nothing to draw, no harm
  EXPECT_EQ(h.Attr(25, 80), 0x1F);
}

TEST_F(ScreenTest, ScrollBarSliderFollowsThePosition) {
  const Screen::ScrollBarLook look{0xB0, 0xB2, 0x07, 0x70};
  struct Case {
    long position, last;
    int slider_row;
  } cases[] = {{0, 100, 3}, {100, 100, 12}, {50, 100, 8}, {500, 100, 12}, {-4, 100, 3}, {0, 0, 3}};
  for (const auto& c : cases) {
    screen.VerticalScrollBar(79, 3, 12, c.position, c.last, look);
    for (int r = 3; r <= 12; ++r) {
      EXPECT_EQ(h.Char(r, 79), r == c.slider_row ? 0xB2 : 0xB0) << c.position << " row " << r;
    }
    EXPECT_EQ(h.Attr(c.slider_row, 79), 0x70);
  }
  screen.HorizontalScrollBar(25, 2, 79, 1, 1, look);
  EXPECT_EQ(h.Char(25, 79), 0xB2);
  EXPECT_EQ(h.Char(25, 2), 0xB0);
  EXPECT_EQ(h.Char(25, 1), ' ');
}

}  // namespace
}  // namespace vz::toolkit
