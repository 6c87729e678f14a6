// The Dec/Hex/Binary chart on the headless machine: its pages on 25, 43 and 50 rows, the
// circle back to 0, and what ends it.
#include "scan/hex_bin_chart.h"

#include <gtest/gtest.h>

#include <string>

#include "pc/keys.h"
#include "support/headless.h"

namespace vz::scan {
namespace {

// A headless machine in 25 rows, or in the 8x8 font on an EGA (43) or a VGA (50).
struct Chart {
  explicit Chart(int rows)
      : h(rows == 43 ? pc::Adapter::kEga : pc::Adapter::kVga), screen(h.machine), input(h.machine) {
    if (rows != 25) {
      EXPECT_TRUE(screen.SetFont8x8(true));
    }
    EXPECT_EQ(screen.Rows(), rows);
  }
  // Runs the chart; true when it returned, false when it was left waiting for input the script
  // does not have (the page then stays on the screen to be looked at).
  bool Run() {
    try {
      HexBinChart(screen, input);
      return true;
    } catch (const test::ScriptExhausted&) {
      return false;
    }
  }
  std::string Window(int window_row) const { return h.Text(5 + window_row, 7, 64); }

  test::Headless h;
  toolkit::Screen screen;
  toolkit::Input input;
};

std::string EntriesRow(int first) {
  std::string row;
  for (int v = first; v < first + 4; ++v) row += ChartEntry(v);
  return row;
}

TEST(ChartEntry, DecimalHexAndEightBinaryDigits) {
  struct Case {
    int value;
    const char* text;
  } cases[] = {{0, "   0 00 00000000"},
               {10, "  10 0A 00001010"},
               {128, " 128 80 10000000"},
               {255, " 255 FF 11111111"}};
  for (const auto& c : cases) EXPECT_EQ(ChartEntry(c.value), c.text) << c.value;
}

struct Layout {
  int rows;
  int values_per_page;
  int frame_bottom;  // the banner's row
};
constexpr Layout kLayouts[] = {{25, 64, 23}, {43, 128, 41}, {50, 128, 39}};

TEST(HexBinChart, FirstPageWholeWithItsClosingLineFrameAndNotice) {
  for (const auto& layout : kLayouts) {
    SCOPED_TRACE(std::to_string(layout.rows) + " rows");
    Chart chart(layout.rows);
    ASSERT_FALSE(chart.Run());
    const auto& h = chart.h;
    const int entry_rows = layout.values_per_page / 4;
    for (int r = 1; r <= entry_rows; ++r) {
      ASSERT_EQ(chart.Window(r), EntriesRow((r - 1) * 4)) << h.Screen();
    }
    EXPECT_EQ(chart.Window(entry_rows + 1), "            VuzOror II" + std::string(42, ' '))
        << h.Screen();
    EXPECT_EQ(h.Attr(5 + entry_rows + 1, 19), 0x0F);

    // Colours of the entry for 0: decimal green, hex bright white, binary yellow.
    EXPECT_EQ(h.Attr(6, 7), 0x02);
    EXPECT_EQ(h.Attr(6, 10), 0x02);
    EXPECT_EQ(h.Attr(6, 12), 0x0F);
    EXPECT_EQ(h.Attr(6, 15), 0x0E);
    EXPECT_EQ(h.Attr(6, 22), 0x0E);

    EXPECT_EQ(h.Text(5, 7, 65),
              " DEC HEX BINARY  DEC HEX BINARY  DEC HEX BINARY  DEC HEX BINARY  ");
    EXPECT_EQ(h.Attr(5, 7), 0x20);
    EXPECT_EQ(h.Attr(5, 6), 0x02);
    EXPECT_EQ(h.Attr(layout.frame_bottom, 6), 0x02);
    EXPECT_EQ(h.Attr(layout.frame_bottom, 72), 0x02);
    EXPECT_EQ(h.Attr(layout.frame_bottom, 41), 0x2F);  // the banner, centred on the bottom
    EXPECT_EQ(h.Attr(layout.frame_bottom, 25), 0x2F);
    EXPECT_EQ(h.Attr(layout.frame_bottom, 57), 0x02);
    EXPECT_EQ(h.Text(layout.rows, 14, 55),
              " Press <ESC> <Mouse Right> to quit, any other for more ");
    EXPECT_EQ(h.Attr(layout.rows, 14), 0x70);
    EXPECT_TRUE(h.machine.mouse.visible());  // shown while the chart waits
  }
}

TEST(HexBinChart, PagesFollowInACircle) {
  for (const auto& layout : kLayouts) {
    SCOPED_TRACE(std::to_string(layout.rows) + " rows");
    const int pages = 256 / layout.values_per_page;
    for (int presses = 1; presses <= pages + 1; ++presses) {
      SCOPED_TRACE(std::to_string(presses) + " presses");
      Chart chart(layout.rows);
      for (int i = 0; i < presses; ++i) chart.h.Key(pc::keys::kEnter);
      ASSERT_FALSE(chart.Run());
      const int first = presses % pages * layout.values_per_page;
      const int entry_rows = layout.values_per_page / 4;
      EXPECT_EQ(chart.Window(1), EntriesRow(first)) << chart.h.Screen();
      EXPECT_EQ(chart.Window(entry_rows), EntriesRow(first + layout.values_per_page - 4));
      EXPECT_EQ(chart.Window(entry_rows + 1).substr(0, 22), "            VuzOror II");
    }
  }
}

TEST(HexBinChart, LastPageEndsWith255) {
  Chart chart(25);
  for (int i = 0; i < 3; ++i) chart.h.Key(pc::keys::Letter('x'));
  ASSERT_FALSE(chart.Run());
  EXPECT_EQ(chart.Window(16).substr(48), " 255 FF 11111111");
}

TEST(HexBinChart, OnlyEscOrTheRightButtonEndsIt) {
  struct Case {
    const char* name;
    void (*script)(test::Headless&);
    bool ends;
  } cases[] = {
      {"Esc", [](test::Headless& h) { h.Key(pc::keys::kEsc); }, true},
      {"right button", [](test::Headless& h) { h.Click(10, 10, pc::buttons::kRight); }, true},
      {"left button", [](test::Headless& h) { h.Click(10, 10, pc::buttons::kLeft); }, false},
      {"both buttons", [](test::Headless& h) { h.Buttons(pc::buttons::kBoth).Buttons(0); }, false},
      {"Enter", [](test::Headless& h) { h.Key(pc::keys::kEnter); }, false},
      {"Ctrl-[ (character 27, another scan code)", [](test::Headless& h) { h.Key(0x1A1B); }, false},
      {"F1", [](test::Headless& h) { h.Key(pc::keys::kF1); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Chart chart(25);
    chart.screen.SetTextAttr(0x1E);
    c.script(chart.h);
    ASSERT_EQ(chart.Run(), c.ends) << chart.h.Screen();
    if (c.ends) {
      for (int r = 1; r <= 25; ++r) ASSERT_EQ(chart.h.Row(r), std::string(80, ' ')) << r;
      EXPECT_EQ(chart.h.Attr(12, 40), 0x1E);  // cleared in the caller's colours
      EXPECT_EQ(chart.screen.window(), (toolkit::Rect{1, 1, 80, 25}));
    } else {
      EXPECT_EQ(chart.Window(1).substr(0, 16), ChartEntry(64)) << chart.h.Screen();
    }
  }
}

TEST(HexBinChart, ShowsThePointerEvenWhenTheCallerHadItHidden) {
  Chart chart(25);
  chart.h.machine.mouse.Hide();
  chart.h.machine.mouse.Hide();
  ASSERT_FALSE(chart.h.machine.mouse.visible());
  ASSERT_FALSE(chart.Run());
  EXPECT_TRUE(chart.h.machine.mouse.visible());
}

}  // namespace
}  // namespace vz::scan
