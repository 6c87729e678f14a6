#include "files/font_choice.h"

#include <gtest/gtest.h>

#include "console/console.h"
#include "pc/keys.h"
#include "support/headless.h"
#include "support/recording_printer.h"

namespace vz::files {
namespace {

using namespace std::string_literals;

struct FontFixture : ::testing::Test {
  FontFixture() { h.machine.lpt.Connect(&printer); }
  test::Headless h;
  test::RecordingPrinter printer;
  console::Console console{h.machine};
  PrinterOutput out{h.machine};
};

TEST_F(FontFixture, EachRowSendsResetThenItsSequences) {
  const std::string reset = "\x1B\x40", pica = "\x1B\x50", elite = "\x1B\x4D",
                    condensed = "\x1B\x0F", wide = "\x1B\x57\x01", italic = "\x1B\x34",
                    bold = "\x1B\x47";
  struct Case {
    int item;
    std::string_view text;
    std::string bytes;
  } cases[] = {
      {1, " 10 Pitch Draft", pica},
      {2, " 10 Pitch Bold", pica + bold},
      {3, " 10 Pitch Italic", pica + italic},
      {4, " 10 Pitch Bold/Italic ", pica + italic + bold},
      {5, " 12 Pitch Draft", elite},
      {6, " 12 Pitch Bold", elite + bold},
      {7, " 12 Pitch Italic", elite + italic},
      {8, " 12 Pitch Bold/Italic ", elite + italic + bold},
      {9, " 17 Pitch Draft", condensed},
      {10, " 17 Pitch Bold", condensed + bold},
      {11, " 17 Pitch Italic", condensed + italic},
      {12, " 17 Pitch Bold/Italic ", condensed + italic + bold},
      {13, " 20 Pitch Draft", condensed + elite},
      {14, " 20 Pitch Bold", "\x1B\x0F\x1B\x4D\x1B\x47"},
      {15, " 20 Pitch Italic", condensed + elite + italic},
      {16, " 20 Pitch Bold/Italic ", condensed + elite + italic + bold},
      {17, "  5 Pitch Draft", wide},
      {18, "  5 Pitch Bold", wide + bold},
      {19, "  5 Pitch Italic", wide + italic},
      {20, "  5 Pitch Bold/Italic ", wide + italic + bold},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    printer.bytes.clear();
    EXPECT_EQ(FontText(c.item), c.text);
    EXPECT_EQ(SendFont(console, out, c.item), FontChoice::kSent);
    EXPECT_EQ(printer.bytes, reset + c.bytes);
  }
  EXPECT_EQ(FontText(0), "");
  EXPECT_EQ(FontText(21), "");
}

TEST_F(FontFixture, NotReadyPrinterGetsNothing) {
  printer.status = pc::lpt_status::kOutOfPaper;
  h.Key(pc::keys::kEnter, 1000);
  EXPECT_EQ(SendFont(console, out, 14), FontChoice::kNotReady);
  EXPECT_EQ(printer.bytes, "");
  EXPECT_EQ(h.tones.CountOn(4000), 6) << "the alert beeps";
  EXPECT_TRUE(h.input.Exhausted());
}

TEST_F(FontFixture, FailingPrinterIsReported) {
  printer.fail_after = 3;
  h.Key(pc::keys::kEnter, 1000);
  EXPECT_EQ(SendFont(console, out, 14), FontChoice::kNotReady);
  EXPECT_EQ(printer.bytes, "\x1B\x40\x1B");
  EXPECT_TRUE(h.input.Exhausted()) << "the alert waited for the key";
}

// The screen as it was presented while the list waited for a key.
std::string PresentedText(const test::Headless& h, int row1, int col1, int length) {
  std::string text;
  for (int col = col1; col < col1 + length; ++col) {
    text.push_back(
        static_cast<char>(h.display.last[static_cast<size_t>((row1 - 1) * 80 + col - 1)].ch));
  }
  return text;
}

TEST_F(FontFixture, ChoosingARowSendsItsFont) {
  for (int i = 0; i < 13; ++i) h.Key(pc::keys::kDown);
  h.Key(pc::keys::kEnter, 1000);
  EXPECT_EQ(ChooseFont(console, out), FontChoice::kSent);
  EXPECT_EQ(printer.bytes, "\x1B\x40\x1B\x0F\x1B\x4D\x1B\x47");
  // The list as it stood at the last key: row 14 highlighted on the window's bottom row.
  EXPECT_EQ(PresentedText(h, 6, 12, 18), " Font for printer ");
  EXPECT_EQ(PresentedText(h, 10, 10, 21), " 20 Pitch Bold       ");
  EXPECT_TRUE(h.input.Exhausted());
}

TEST_F(FontFixture, EscInTheListSendsNothing) {
  h.machine.video.at(6, 12) = {'#', 0x07};
  h.Key(pc::keys::kDown).Key(pc::keys::kEsc, 1000);
  EXPECT_EQ(ChooseFont(console, out), FontChoice::kNoChoice);
  EXPECT_EQ(printer.bytes, "");
  EXPECT_NE(h.Screen().find("No choice was made"), std::string::npos) << h.Screen();
  EXPECT_EQ(h.Char(7, 13), '#') << "the list is erased, the screen under it back";
}

TEST_F(FontFixture, ListWithoutAMouseHasNoScrollBar) {
  struct Case {
    bool mouse;
    uint8_t right_edge;  // the frame's right edge beside the first item
  } cases[] = {{true, 0x18}, {false, 0xB3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mouse);
    test::Headless hm(pc::Adapter::kVga, c.mouse);
    test::RecordingPrinter p;
    hm.machine.lpt.Connect(&p);
    console::Console con(hm.machine);
    PrinterOutput o(hm.machine);
    hm.Key(pc::keys::kEsc, 1000);
    EXPECT_EQ(ChooseFont(con, o), FontChoice::kNoChoice);
    EXPECT_EQ(static_cast<uint8_t>(PresentedText(hm, 7, 32, 1)[0]), c.right_edge);
  }
}

TEST_F(FontFixture, ChoiceOnANotReadyPrinterShowsTheAlert) {
  printer.status = pc::lpt_status::kIoError | pc::lpt_status::kSelected;
  h.Key(pc::keys::kEnter).Key(pc::keys::kEnter, 1000);
  EXPECT_EQ(ChooseFont(console, out), FontChoice::kNotReady);
  EXPECT_EQ(printer.bytes, "");
  EXPECT_NE(PresentedText(h, 3, 1, 80).find("Printer off line!"), std::string::npos);
}

}  // namespace
}  // namespace vz::files
