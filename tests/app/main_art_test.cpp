// The main screen's background art on 25, 43 and 50 rows: the logo and its strokes, the note
// columns, and the band with its banner only on the tall screens. Every cell outside the art
// keeps what was there.
#include "shell/main_art.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/headless.h"

namespace vz::shell {
namespace {

constexpr uint8_t kMarkChar = 'x';
constexpr uint8_t kMarkAttr = 0x71;
constexpr int kLogoLeft = 25, kLogoRight = 56;

struct Size {
  pc::Adapter adapter;
  bool tall;
  int rows;
};

class MainArtTest : public ::testing::TestWithParam<Size> {
 protected:
  MainArtTest() : h(GetParam().adapter), screen(h.machine) {
    if (GetParam().tall) screen.SetFont8x8(true);
    EXPECT_EQ(screen.Rows(), GetParam().rows);
    screen.Fill(1, 1, screen.Rows() * screen.Cols(), kMarkChar, kMarkAttr);
    DrawBackgroundArt(screen);
  }
  int R() const { return GetParam().rows; }
  bool Tall() const { return GetParam().rows > 25; }
  bool InBand(int row) const { return Tall() && row >= R() / 2 - 2 && row <= R() / 2 + 3; }
  bool Marked(int row, int col) const {
    return h.Char(row, col) == kMarkChar && h.Attr(row, col) == kMarkAttr;
  }
  test::Headless h;
  toolkit::Screen screen;
};

// The two note sequences: 0Eh and 0Dh are the note glyphs.
const std::string kFirst("\x0E \x0D     \x0D  \x0E", 12);
const std::string kSecond("\x0D \x0E     \x0E  \x0D", 12);

TEST_P(MainArtTest, ScreenRows) {
  ASSERT_EQ(screen.Rows(), R());
}

TEST_P(MainArtTest, NoteColumnsInGrey) {
  const struct {
    int col, rows_up;
    const std::string& cells;
  } columns[] = {{20, 15, kFirst}, {60, 18, kFirst}, {10, 18, kSecond}, {70, 15, kSecond}};
  for (const auto& c : columns) {
    for (int i = 0; i < 12; ++i) {
      const int row = R() - c.rows_up + i;
      if (InBand(row)) continue;
      EXPECT_EQ(h.Char(row, c.col), static_cast<uint8_t>(c.cells[i])) << row << "," << c.col;
      EXPECT_EQ(h.Attr(row, c.col), 0x08) << row << "," << c.col;
    }
  }
}

TEST_P(MainArtTest, LogoInYellowWithGreenStrokesCompletingIt) {
  const std::vector<int> logo_rows = [&] {
    std::vector<int> rows;
    for (int up = 20; up >= 5; --up) {
      if (up != 10) rows.push_back(R() - up);
    }
    return rows;
  }();
  ASSERT_EQ(logo_rows.size(), 15u);
  int strokes = 0, yellow = 0;
  for (int row : logo_rows) {
    if (InBand(row)) continue;
    for (int col = kLogoLeft; col <= kLogoRight; ++col) {
      const uint8_t ch = h.Char(row, col), attr = h.Attr(row, col);
      if (attr == 0x02) {
        // A stroke stands beside a yellow block of the same letter.
        EXPECT_EQ(ch, 221) << row << "," << col;
        EXPECT_EQ(h.Attr(row, col + 1), 0x0E) << row << "," << col;
        EXPECT_EQ(h.Char(row, col + 1), 219) << row << "," << col;
        ++strokes;
      } else {
        ASSERT_EQ(attr, 0x0E) << row << "," << col << "\n" << h.Screen();
        yellow += ch != ' ';
      }
    }
  }
  EXPECT_GT(strokes, 0);
  EXPECT_GT(yellow, 100);
  // The logo is centred: its outermost ink lies as far from the left edge as from the right.
  int first = 80, last = 1;
  for (int row : logo_rows) {
    for (int col = kLogoLeft; col <= kLogoRight; ++col) {
      if (!InBand(row) && h.Char(row, col) != ' ') {
        first = std::min(first, col);
        last = std::max(last, col);
      }
    }
  }
  EXPECT_LE(std::abs((first - 1) - (80 - last)), 1) << first << ".." << last;
}

TEST_P(MainArtTest, OrnamentOnTheLastThreeRowsButOne) {
  for (int row = R() - 3; row <= R() - 1; ++row) {
    for (int col = 37; col <= 45; ++col) EXPECT_EQ(h.Attr(row, col), 0x0E) << row << "," << col;
  }
  EXPECT_NE(h.Text(R() - 3, 37, 9), std::string(9, ' '));
}

TEST_P(MainArtTest, BandAndBannerOnlyOnTallScreens) {
  if (!Tall()) {
    for (int row = 1; row <= R(); ++row) {
      for (int col = 1; col <= 80; ++col) {
        ASSERT_NE(h.Attr(row, col), 0x20) << row << "," << col;
        ASSERT_NE(h.Attr(row, col), 0xAE) << row << "," << col;
      }
    }
    return;
  }
  const int band = R() / 2 - 2;
  for (int row = band; row < band + 6; ++row) {
    const bool banner_row = row > band && row < band + 5;
    int first = 0, last = 0;
    for (int col = 1; col <= 80; ++col) {
      const uint8_t attr = h.Attr(row, col);
      if (attr == 0xAE) {
        ASSERT_TRUE(banner_row) << row << "," << col;
        first = first ? first : col;
        last = col;
      } else {
        ASSERT_EQ(attr, 0x20) << row << "," << col;
        ASSERT_EQ(h.Char(row, col), ' ') << row << "," << col;
      }
    }
    if (banner_row) {
      ASSERT_NE(first, 0) << "banner row " << row;
      EXPECT_LE(std::abs((first - 1) - (80 - last)), 1) << "centred, row " << row;
    }
  }
  // Columns with ink group into the thirteen glyphs of "EAT AT JOE'S...": one blank column
  // between letters, a wider gap between words.
  std::vector<bool> ink(81, false);
  for (int row = band + 1; row <= band + 4; ++row) {
    for (int col = 1; col <= 80; ++col) {
      if (h.Attr(row, col) == 0xAE && h.Char(row, col) != ' ') ink[col] = true;
    }
  }
  std::vector<int> gaps;
  int glyphs = 0;
  for (int col = 1, gap = -1; col <= 80; ++col) {
    if (ink[col]) {
      if (gap > 0) gaps.push_back(gap);
      if (gap != 0) ++glyphs;
      gap = 0;
    } else if (gap >= 0) {
      ++gap;
    }
  }
  EXPECT_EQ(glyphs, 13);
  const std::vector<int> expected_gaps = {1, 1, 4, 1, 4, 1, 1, 1, 1, 1, 1, 1};
  EXPECT_EQ(gaps, expected_gaps);
}

TEST_P(MainArtTest, EverythingElseKeepsItsCells) {
  for (int row = 1; row <= R(); ++row) {
    for (int col = 1; col <= 80; ++col) {
      const int up = R() - row;
      const bool logo = up >= 5 && up <= 20 && up != 10 && col >= kLogoLeft && col <= kLogoRight;
      const bool ornament = up >= 1 && up <= 3 && col >= 37 && col <= 45;
      const bool notes = (col == 20 && up <= 15 && up >= 4) || (col == 60 && up <= 18 && up >= 7) ||
                         (col == 10 && up <= 18 && up >= 7) || (col == 70 && up <= 15 && up >= 4);
      if (logo || ornament || notes || InBand(row)) {
        EXPECT_FALSE(Marked(row, col)) << row << "," << col;
      } else {
        ASSERT_TRUE(Marked(row, col)) << row << "," << col << "\n" << h.Screen();
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, MainArtTest,
                         ::testing::Values(Size{pc::Adapter::kVga, false, 25},
                                           Size{pc::Adapter::kEga, true, 43},
                                           Size{pc::Adapter::kVga, true, 50}),
                         [](const auto& info) { return std::to_string(info.param.rows) + "Rows"; });

}  // namespace
}  // namespace vz::shell
