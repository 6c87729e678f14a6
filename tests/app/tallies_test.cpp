// The line and byte tallies and the scan alert on the headless machine: the counts of text
// and HEX files as a table, the progress window, and what the alert leaves in the queue.
#include "scan/tallies.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "pc/keys.h"
#include "support/failing_file.h"
#include "support/headless.h"

namespace vz::scan {
namespace {

namespace keys = pc::keys;
constexpr unsigned kBeepHz = 4000;

using test::MountFileThatFailsToRead;

class TallyTest : public ::testing::Test {
 protected:
  test::Headless h;
  console::Console console{h.machine};
};

TEST_F(TallyTest, CountsLinesAndItems) {
  struct Case {
    const char* name;
    std::string text;
    int32_t lines;
    int32_t items;
  } cases[] = {
      {"empty file", "", 0, 0},
      {"captured lines", "F0 06 05 30 00 00 00 00 00 F7 \r\nF8 F8 \r\nF8 ", 3, 13},
      {"last line without a line end", "01 02\r\n03", 2, 3},
      {"blank lines count as lines only", "01\r\n\r\n\r\n02\r\n", 4, 2},
      {"a Ctrl-Z ends the file",
       "01 02\r\n\x1A"
       "03 04\r\n",
       1, 2},
      {"a Ctrl-Z inside a line",
       "01 0\x1A"
       "2 03\r\n",
       1, 2},
      {"F0, a blank and 4", "F0 4\r\n", 1, 2},
      {"three characters are two items", "ABC\r\n", 1, 2},
      {"a single character before the line end", "A\r\n", 1, 1},
      {"items with no blanks between", "F0411042F7", 1, 5},
      {"LF alone does not end a line", "01\n02\n03\n", 1, 3},
      {"CR alone ends a line", "01\r02\r", 2, 2},
      {"tabs and control codes separate",
       "\t01\x01\x02"
       "02\t\r\n",
       1, 2},
      {"blanks and line ends only", "  \r\n \t \r\n", 2, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    h.drive_c.Write("T.HEX", c.text);
    EXPECT_EQ(TallyLines(console, "C:\\T.HEX"), std::optional<int32_t>(c.lines));
    EXPECT_EQ(TallyBytes(console, "C:\\T.HEX"), std::optional<int32_t>(c.items));
  }
}

TEST_F(TallyTest, LeavesTheWholeScreenClearedAndTheByteTallyBeepsThirtyTimes) {
  h.drive_c.Write("T.HEX", "01 02 03\r\n04\r\n");
  console.screen().FillRect({1, 1, 80, 25}, '#', 0x1F);
  ASSERT_EQ(TallyLines(console, "C:\\T.HEX"), 2);
  EXPECT_EQ(h.tones.CountOn(kBeepHz), 0);
  ASSERT_EQ(TallyBytes(console, "C:\\T.HEX"), 4);
  EXPECT_EQ(h.tones.CountOn(kBeepHz), 30);
  EXPECT_EQ(console.screen().window(), (toolkit::Rect{1, 1, 80, 25}));
  for (int row = 1; row <= 25; ++row) {
    ASSERT_EQ(h.Row(row), std::string(80, ' ')) << h.Screen();
    ASSERT_EQ(h.Attr(row, 40), 0x07);
  }
}

// The first mark is the first picture presented on a fresh machine, so it shows the window
// with its frame, header and the mark in its top-left corner.
TEST_F(TallyTest, ProgressWindowHangsFromRowFourToFourRowsAboveTheBottom) {
  for (int rows : {25, 50}) {
    SCOPED_TRACE(std::to_string(rows) + " rows");
    test::Headless fresh;
    console::Console con(fresh.machine);
    if (rows == 50) {
      ASSERT_TRUE(con.screen().SetFont8x8(true));
    }
    fresh.drive_c.Write("T.TXT", "one\r\ntwo\r\n");
    ASSERT_EQ(TallyLines(con, "C:\\T.TXT"), 2);
    ASSERT_EQ(fresh.display.presents, 1);
    auto shown = [&](int row, int col) {
      return fresh.display.last[static_cast<size_t>((row - 1) * 80 + col - 1)];
    };
    std::string header;
    for (int col = 34; col < 34 + 13; ++col) header += static_cast<char>(shown(4, col).ch);
    EXPECT_EQ(header, " Tally Lines ");
    EXPECT_EQ(shown(4, 15).attr, 0x20);
    EXPECT_EQ(shown(4, 15).ch, toolkit::frames::kStyleA.upper_left());
    EXPECT_EQ(shown(rows - 4, 65).ch, toolkit::frames::kStyleA.lower_right());
    EXPECT_EQ(shown(rows - 4, 65).attr, 0x20);
    EXPECT_EQ(shown(5, 16).ch, 0xC4);  // the first line's mark
    EXPECT_EQ(shown(5, 17).ch, ' ');   // nothing written ahead of the count
    EXPECT_EQ(shown(rows - 5, 64).ch, ' ');
  }
}

TEST_F(TallyTest, AFileThatCannotBeOpenedGetsTheAlertAndNoWindow) {
  console.screen().FillRect({1, 1, 80, 25}, '#', 0x1F);
  h.Key(keys::kEnter);
  EXPECT_EQ(TallyBytes(console, "C:\\NONE.HEX"), std::nullopt);
  // Centred: 23 characters from column 41 - 23 div 2.
  EXPECT_EQ(h.Text(12, 29, 25), "  Can't open C:\\NONE.HEX ");
  EXPECT_EQ(h.Attr(12, 29), 0x07);
  EXPECT_EQ(h.Attr(12, 30), 0x4F);
  EXPECT_EQ(h.Attr(12, 52), 0x4F);
  EXPECT_EQ(h.Attr(12, 53), 0x07);
  EXPECT_EQ(h.Char(4, 15), ' ');  // no frame drawn
  EXPECT_EQ(h.tones.CountOn(kBeepHz), 6);
}

// The pass stops at a failed read and says so instead of reporting a count it did not make.
TEST_F(TallyTest, AReadErrorEndsThePassWithAnAlertAndNoCount) {
  if (!MountFileThatFailsToRead(h.machine.dos)) GTEST_SKIP() << "no failing file on this host";
  ASSERT_TRUE(h.machine.dos.PlainFileExists("P:\\MEM"));
  h.Key(keys::kEsc).Key(keys::kEsc);
  EXPECT_EQ(TallyLines(console, "P:\\MEM"), std::nullopt);
  EXPECT_NE(h.Row(12).find(" Can't read P:\\MEM"), std::string::npos) << h.Screen();
  EXPECT_EQ(TallyBytes(console, "P:\\MEM"), std::nullopt);
  EXPECT_NE(h.Row(12).find(" Can't read P:\\MEM"), std::string::npos) << h.Screen();
  EXPECT_EQ(console.screen().window(), (toolkit::Rect{1, 1, 80, 25}));
}

TEST_F(TallyTest, ScanAlertLeavesTheKeyButTakesTheClick) {
  struct Case {
    const char* name;
    int rows;
    bool click;
  } cases[] = {{"key on 25 rows", 25, false}, {"click on 50 rows", 50, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::Headless fresh;
    console::Console con(fresh.machine);
    if (c.rows == 50) {
      ASSERT_TRUE(con.screen().SetFont8x8(true));
    }
    con.screen().FillRect({1, 1, 80, c.rows}, '#', 0x1F);
    if (c.click) {
      fresh.Click(3, 3);
    } else {
      fresh.Key(keys::kPgDn);
    }
    ScanAlert(con, " File too large! C:\\BIG.HEX");
    const int middle = c.rows / 2;
    // 27 characters from column 41 - 27 div 2.
    EXPECT_EQ(fresh.Text(middle, 27, 29), "  File too large! C:\\BIG.HEX ") << fresh.Screen();
    EXPECT_EQ(fresh.Attr(middle, 27), 0x07);
    EXPECT_EQ(fresh.Attr(middle, 28), 0x4F);
    EXPECT_EQ(fresh.Attr(middle, 54), 0x4F);
    EXPECT_EQ(fresh.Attr(middle, 55), 0x07);
    EXPECT_EQ(fresh.Text(middle + 4, 1, 34), " Press any key or click mouse...  ");
    EXPECT_EQ(fresh.Attr(middle + 4, 1), 0x0F);
    EXPECT_EQ(fresh.Row(1), std::string(80, ' '));  // the screen was cleared
    EXPECT_EQ(fresh.tones.CountOn(kBeepHz), 6);
    if (c.click) {
      EXPECT_FALSE(fresh.machine.PressWaiting());
      EXPECT_FALSE(fresh.machine.KeyWaiting());
    } else {
      ASSERT_TRUE(fresh.machine.KeyWaiting());
      EXPECT_EQ(fresh.machine.ReadKey(), keys::kPgDn);
    }
  }
}

}  // namespace
}  // namespace vz::scan
