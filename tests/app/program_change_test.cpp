// The Program Change sender on the headless machine with the emulated card and a fake MIDI
// link: the keys of both editors, typed numbers, Esc, the screen, and a card that is missing.
#include "midi_tools/program_change.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/keys.h"
#include "pc/mpu401.h"
#include "pc/pic.h"
#include "support/fake_midi_link.h"
#include "support/headless.h"

namespace vz::tools {
namespace {

using pc::keys::kDown;
using pc::keys::kEnter;
using pc::keys::kEsc;
using pc::keys::kPgDn;
using pc::keys::kPgUp;
using pc::keys::kUp;

// A headless machine with the card at 330h on IRQ 2 and a fake link behind it.
struct Rig {
  // Runs the tool; true when it returned, false when it was left waiting for a key the script
  // does not have (its screen then stays to be looked at).
  bool Run(ToolCard tool_card = {true, 0x330, 2}) {
    try {
      SendProgramChange(console, driver, tool_card);
      return true;
    } catch (const test::ScriptExhausted&) {
      return false;
    }
  }
  Rig& Keys(const std::vector<uint16_t>& keys) {
    for (const uint16_t k : keys) h.Key(k);
    return *this;
  }
  int Half() const { return h.machine.video.rows() / 2; }

  test::Headless h;
  test::FakeMidiLink link{&h.clock};
  pc::Mpu401 card{h.machine, &link};
  midi::MidiDriver driver{h.machine};
  console::Console console{h.machine};
};

const uint16_t kPlus = pc::keys::ForChar('+');
const uint16_t kMinus = pc::keys::ForChar('-');

TEST(SendProgramChange, TheKeysOfBothEditorsChooseTheMessage) {
  struct Case {
    const char* what;
    std::vector<uint16_t> channel_keys;  // before the Enter that ends the channel
    std::vector<uint16_t> program_keys;  // before the Enter that ends the program
    std::vector<uint8_t> sent;
  };
  const Case cases[] = {
      {"start values", {}, {}, {0xC0, 0x00}},
      {"down from the first wraps to the last", {kDown}, {kDown}, {0xCF, 0x7F}},
      {"up from the last wraps to the first", {kDown, kUp}, {kDown, kPlus}, {0xC0, 0x00}},
      {"plus and minus", {kPlus, kPlus, kMinus}, {kPlus, kPlus, kPlus}, {0xC1, 0x03}},
      {"page steps of 4 and 8", {kPgUp, kPgUp}, {kPgUp}, {0xC8, 0x08}},
      {"page up past the end starts at 1 again",
       {kPgUp, kPgUp, kPgUp, kUp, kUp, kPgUp},  // 15 + 4 = 19 becomes 1
       {kDown, kDown, kDown, kDown, kPgUp},     // 125 + 8 = 133 becomes 1
       {0xC0, 0x00}},
      {"page down past the start gives the last", {kUp, kPgDn}, {kPgDn}, {0xCF, 0x7F}},
      {"page down that stays in range", {kDown, kPgDn}, {kDown, kPgDn}, {0xCB, 0x77}},
      {"other keys change nothing",
       {pc::keys::kLeft, pc::keys::ForChar('a')},
       {pc::keys::kHome},
       {0xC0, 0x00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig;
    rig.Keys(c.channel_keys).Keys({kEnter}).Keys(c.program_keys).Keys({kEnter});
    ASSERT_TRUE(rig.Run());
    EXPECT_EQ(rig.link.sent, c.sent);
    EXPECT_TRUE(rig.h.input.Exhausted());
  }
}

TEST(SendProgramChange, SendsBothBytesBackToBackThenClosesTheCard) {
  Rig rig;
  rig.Keys({kDown, kEnter, kUp, kUp, kEnter});
  ASSERT_TRUE(rig.Run());
  ASSERT_EQ(rig.link.sent, (std::vector<uint8_t>{0xCF, 0x02}));
  EXPECT_EQ(rig.link.sent_at_us[1] - rig.link.sent_at_us[0], pc::Mpu401::kByteUs);
  EXPECT_EQ(rig.card.overruns(), 0u);
  EXPECT_FALSE(rig.driver.is_open());
  EXPECT_FALSE(rig.card.uart_mode());
  EXPECT_EQ(rig.h.machine.pic.mask(), pc::Pic::kStartMask);
  EXPECT_EQ(rig.h.Text(rig.Half() + 4, 22, 39), " Sending Program   3 on MIDI Channel 16");
  EXPECT_EQ(rig.h.Attr(rig.Half() + 4, 22), 15);
}

TEST(SendProgramChange, ABigProgramNumberIsTypedAndNeedsASecondEnter) {
  for (const bool second_enter : {false, true}) {
    SCOPED_TRACE(second_enter ? "with the second Enter" : "after one Enter");
    Rig rig;
    rig.Keys({kEnter, pc::keys::ForChar('5')});  // the 5 opens the prompt and is not kept
    rig.h.Type("128");
    rig.Keys({kEnter});  // ends the prompt
    if (second_enter) rig.Keys({kEnter});
    EXPECT_EQ(rig.Run(), second_enter);
    if (second_enter) {
      EXPECT_EQ(rig.link.sent, (std::vector<uint8_t>{0xC0, 0x7F}));
    } else {
      EXPECT_TRUE(rig.link.sent.empty());
      EXPECT_EQ(rig.h.Text(rig.Half(), 65, 3), "128");
    }
  }
}

TEST(SendProgramChange, TypedNumbersWrapOrFallBackOnTheNextPass) {
  struct Case {
    const char* typed;
    const char* shown;  // the channel after the next pass
    uint8_t status;     // sent after a second Enter
  };
  const Case cases[] = {
      {"0", "16", 0xCF},   // 0 wraps to the last channel
      {"20", " 1", 0xC0},  // past the end starts at 1
      {"7", " 7", 0xC6},  {"-3", "16", 0xCF},
      {"A", "16", 0xCF},  // not a number: 0, so the last channel
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Rig waiting;
    waiting.Keys({pc::keys::ForChar('9')});
    waiting.h.Type(c.typed);
    waiting.Keys({kEnter});
    EXPECT_FALSE(waiting.Run());
    EXPECT_EQ(waiting.h.Text(waiting.Half(), 37, 2), c.shown);
    EXPECT_EQ(waiting.h.Text(waiting.Half(), 15, 22), " Midi Channel (1-16) \xC2\xBB");
    EXPECT_TRUE(waiting.link.sent.empty());

    Rig sent;
    sent.Keys({pc::keys::ForChar('9')});
    sent.h.Type(c.typed);
    sent.Keys({kEnter, kEnter, kEnter});
    ASSERT_TRUE(sent.Run());
    EXPECT_EQ(sent.link.sent, (std::vector<uint8_t>{c.status, 0x00}));
  }
}

TEST(SendProgramChange, EscInEitherEditorSendsNothingAndGivesTheCardBack) {
  for (const std::vector<uint16_t>& keys :
       {std::vector<uint16_t>{kUp, kEsc}, std::vector<uint16_t>{kUp, kEnter, kDown, kEsc}}) {
    Rig rig;
    rig.Keys(keys);
    ASSERT_TRUE(rig.Run());
    EXPECT_TRUE(rig.link.sent.empty());
    EXPECT_TRUE(rig.h.input.Exhausted());
    EXPECT_FALSE(rig.driver.is_open());
    EXPECT_FALSE(rig.card.uart_mode());
  }
}

TEST(SendProgramChange, TheScreenOnEveryHeight) {
  for (const int rows : {25, 43, 50}) {
    SCOPED_TRACE(rows);
    Rig rig;
    if (rows == 43) rig.h.machine.video.SetAdapter(pc::Adapter::kEga);
    if (rows != 25) {
      ASSERT_TRUE(rig.console.screen().SetFont8x8(true));
    }
    ASSERT_EQ(rig.h.machine.video.rows(), rows);
    rig.console.screen().SetTextAttr(0x1E);
    EXPECT_FALSE(rig.Run());
    const auto& h = rig.h;
    const int half = rows / 2;
    struct Place {
      int row, col, cells;
      std::string text;
      uint8_t attr;
    };
    const Place places[] = {
        {1, 21, 40, " VuzOror II    Send MIDI Program Change ", 0x2F},
        {3, 24, 35, "\xE2\x86\x91 \xE2\x86\x93 + - PGUP PGDN or enter numbers.", 15},
        {half, 15, 22, " Midi Channel (1-16) \xC2\xBB", 0x20},
        {half, 37, 2, " 1", 0x1E},
        {rows - 4, 33, 17, "ADDR:0330h  IRQ:2", 15},
        {rows, 36, 10, " ESC=QUIT ", 0x70},
    };
    for (const Place& p : places) {
      EXPECT_EQ(h.Text(p.row, p.col, p.cells), p.text) << h.Screen();
      EXPECT_EQ(h.Attr(p.row, p.col), p.attr) << p.text;
    }
    EXPECT_EQ(h.Char(3, 24), 0x18);
    EXPECT_EQ(h.Char(3, 26), 0x19);
    EXPECT_EQ(h.Char(half, 36), 0xAF);
    // The script ran out while the editor waited: the card was given back on that way out too.
    EXPECT_FALSE(rig.driver.is_open());
  }
}

TEST(SendProgramChange, TheProgramEditorShowsItsLabelAndNumber) {
  Rig rig;
  rig.Keys({kEnter, kDown});
  EXPECT_FALSE(rig.Run());
  EXPECT_EQ(rig.h.Text(rig.Half(), 40, 25), " Program Number (1-128) \xC2\xBB");
  EXPECT_EQ(rig.h.Attr(rig.Half(), 40), 0x20);
  EXPECT_EQ(rig.h.Text(rig.Half(), 65, 3), "128");
}

TEST(SendProgramChange, WithoutACardNothingHappens) {
  Rig rig;
  rig.h.Type("x");  // left unread
  ASSERT_TRUE(rig.Run({false, 0x330, 2}));
  EXPECT_FALSE(rig.driver.is_open());
  EXPECT_EQ(rig.h.input.Remaining(), 1u);
  EXPECT_EQ(rig.h.Row(1).find_first_not_of(' '), std::string::npos);
}

TEST(SendProgramChange, ACardThatDoesNotOpenIsReportedWithItsAddressAndIrq) {
  Rig rig;
  const uint64_t before = rig.h.clock.NowUs();
  ASSERT_TRUE(rig.Run({true, 0x300, 5}));  // no card sits there
  EXPECT_EQ(rig.h.Row(1).substr(0, 52), "Checking/Opening MIDI card . . .ERROR OPENING MIDI..");
  EXPECT_NE(rig.h.Row(1).find("ERROR OPENING MIDI...0300 5"), std::string::npos) << rig.h.Row(1);
  EXPECT_GE(rig.h.clock.NowUs() - before, kOpenErrorPauseMs * 1000);
  EXPECT_FALSE(rig.driver.is_open());
  EXPECT_TRUE(rig.link.sent.empty());
}

TEST(ConvertNumberText, DecimalNumbersOnly) {
  struct Case {
    const char* text;
    bool ok;
    int16_t value;
  };
  const Case cases[] = {{"128", true, 128}, {" 16", true, 16},  {"  1", true, 1}, {"-3", true, -3},
                        {"+7", true, 7},    {"", false, 0},     {"1A", false, 0}, {"12 ", false, 0},
                        {"-", false, 0},    {"99999", false, 0}};
  for (const Case& c : cases) {
    int16_t value = 55;
    EXPECT_EQ(ConvertNumberText(c.text, value), c.ok) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
}

}  // namespace
}  // namespace vz::tools
