// The presenter's output run through a real terminal emulator.
#include "host/presenter.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "pc/mouse.h"
#include "support/vterm_screen.h"

namespace vz::host {
namespace {

using test::TermCell;
using test::VtermScreen;

TerminalCaps Caps(int colours, bool direct, bool utf8 = true, int rows = 25, int columns = 80) {
  TerminalCaps caps;
  caps.colours = colours;
  caps.direct_colour = direct;
  caps.utf8 = utf8;
  caps.rows = rows;
  caps.columns = columns;
  return caps;
}

const TerminalCaps kTrueColour = Caps(256, true);
const TerminalCaps kSixteen = Caps(16, false);
const TerminalCaps kEight = Caps(8, false);
const TerminalCaps kMono = Caps(0, false);
const TerminalCaps kAscii = Caps(16, false, false);

// A presenter writing into a string, a terminal emulator showing what it wrote.
struct Rig {
  explicit Rig(TerminalCaps caps)
      : presenter(caps, [this](std::string_view b) { bytes += b; }), vt(caps.rows, caps.columns) {}
  // Presents and returns the bytes it cost.
  size_t Present() {
    bytes.clear();
    presenter.Present(video, mouse);
    vt.Feed(bytes);
    return bytes.size();
  }
  std::string bytes;
  Presenter presenter;
  VtermScreen vt;
  pc::Video video;
  pc::Mouse mouse;
};

void Put(pc::Video& v, int row, int col, std::string_view text, uint8_t attr) {
  for (char c : text) v.at(row, col++) = pc::Cell{static_cast<uint8_t>(c), attr};
}

// Box-drawing frame, the note, the full block in FFh, yellow on green, the smiley, and the
// attributes a monochrome screen shows differently.
void DrawSample(pc::Video& v) {
  v.Clear(0x07);
  v.at(0, 0) = {0xC9, 0x1F};
  v.at(0, 19) = {0xBB, 0x1F};
  v.at(4, 0) = {0xC8, 0x1F};
  v.at(4, 19) = {0xBC, 0x1F};
  for (int c = 1; c < 19; ++c) v.at(0, c) = v.at(4, c) = {0xCD, 0x1F};
  for (int r = 1; r < 4; ++r) v.at(r, 0) = v.at(r, 19) = {0xBA, 0x1F};
  v.at(2, 2) = {0x0E, 0x0C};
  v.at(2, 4) = {0xDB, 0xFF};
  Put(v, 6, 10, "MOX", 0x2E);
  v.at(7, 0) = {0x01, 0x07};
  v.at(8, 0) = {'U', 0x01};
  v.at(8, 1) = {'R', 0x70};
  v.at(8, 2) = {'X', 0x00};
  v.at(8, 3) = {'B', 0x8F};
  v.at(8, 4) = {'I', 0x0F};
}

// An expected colour: 0xRRGGBB for direct colour, a palette index otherwise, -1 the
// terminal's own.
constexpr int kDefault = -1;

struct Probe {
  int row, col;
  const char* glyph;
  int fg, bg;
  bool bold = false, blink = false, underline = false, reverse = false;
};

void ExpectColour(const test::TermColour& c, int want, bool direct, const std::string& what) {
  if (want == kDefault) {
    EXPECT_TRUE(c.is_default) << what;
  } else if (direct) {
    EXPECT_FALSE(c.indexed) << what;
    EXPECT_EQ((c.r << 16) | (c.g << 8) | c.b, want) << what << std::hex << " want " << want;
  } else {
    EXPECT_TRUE(c.indexed) << what;
    EXPECT_EQ(c.index, want) << what;
  }
}

struct SampleCase {
  const char* name;
  TerminalCaps caps;
  bool blink;
  std::vector<Probe> probes;
};

TEST(Presenter, SampleScreenThroughATerminal) {
  const std::vector<SampleCase> cases = {
      {"truecolour, bright backgrounds",
       kTrueColour,
       false,
       {{0, 0, "╔", 0xFFFFFF, 0x0000AA},
        {0, 5, "═", 0xFFFFFF, 0x0000AA},
        {2, 19, "║", 0xFFFFFF, 0x0000AA},
        {4, 19, "╝", 0xFFFFFF, 0x0000AA},
        {2, 2, "♫", 0xFF5555, 0x000000},
        {2, 4, "█", 0xFFFFFF, 0xFFFFFF},
        {6, 10, "M", 0xFFFF55, 0x00AA00},
        {7, 0, "☺", 0xAAAAAA, 0x000000},
        {8, 3, "B", 0xFFFFFF, 0x555555}}},
      {"truecolour, blink",
       kTrueColour,
       true,
       {{2, 4, "█", 0xFFFFFF, 0xAAAAAA, false, true}, {8, 3, "B", 0xFFFFFF, 0, false, true}}},
      {"sixteen colours, bright backgrounds",
       kSixteen,
       false,
       {{0, 0, "╔", 15, 4},
        {2, 2, "♫", 9, 0},
        {2, 4, "█", 15, 15},
        {6, 11, "O", 11, 2},
        {7, 0, "☺", 7, 0},
        {8, 3, "B", 15, 8}}},
      {"sixteen colours, blink",
       kSixteen,
       true,
       {{2, 4, "█", 15, 7, false, true}, {6, 12, "X", 11, 2}, {8, 3, "B", 15, 0, false, true}}},
      {"eight colours",
       kEight,
       false,
       {{2, 4, "█", 7, 7, true}, {6, 10, "M", 3, 2, true}, {7, 0, "☺", 7, 0}}},
      {"monochrome",
       kMono,
       true,
       {{0, 0, "╔", kDefault, kDefault, true},
        {6, 10, "M", kDefault, kDefault, true},
        {7, 0, "☺", kDefault, kDefault},
        {8, 0, "U", kDefault, kDefault, false, false, true},
        {8, 1, "R", kDefault, kDefault, false, false, false, true},
        {8, 2, " ", kDefault, kDefault},
        {8, 3, "B", kDefault, kDefault, true, true},
        {8, 4, "I", kDefault, kDefault, true}}},
      {"no UTF-8",
       kAscii,
       true,
       {{0, 0, "+", 15, 4},
        {0, 5, "=", 15, 4},
        {2, 0, "|", 15, 4},
        {2, 4, "#", 15, 7, false, true},
        {6, 10, "M", 11, 2}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(c.caps);
    DrawSample(rig.video);
    rig.video.SetBlink(c.blink);
    rig.Present();
    for (const Probe& p : c.probes) {
      const std::string at = " at " + std::to_string(p.row) + "," + std::to_string(p.col);
      const TermCell cell = rig.vt.At(p.row, p.col);
      EXPECT_EQ(cell.glyph, p.glyph) << at << "\n" << rig.vt.Screen();
      ExpectColour(cell.fg, p.fg, c.caps.direct_colour, "fg" + at);
      ExpectColour(cell.bg, p.bg, c.caps.direct_colour, "bg" + at);
      EXPECT_EQ(cell.bold, p.bold) << at;
      EXPECT_EQ(cell.blink, p.blink) << at;
      EXPECT_EQ(cell.underline, p.underline) << at;
      EXPECT_EQ(cell.reverse, p.reverse) << at;
    }
  }
}

// Two terminals showing the same thing, cell by cell.
void ExpectSameScreen(const VtermScreen& got, const VtermScreen& want, const std::string& when) {
  ASSERT_EQ(got.rows(), want.rows());
  for (int r = 0; r < want.rows(); ++r) {
    for (int c = 0; c < want.columns(); ++c) {
      const TermCell a = got.At(r, c), b = want.At(r, c);
      const bool same = a.glyph == b.glyph && a.fg == b.fg && a.bg == b.bg && a.bold == b.bold &&
                        a.blink == b.blink && a.underline == b.underline && a.reverse == b.reverse;
      if (!same) {
        ADD_FAILURE() << when << ": cell " << r << "," << c << " shows '" << a.glyph
                      << "', a fresh picture '" << b.glyph << "'\n"
                      << got.Screen() << "\nwant\n"
                      << want.Screen();
        return;
      }
    }
  }
  EXPECT_EQ(got.cursor_visible(), want.cursor_visible()) << when;
  if (want.cursor_visible()) {
    EXPECT_EQ(got.cursor_row(), want.cursor_row()) << when;
    EXPECT_EQ(got.cursor_col(), want.cursor_col()) << when;
    EXPECT_EQ(got.cursor_shape(), want.cursor_shape()) << when;
  }
}

// Sending only the changes must leave the terminal showing what a fresh, whole picture of
// the same screen shows: after text, attribute, pointer, cursor and blink-bit changes.
TEST(Presenter, ChangesAddUpToTheWholePicture) {
  for (const TerminalCaps& caps : {kTrueColour, kSixteen, kEight, kMono, kAscii}) {
    Rig rig(caps);
    rig.mouse.SetPresent(true);
    rig.mouse.Reset(25, 80);
    rig.mouse.SetTextPointer(0x0000, 0x8C0E);
    DrawSample(rig.video);
    rig.Present();
    std::mt19937 random(7);
    auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    for (int step = 0; step < 300; ++step) {
      switch (pick(8)) {
        case 0:
        case 1:
        case 2: {
          const int row = pick(25), col = pick(80), length = 1 + pick(12);
          const auto attr = static_cast<uint8_t>(pick(256));
          for (int i = 0; i < length && col + i < 80; ++i) {
            rig.video.at(row, col + i) = {static_cast<uint8_t>(pick(256)), attr};
          }
          break;
        }
        case 3:
          rig.mouse.MoveTo(pick(25), pick(80));
          break;
        case 4:
          pick(2) ? rig.mouse.Show() : rig.mouse.Hide();
          break;
        case 5:
          rig.video.SetCursor(pick(25), pick(80));
          rig.video.SetCursorVisible(pick(4) != 0);
          break;
        case 6:
          rig.video.SetCursorShape(pick(2) ? 0 : 6, 7);
          break;
        case 7:
          if (pick(10) == 0) rig.video.SetBlink(!rig.video.blink());
          break;
      }
      if (pick(3) != 0) continue;  // several changes between presentations, now and then
      rig.Present();
      Rig fresh(caps);
      fresh.video = rig.video;
      fresh.mouse = rig.mouse;
      fresh.Present();
      ExpectSameScreen(rig.vt, fresh.vt, "step " + std::to_string(step));
      if (HasFailure()) return;
    }
  }
}

TEST(Presenter, OneChangedCellCostsAFewBytes) {
  struct Case {
    const char* name;
    TerminalCaps caps;
    uint8_t ch, attr;
    size_t at_most;
  } cases[] = {
      {"glyph, sixteen colours", kSixteen, 'Z', 0x07, 20},
      {"glyph and colour, sixteen colours", kSixteen, 0xDB, 0x4E, 40},
      {"glyph, truecolour", kTrueColour, 'Z', 0x07, 20},
      {"glyph and colour, truecolour", kTrueColour, 0xDB, 0xFE, 56},
      {"glyph and attribute, monochrome", kMono, 'Z', 0x70, 24},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(c.caps);
    DrawSample(rig.video);
    rig.video.SetCursor(10, 10);
    const size_t whole = rig.Present();
    EXPECT_GT(whole, size_t{2000});
    EXPECT_EQ(rig.Present(), size_t{0}) << "an unchanged screen costs nothing";
    rig.video.at(20, 40) = {c.ch, c.attr};
    const size_t one = rig.Present();
    EXPECT_GT(one, size_t{0});
    EXPECT_LE(one, c.at_most) << "bytes: " << rig.bytes.substr(1);
    EXPECT_EQ(rig.vt.cursor_row(), 10);
    EXPECT_EQ(rig.vt.cursor_col(), 10);
  }
}

TEST(Presenter, TooSmallTerminalShowsANoticeUntilEnlarged) {
  struct Case {
    const char* name;
    int term_rows, term_columns;
    bool tall;  // the 50-row mode
  } cases[] = {{"too few rows", 24, 80, false},
               {"too narrow", 30, 60, false},
               {"tall mode on a short terminal", 43, 100, true},
               {"tiny", 4, 12, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(Caps(16, false, true, c.term_rows, c.term_columns));
    if (c.tall) {
      ASSERT_TRUE(rig.video.SetFont8x8(true));
    }
    const int mode_rows = rig.video.rows();
    DrawSample(rig.video);
    rig.Present();
    EXPECT_TRUE(rig.presenter.showing_notice());
    std::string shown;
    for (int r = 0; r < c.term_rows; ++r) shown += rig.vt.Row(r) + "\n";
    EXPECT_EQ(shown.find("MOX"), std::string::npos) << "the program's screen is not shown\n"
                                                    << shown;
    if (c.term_columns >= 50) {
      EXPECT_NE(shown.find(Presenter::NoticeText(mode_rows)), std::string::npos) << shown;
      EXPECT_NE(Presenter::NoticeText(mode_rows).find("80x" + std::to_string(mode_rows)),
                std::string::npos);
    } else {
      EXPECT_NE(shown.find("enlarge"), std::string::npos) << shown;
    }
    // The notice is not sent again while nothing changes.
    EXPECT_EQ(rig.Present(), size_t{0});

    // Enlarged: the whole screen comes back.
    rig.presenter.Resize(mode_rows, 80);
    rig.vt.Resize(mode_rows, 80);
    rig.Present();
    EXPECT_FALSE(rig.presenter.showing_notice());
    Rig fresh(Caps(16, false, true, mode_rows, 80));
    fresh.video = rig.video;
    fresh.Present();
    ExpectSameScreen(rig.vt, fresh.vt, "after enlarging");
  }
}

TEST(Presenter, PointerIsDrawnOverTheCellAndTakenAway) {
  Rig rig(kSixteen);
  DrawSample(rig.video);
  rig.mouse.SetPresent(true);
  rig.mouse.Reset(25, 80);
  rig.mouse.SetTextPointer(0x0000, 0x8C0E);  // the note, blinking light red on black
  rig.mouse.MoveTo(6, 11);
  rig.Present();
  EXPECT_EQ(rig.vt.At(6, 11).glyph, "O") << "hidden after reset";

  rig.mouse.Show();
  rig.Present();
  TermCell cell = rig.vt.At(6, 11);
  EXPECT_EQ(cell.glyph, "♫");
  EXPECT_EQ(cell.fg.index, 9);  // light red, in the terminal's order
  EXPECT_TRUE(cell.blink);
  EXPECT_EQ(rig.video.at(6, 11), (pc::Cell{'O', 0x2E})) << "the program's cell is untouched";

  rig.mouse.MoveTo(6, 12);
  rig.Present();
  EXPECT_EQ(rig.vt.At(6, 11).glyph, "O");
  EXPECT_EQ(rig.vt.At(6, 11).fg.index, 11);
  EXPECT_EQ(rig.vt.At(6, 12).glyph, "♫");

  // A mask that keeps the character and inverts the colours.
  rig.mouse.SetTextPointer(0x00FF, 0x7700);
  rig.Present();
  cell = rig.vt.At(6, 12);
  EXPECT_EQ(cell.glyph, "X");
  EXPECT_EQ(cell.fg.index, 7);
  EXPECT_EQ(cell.bg.index, 7);

  rig.mouse.Hide();
  rig.Present();
  EXPECT_EQ(rig.vt.At(6, 12).glyph, "X");
  EXPECT_EQ(rig.vt.At(6, 12).fg.index, 11);
  EXPECT_EQ(rig.vt.At(6, 12).bg.index, 2);
}

TEST(Presenter, CursorPositionShapeAndVisibility) {
  struct Case {
    bool visible;
    uint8_t start, end;
    bool shown;
    int shape;  // as the emulator reports it
  } cases[] = {{true, 6, 7, true, 2},      {true, 0x0D, 0x0E, true, 2},
               {true, 0, 7, true, 1},      {true, 4, 7, true, 1},
               {false, 6, 7, false, 0},    {true, 0x20, 0x07, false, 0},
               {true, 0x07, 0x00, true, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + "-" + std::to_string(c.end));
    Rig rig(kSixteen);
    rig.video.SetCursor(12, 34);
    rig.video.SetCursorVisible(c.visible);
    rig.video.SetCursorShape(c.start, c.end);
    rig.Present();
    EXPECT_EQ(rig.vt.cursor_visible(), c.shown);
    if (c.shown) {
      EXPECT_EQ(rig.vt.cursor_row(), 12);
      EXPECT_EQ(rig.vt.cursor_col(), 34);
      EXPECT_EQ(rig.vt.cursor_shape(), c.shape);
      EXPECT_TRUE(rig.vt.cursor_blink());
    }
  }
}

TEST(Presenter, TerminalSizeDecidesTheAdapter) {
  struct Case {
    int rows;
    pc::Adapter adapter;
  } cases[] = {{24, pc::Adapter::kCga}, {25, pc::Adapter::kCga}, {42, pc::Adapter::kCga},
               {43, pc::Adapter::kEga}, {49, pc::Adapter::kEga}, {50, pc::Adapter::kVga},
               {80, pc::Adapter::kVga}};
  for (const auto& c : cases) {
    Rig rig(Caps(16, false, true, c.rows, 80));
    DrawSample(rig.video);
    rig.video.SetCursor(3, 4);
    const std::vector<pc::Cell> before = rig.video.cells();
    rig.presenter.FollowTerminal(rig.video);
    EXPECT_EQ(rig.video.adapter(), c.adapter) << c.rows << " rows";
    EXPECT_EQ(rig.video.cells(), before) << "the screen survives the change";
    EXPECT_EQ(rig.video.cursor_row(), 3);
  }
}

TEST(Presenter, ResizeChangesTheAdapterButKeepsATallMode) {
  Rig rig(Caps(0, false, true, 50, 80));
  rig.presenter.FollowTerminal(rig.video);
  EXPECT_FALSE(rig.video.colour()) << "a terminal without colour is a monochrome screen";
  ASSERT_TRUE(rig.video.SetFont8x8(true));
  DrawSample(rig.video);
  rig.Present();

  // Shrunk under the tall mode: the mode stays, the notice shows.
  rig.presenter.Resize(30, 80);
  rig.Present();
  EXPECT_EQ(rig.video.adapter(), pc::Adapter::kVga);
  EXPECT_EQ(rig.video.rows(), 50);
  EXPECT_TRUE(rig.presenter.showing_notice());

  // Back in 25 rows the next resize is followed.
  ASSERT_TRUE(rig.video.SetFont8x8(false));
  DrawSample(rig.video);
  rig.presenter.Resize(44, 80);
  rig.Present();
  EXPECT_EQ(rig.video.adapter(), pc::Adapter::kEga);
  EXPECT_FALSE(rig.presenter.showing_notice());
  EXPECT_EQ(rig.video.at(6, 10), (pc::Cell{'M', 0x2E}));
}

}  // namespace
}  // namespace vz::host
