// BulkDump on an emulated card: what reaches the wire and when, the summary, the stops by a
// key and by a malformed item, the choice after a file that does not open, and the delay list.
#include "midi_tools/bulk_dump.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console/console.h"
#include "midi_driver/midi_driver.h"
#include "pc/keys.h"
#include "pc/mpu401.h"
#include "support/fake_midi_link.h"
#include "support/headless.h"

namespace vz::tools {
namespace {

namespace keys = pc::keys;

constexpr uint64_t kStepUs = 40;  // the program's time per safe point

int CenterCol(const std::string& text) {
  return 41 - static_cast<int>(text.size()) / 2;
}

class BulkDumpTest : public ::testing::Test {
 protected:
  BulkDumpTest() {
    hook = h.machine.AddSafePointHook([this] {
      h.clock.AdvanceUs(kStepUs);
      if (on_step) on_step();
    });
  }
  ~BulkDumpTest() override { h.machine.RemoveSafePointHook(hook); }

  // Runs the send on C:\DUMP.HEX; the name prompt is accepted with Enter first.
  void Run() {
    BulkDump(console, driver, card_settings, logged_drive, name, f7_delay, byte_delay,
             [this](char& drive, std::string& picked) {
               picks.push_back(picked);
               EXPECT_EQ(drive, 'C');
               picked = pick_answer;
             });
  }
  // Runs until the closing wait for a key, which finds the script empty.
  void RunToSummary() {
    h.Key(keys::kEnter);
    EXPECT_THROW(Run(), test::ScriptExhausted);
  }

  void ExpectCardReleased() {
    EXPECT_FALSE(driver.is_open());
    EXPECT_FALSE(card.uart_mode());
  }

  test::Headless h;
  console::Console console{h.machine};
  test::FakeMidiLink link{&h.clock};
  pc::Mpu401 card{h.machine, &link};
  midi::MidiDriver driver{h.machine};
  ToolCard card_settings{true, 0x330, 2};
  char logged_drive = 'C';
  std::string name = "C:\\DUMP.HEX";
  int16_t f7_delay = 0;
  int16_t byte_delay = 0;
  std::vector<std::string> picks;
  std::string pick_answer;
  int hook = 0;
  std::function<void()> on_step;
  bool seen = false;  // for on_step's one look at a screen
};

TEST_F(BulkDumpTest, SendsEveryItemAndSumsUp) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<uint8_t> sent;
    std::string total;
  };
  const std::vector<Case> cases = {
      {"upper case", "F0 41 10 F7 \r\n", {0xF0, 0x41, 0x10, 0xF7}, "4"},
      {"lower case", "f0 41 0a f7", {0xF0, 0x41, 0x0A, 0xF7}, "4"},
      {"a Ctrl-Z after the last item", "90 3C 40 \x1A 80 3C", {0x90, 0x3C, 0x40}, "3"},
      {"an empty file", "", {}, "0"},
      {"single digits", "A\r\n5", {0x0A, 0x05}, "2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    link.sent.clear();
    h.drive_c.Write("DUMP.HEX", c.text);
    RunToSummary();
    EXPECT_EQ(link.sent, c.sent);
    const std::string sent_line = "C:\\DUMP.HEX   SENT...           ";
    EXPECT_EQ(h.Text(3, 2, static_cast<int>(sent_line.size())), sent_line);
    EXPECT_EQ(h.Attr(3, 2), 0x2F);
    const std::string total =
        "Total bytes sent -> " + std::string(11 - c.total.size(), ' ') + c.total;
    EXPECT_EQ(h.Text(24, CenterCol(total), static_cast<int>(total.size())), total);
    EXPECT_EQ(h.Attr(24, CenterCol(total)), 14);
    const std::string press = " Press any key or mouse button ... ";
    EXPECT_EQ(h.Text(25, CenterCol(press), static_cast<int>(press.size())), press);
    // The two top notices are gone.
    EXPECT_EQ(h.Text(1, 17, 48), std::string(48, ' '));
    EXPECT_EQ(h.Text(2, 20, 42), std::string(42, ' '));
  }
}

TEST_F(BulkDumpTest, ByteDelayFollowsEveryByteAndF7DelayEveryF7) {
  byte_delay = 2;
  f7_delay = 100;
  h.drive_c.Write("DUMP.HEX", "F0 01 02 F7\r\nF0 03 f7\r\n41");
  RunToSummary();
  const std::vector<uint8_t> expected = {0xF0, 0x01, 0x02, 0xF7, 0xF0, 0x03, 0xF7, 0x41};
  ASSERT_EQ(link.sent, expected);
  for (size_t i = 0; i + 1 < link.sent.size(); ++i) {
    SCOPED_TRACE(i);
    const uint64_t gap = link.sent_at_us[i + 1] - link.sent_at_us[i];
    if (link.sent[i] == 0xF7) {
      EXPECT_GE(gap, 102'000u);
    } else {
      EXPECT_GE(gap, 2'000u);
      EXPECT_LT(gap, 100'000u);  // no F7 delay after other bytes
    }
  }
  // The echo: a line ends after each F7; the delays stand on row 22.
  EXPECT_EQ(h.Text(5, 16, 12), "F0 01 02 F7 ");
  EXPECT_EQ(h.Text(6, 16, 9), "F0 03 f7 ");
  EXPECT_EQ(h.Text(7, 16, 3), "41 ");
  const std::string delays = " Delay:  Between byte= 2ms   F7= 100ms ";
  EXPECT_EQ(h.Text(22, CenterCol(delays), static_cast<int>(delays.size())), delays);
  EXPECT_EQ(h.Attr(22, CenterCol(delays)), 0x2E);
}

// With no byte delay the card's transmit buffer still holds bytes when the F7 is written; the
// F7 pause must count from when the F7 has left the wire, or the device gets less than asked.
TEST_F(BulkDumpTest, AnF7PauseCountsFromTheEndOfTheF7OnTheWire) {
  f7_delay = 50;
  h.drive_c.Write("DUMP.HEX", "F0 01 02 03 04 05 06 07 08 09 0A F7 41");
  RunToSummary();
  ASSERT_EQ(link.sent.size(), 13u);
  for (size_t i = 1; i + 1 < link.sent.size(); ++i) {
    EXPECT_EQ(link.sent_at_us[i] - link.sent_at_us[i - 1], pc::Mpu401::kByteUs) << "byte " << i;
  }
  EXPECT_GE(link.sent_at_us[12] - link.sent_at_us[11], pc::Mpu401::kByteUs + 50'000);
}

TEST_F(BulkDumpTest, TotalIsGroupedByThousands) {
  std::string text;
  for (int i = 0; i < 1234; ++i) text += "00 ";
  h.drive_c.Write("DUMP.HEX", text);
  RunToSummary();
  EXPECT_EQ(link.sent.size(), 1234u);
  EXPECT_NE(h.Row(24).find("Total bytes sent ->       1,234"), std::string::npos) << h.Row(24);
}

TEST_F(BulkDumpTest, AKeyStopsTheSendAndTheTotalCountsWhatWent) {
  h.drive_c.Write("DUMP.HEX", "01 02 03 04 05 06 07 08 09 0A");
  on_step = [this] {
    if (!seen && link.sent.size() == 3) {
      seen = true;
      h.Key(keys::ForChar(' '));
    }
  };
  RunToSummary();
  EXPECT_EQ(link.sent, (std::vector<uint8_t>{1, 2, 3}));
  const std::string stopped = " MoxBulkDump stopped by user !    ";
  EXPECT_EQ(h.Text(1, CenterCol(stopped), static_cast<int>(stopped.size())), stopped);
  EXPECT_EQ(h.Attr(1, CenterCol(stopped)), 0x2E);
  EXPECT_NE(h.Row(24).find("->           3"), std::string::npos) << h.Row(24);
  // The sending screen stays behind the summary.
  EXPECT_EQ(h.Text(3, 5, 28), "BULKDUMP FILE =  C:\\DUMP.HEX");
  EXPECT_EQ(h.Attr(3, 5), 14);
  EXPECT_EQ(h.Char(4, 13), 0xC9);
  EXPECT_EQ(h.Attr(4, 13), 0x20);
  EXPECT_EQ(h.Char(21, 65), 0xBC);
  EXPECT_NE(h.Row(4).find("VuzOror II"), std::string::npos);
}

TEST_F(BulkDumpTest, ALostLinkStopsTheSendAndBytesNotCarriedAreCounted) {
  struct Case {
    const char* what;
    bool lose_link;      // the link is lost once three bytes went
    uint64_t left_out;   // bytes the link could not carry by then
    std::string line1;   // the notice on row 1
    std::string line23;  // the count on row 23
  } const cases[] = {
      {"bytes that form no message", false, 2, "", " 2 of them not carried by the MIDI link "},
      {"the link lost", true, 0, " MoxBulkDump stopped: MIDI link lost !    ", ""},
      {"both", true, 1, " MoxBulkDump stopped: MIDI link lost !    ",
       " 1 of them not carried by the MIDI link "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    link.sent.clear();
    link.health = {};
    seen = false;
    h.drive_c.Write("DUMP.HEX", "01 02 03 04 05 06");
    on_step = [&] {
      if (!seen && link.sent.size() == 3) {
        seen = true;
        link.health.lost = c.lose_link;
        link.health.left_out = c.left_out;
      }
    };
    RunToSummary();
    EXPECT_EQ(link.sent.size(), c.lose_link ? 3u : 6u);
    if (!c.line1.empty()) {
      EXPECT_EQ(h.Text(1, CenterCol(c.line1), static_cast<int>(c.line1.size())), c.line1);
      EXPECT_EQ(h.Attr(1, CenterCol(c.line1)), 0x4F);
    }
    if (c.line23.empty()) {
      EXPECT_EQ(h.Row(23).find("not carried"), std::string::npos) << h.Row(23);
    } else {
      EXPECT_EQ(h.Text(23, CenterCol(c.line23), static_cast<int>(c.line23.size())), c.line23);
    }
  }
}

// The file ends inside a message: the link is settled before the summary, so what it could
// not carry of that message is in the count the summary shows.
TEST_F(BulkDumpTest, TheSummaryCountsWhatTheLinkLeftOpenAtTheEnd) {
  h.drive_c.Write("DUMP.HEX", "C0 05 90 3C");
  link.left_out_on_settle = 2;
  RunToSummary();
  const std::string count = " 2 of them not carried by the MIDI link ";
  EXPECT_EQ(h.Text(23, CenterCol(count), static_cast<int>(count.size())), count);
}

TEST_F(BulkDumpTest, AMalformedItemStopsTheSendAfterTheItemsBeforeIt) {
  h.drive_c.Write("DUMP.HEX", "F0 41 G1 42 F7");
  h.Key(keys::kEnter);
  Run();  // returns without waiting for a key
  EXPECT_EQ(link.sent, (std::vector<uint8_t>{0xF0, 0x41}));
  EXPECT_EQ(h.Text(5, 16, 22), "F0 41  not .HEX file !");
  ExpectCardReleased();
  EXPECT_TRUE(h.input.Exhausted());
}

TEST_F(BulkDumpTest, TheClosingKeyReleasesTheCardAndClearsTheScreen) {
  h.drive_c.Write("DUMP.HEX", "F8 F8");
  h.Key(keys::kEnter).Key(keys::ForChar('x'), 60'000);
  Run();
  EXPECT_EQ(link.sent, (std::vector<uint8_t>{0xF8, 0xF8}));
  ExpectCardReleased();
  EXPECT_EQ(h.Text(24, 1, 80), std::string(80, ' '));
  EXPECT_TRUE(h.input.Exhausted());
}

TEST_F(BulkDumpTest, TheNamePromptMayChangeTheFileAndTheCallerKeepsIt) {
  h.drive_c.Write("OTHER.HEX", "7F");
  h.Type("C:\\OTHER.HEX").Key(keys::kEnter);
  EXPECT_THROW(Run(), test::ScriptExhausted);
  EXPECT_EQ(name, "C:\\OTHER.HEX");
  EXPECT_EQ(link.sent, (std::vector<uint8_t>{0x7F}));
}

TEST_F(BulkDumpTest, AFileThatDoesNotOpenOffersQuitRetypeOrPick) {
  // Esc: nothing is sent and the card is given back.
  h.Key(keys::kEnter).Key(keys::kEsc);
  on_step = [this] {
    if (!seen && h.Row(2).find("can not be opened") != std::string::npos) {
      seen = true;
      const std::string quit = " Press  <ESC>  to Quit  \"never mind\". ";
      const std::string retry = " Press <ENTER> to Try Again new name. ";
      const std::string pick = " Press any other key to gather and pick . . . ";
      const std::string gone = "C:\\DUMP.HEX can not be opened ! ";
      EXPECT_EQ(h.Text(2, CenterCol(gone), static_cast<int>(gone.size())), gone);
      EXPECT_EQ(h.Text(4, CenterCol(quit), static_cast<int>(quit.size())), quit);
      EXPECT_EQ(h.Attr(4, CenterCol(quit)), 0x4E);
      EXPECT_EQ(h.Text(5, CenterCol(retry), static_cast<int>(retry.size())), retry);
      EXPECT_EQ(h.Text(6, CenterCol(pick), static_cast<int>(pick.size())), pick);
      EXPECT_EQ(h.Attr(6, CenterCol(pick)), 0x4F);
    }
  };
  Run();
  EXPECT_TRUE(link.sent.empty());
  EXPECT_TRUE(seen) << "the choice screen was never seen";
  on_step = nullptr;
  ExpectCardReleased();
  EXPECT_TRUE(h.input.Exhausted());

  // Enter: a new name is typed and sent.
  h.drive_c.Write("B.HEX", "0B");
  h.Key(keys::kEnter).Key(keys::kEnter).Type("C:\\B.HEX").Key(keys::kEnter);
  EXPECT_THROW(Run(), test::ScriptExhausted);
  EXPECT_EQ(name, "C:\\B.HEX");
  EXPECT_EQ(link.sent, (std::vector<uint8_t>{0x0B}));

  // Any other key: the picker gets the root's .HEX files and its choice is sent.
  link.sent.clear();
  name = "C:\\NONE.HEX";
  h.drive_c.Write("P.HEX", "0C");
  pick_answer = "C:\\P.HEX";
  h.Key(keys::kEnter).Key(keys::ForChar('g'));
  EXPECT_THROW(Run(), test::ScriptExhausted);
  EXPECT_EQ(picks, (std::vector<std::string>{"C:\\*.HEX"}));
  EXPECT_EQ(name, "C:\\P.HEX");
  EXPECT_EQ(link.sent, (std::vector<uint8_t>{0x0C}));
}

TEST_F(BulkDumpTest, NothingHappensWithoutACard) {
  card_settings.available = false;
  h.drive_c.Write("DUMP.HEX", "01");
  Run();
  EXPECT_TRUE(link.sent.empty());
  EXPECT_FALSE(driver.is_open());
}

TEST_F(BulkDumpTest, DelayListOffersZeroTo127) {
  struct Case {
    const char* what;
    std::vector<uint16_t> keys;
    int16_t before;
    int16_t after;
  };
  const std::vector<Case> cases = {
      {"five steps down",
       {keys::kDown, keys::kDown, keys::kDown, keys::kDown, keys::kDown, keys::kEnter},
       9,
       5},
      {"the first item", {keys::kEnter}, 9, 0},
      {"the last item", {keys::kEnd, keys::kEnter}, 0, 127},
      {"Esc keeps the old value", {keys::kDown, keys::kEsc}, 42, 42},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const uint16_t k : c.keys) h.Key(k);
    int16_t delay = c.before;
    PickDelay(console, delay, "Byte");
    EXPECT_EQ(delay, c.after);
    EXPECT_TRUE(h.input.Exhausted());
  }
}

TEST_F(BulkDumpTest, DelayListShowsItsItemsAndHeadings) {
  h.Key(keys::kEsc);
  on_step = [this] {
    if (!seen && h.Text(6, 60, 3) == "  0") {
      seen = true;
      EXPECT_EQ(h.Text(7, 60, 3), "  1");
      EXPECT_EQ(h.Text(23, 60, 3), " 17");
      EXPECT_NE(h.Row(5).find(" F7 "), std::string::npos) << h.Row(5);
      EXPECT_NE(h.Screen().find(" MS "), std::string::npos);
    }
  };
  int16_t delay = 3;
  PickDelay(console, delay, " F7 ");
  EXPECT_TRUE(seen) << "the list was never seen";
  EXPECT_EQ(delay, 3);
}

}  // namespace
}  // namespace vz::tools

namespace vz::tools {
namespace {

// A .syx file goes out byte for byte, F7 delays included, as its HEX form would.
TEST_F(BulkDumpTest, SendsASyxFileAsItStands) {
  name = "C:\\PATCH.SYX";
  f7_delay = 50;
  h.drive_c.Write("PATCH.SYX", std::string("\xF0\x41\x10\xF7\xF0\x43\x00\xF7", 8));
  RunToSummary();
  EXPECT_EQ(link.sent, (std::vector<uint8_t>{0xF0, 0x41, 0x10, 0xF7, 0xF0, 0x43, 0x00, 0xF7}));
  ASSERT_EQ(link.sent_at_us.size(), 8u);
  EXPECT_GE(link.sent_at_us[4] - link.sent_at_us[3], 50'000u);  // the F7 delay
  EXPECT_NE(h.Screen().find("Total bytes sent ->           8"), std::string::npos) << h.Screen();
  ExpectCardReleased();
}

}  // namespace
}  // namespace vz::tools
