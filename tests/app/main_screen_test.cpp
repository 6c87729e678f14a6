// The main screen behind the menu on 25 and 50 rows: the title line, the hot-key and status
// panels with and without MIDI, the boxes that divide them, and the "FILE: " line.
#include "shell/main_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "support/headless.h"

namespace vz::shell {
namespace {

struct PanelCase {
  const char* name;
  pc::Adapter adapter;
  bool tall;
  bool midi;
  uint16_t address;
  int16_t irq;
  const char* card_line;  // what row R-2 shows from column 64
  uint8_t card_attr;
};

class MainScreenTest : public ::testing::TestWithParam<PanelCase> {};

TEST_P(MainScreenTest, TitlePanelsAndFileLineStandAtTheirRows) {
  const PanelCase& c = GetParam();
  test::Headless h(c.adapter);
  console::Console console(h.machine);
  if (c.tall) console.screen().SetFont8x8(true);
  AppSettings settings = AppSettings::StartValues('C');
  settings.MidiAvailable = c.midi;
  settings.MidiAddress = c.address;
  settings.MidiIrq = c.irq;
  settings.ByteDelay = 12;
  settings.F7Delay = 300;
  settings.CurrentFile = "C:\\SONGS\\A.HEX";
  h.machine.mouse.Show();
  DrawMainScreen(console, settings);
  const int r = h.machine.video.rows();
  ASSERT_EQ(r, !c.tall ? 25 : c.adapter == pc::Adapter::kEga ? 43 : 50);
  SCOPED_TRACE(h.Screen());

  EXPECT_EQ(h.Text(1, 8, 66), std::string(kTitleLine));
  EXPECT_EQ(h.Attr(1, 8), 0x2F);
  EXPECT_EQ(h.Attr(1, 73), 0x2F);
  for (int i = 0; i < 10; ++i) {
    const std::string text(kHotKeyTexts[static_cast<size_t>(i)]);
    EXPECT_EQ(h.Text(r - 13 + i, 64, static_cast<int>(text.size())), text);
    EXPECT_EQ(h.Attr(r - 13 + i, 64), 0x02);
  }
  EXPECT_EQ(h.Text(r - 2, 64, 16), c.card_line);
  EXPECT_EQ(h.Attr(r - 2, 64), c.card_attr);
  EXPECT_EQ(h.Attr(r - 2, 79), c.card_attr);
  EXPECT_EQ(h.Text(r - 1, 64, 14), "Byte=12 F7=300");
  EXPECT_EQ(h.Attr(r - 1, 64), 0x02);

  // The hot-key box round the whole panel; the status box's top edge divides it.
  EXPECT_EQ(h.Char(r - 14, 63), 0xD5);
  EXPECT_EQ(h.Char(r - 14, 80), 0xB8);
  EXPECT_EQ(h.Char(r, 63), 0xD4);
  EXPECT_EQ(h.Char(r, 80), 0xBE);
  EXPECT_EQ(h.Char(r - 3, 63), 0xB3);
  EXPECT_EQ(h.Char(r - 3, 80), 0xB3);
  EXPECT_EQ(h.Char(r - 3, 64), 0xCD);
  EXPECT_EQ(h.Attr(r - 3, 64), 0x02);
  EXPECT_EQ(h.Text(r - 14, 67, 10), " HOT KEYS ");
  EXPECT_EQ(h.Attr(r - 14, 67), 0x2F);
  EXPECT_EQ(h.Text(r - 3, 68, 8), " STATUS ");
  EXPECT_EQ(h.Attr(r - 3, 68), 0x2F);

  EXPECT_EQ(h.Text(r, 1, 20), "FILE: C:\\SONGS\\A.HEX");
  EXPECT_EQ(console.screen().TextAttr() & 0x0F, 7);
  EXPECT_TRUE(h.machine.mouse.visible());
}

INSTANTIATE_TEST_SUITE_P(
    RowsAndMidi, MainScreenTest,
    ::testing::Values(
        PanelCase{"Rows25WithMidi", pc::Adapter::kVga, false, true, 0x300, 5, "IRQ=5 ADDR=0300h",
                  0x02},
        PanelCase{"Rows50WithMidi", pc::Adapter::kVga, true, true, 0x330, 2, "IRQ=2 ADDR=0330h",
                  0x02},
        PanelCase{"Rows25NoMidi", pc::Adapter::kVga, false, false, 0, 0, "  N O  M I D I  ", 0x2E},
        PanelCase{"Rows43NoMidi", pc::Adapter::kEga, true, false, 0, 0, "  N O  M I D I  ", 0x2E},
        PanelCase{"Rows50NoMidi", pc::Adapter::kVga, true, false, 0, 0, "  N O  M I D I  ", 0x2E},
        // What a failed open leaves in the settings, as it stands under the marker.
        PanelCase{"FailedOpenFigures", pc::Adapter::kVga, false, true, 0, 0, "IRQ=0 ADDR=0000h",
                  0x02}),
    [](const ::testing::TestParamInfo<PanelCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vz::shell
