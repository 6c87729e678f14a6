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

}  // namespace
}  // namespace vz::files
