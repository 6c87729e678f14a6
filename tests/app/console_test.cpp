// The console services: PromptLine, Beep, FlushKeyboard, SetUpMouse and the alert screen.
#include "console/console.h"

#include <gtest/gtest.h>

#include <vector>

#include "console/standard_colors.h"
#include "pc/keys.h"
#include "support/headless.h"

namespace vz::console {
namespace {

namespace keys = pc::keys;

class ConsoleTest : public ::testing::Test {
 protected:
  // What the display showed at its last presentation.
  pc::Cell Shown(int row, int col) const {
    return h.display.last[static_cast<size_t>((row - 1) * 80 + col - 1)];
  }
  std::string ShownText(int row, int col, int length) const {
    std::string out;
    for (int c = col; c < col + length; ++c) out += static_cast<char>(Shown(row, c).ch);
    return out;
  }

  test::Headless h;
  Console console{h.machine};
};

TEST_F(ConsoleTest, PromptLineEditsAndBlanksItsRow) {
  struct Case {
    const char* name;
    std::string proposal;
    std::vector<uint16_t> keys;
    std::string result;
  } cases[] = {
      {"esc keeps the text", "C:\\OLD.HEX", {keys::Letter('x'), keys::kEsc}, "C:\\OLD.HEX"},
      {"typed name in capitals", "C:\\OLD.HEX", {}, "A:\\X.HEX"},
      {"editing key first keeps the proposal",
       "C:\\A.HEX",
       {keys::kHome, keys::kRight, keys::kRight, keys::kRight, keys::Letter('b'), keys::kEnter},
       "C:\\BA.HEX"},
      {"blanks around the text go",
       "",
       {keys::ForChar(' '), keys::Letter('q'), keys::ForChar(' '), keys::kEnter},
       "Q"},
  };
  for (const auto& c : cases) {
    test::Headless fresh;
    Console con(fresh.machine);
    con.screen().FillRect({1, 1, 80, 25}, '#', 0x1F);
    if (c.keys.empty()) {
      fresh.Type("a:\\x.hex").Key(keys::kEnter);
    } else {
      for (uint16_t k : c.keys) fresh.Key(k);
    }
    std::string text = c.proposal;
    PromptLine(con, " View File:", text, 5, 1, 50, 40);
    EXPECT_EQ(text, c.result) << c.name;
    // The whole row is character 0 in 07h afterwards; the rows around it are untouched.
    for (int col = 1; col <= 80; ++col) {
      ASSERT_EQ(fresh.Char(5, col), 0) << c.name << " column " << col;
      ASSERT_EQ(fresh.Attr(5, col), 0x07) << c.name << " column " << col;
    }
    EXPECT_EQ(fresh.Char(4, 80), '#');
    EXPECT_EQ(fresh.Char(6, 1), '#');
  }
}

TEST_F(ConsoleTest, PromptLineAwayFromColumnOneBlanksOnlyItsRowEnd) {
  console.screen().FillRect({1, 1, 80, 25}, '#', 0x1F);
  h.Key(keys::kEsc);
  std::string text = "X";
  PromptLine(console, " Name:", text, 10, 30, 20, 40);
  EXPECT_EQ(h.Text(10, 1, 29), std::string(29, '#'));
  for (int col = 30; col <= 80; ++col) ASSERT_EQ(h.Char(10, col), 0) << col;
  EXPECT_EQ(h.Text(11, 1, 80), std::string(80, '#'));
}

TEST_F(ConsoleTest, PromptLineFieldWidthAndColours) {
  struct Case {
    uint8_t max_length, width;
    int field_columns;
  } cases[] = {{20, 40, 21}, {50, 40, 40}, {4, 4, 5}};
  for (const auto& c : cases) {
    test::Headless fresh;
    Console con(fresh.machine);
    con.screen().FillRect({1, 1, 80, 25}, '#', 0x1F);
    fresh.Key(keys::kEsc, 5);  // later, so the prompt is presented while it waits
    std::string text = "AB";
    PromptLine(con, "Enter New File Name:", text, 25, 1, c.max_length, c.width);
    const auto shown = [&](int col) {
      return fresh.display.last[static_cast<size_t>(24 * 80 + col - 1)];
    };
    const int field = 21;  // right after the 20-character prompt
    EXPECT_EQ(shown(1).attr, 0x40);
    EXPECT_EQ(shown(20).ch, ':');
    EXPECT_EQ(shown(field).ch, 'A');
    EXPECT_EQ(shown(field).attr, 0x02);
    EXPECT_EQ(shown(field + c.field_columns - 1).attr, 0x02) << int{c.max_length};
    EXPECT_EQ(shown(field + c.field_columns).ch, '#') << int{c.max_length};
    EXPECT_EQ(fresh.machine.video.cursor_visible(), true);
  }
}

TEST_F(ConsoleTest, PromptLineMonochromeColours) {
  h.machine.video.SetColour(false);
  h.Key(keys::kEsc, 5);
  std::string text;
  PromptLine(console, "P:", text, 2, 1, 10, 10);
  EXPECT_EQ(Shown(2, 1).attr, 0x07);
  EXPECT_EQ(Shown(2, 3).attr, 0x0F);
}

TEST_F(ConsoleTest, BeepSoundsCountTonesOfTenMilliseconds) {
  struct Case {
    int16_t count;
    int tones;
  } cases[] = {{0, 0}, {-3, 0}, {1, 1}, {6, 6}, {20, 20}};
  for (const auto& c : cases) {
    test::Headless fresh;
    const uint64_t start = fresh.clock.NowUs();
    Beep(fresh.machine, c.count);
    EXPECT_EQ(fresh.tones.CountOn(4000), c.tones) << c.count;
    EXPECT_EQ(fresh.tones.tones.size(), static_cast<size_t>(2 * c.tones)) << c.count;
    EXPECT_EQ(fresh.clock.NowUs() - start, static_cast<uint64_t>(c.tones) * 10'000) << c.count;
    for (size_t i = 0; i + 1 < fresh.tones.tones.size(); i += 2) {
      EXPECT_EQ(fresh.tones.tones[i + 1].at_us - fresh.tones.tones[i].at_us, 10'000u);
      EXPECT_EQ(fresh.tones.tones[i + 1].freq_hz, 0u);
    }
  }
}

TEST_F(ConsoleTest, FlushKeyboardEmptiesTheBufferWithoutWaiting) {
  FlushKeyboard(console);  // empty: returns at once (a wait would end the script)
  h.Key(keys::kUp).Key(keys::kDown).Key(keys::kEnter);
  ASSERT_TRUE(h.machine.KeyWaiting());
  FlushKeyboard(console);
  EXPECT_FALSE(h.machine.KeyWaiting());
  EXPECT_TRUE(h.input.Exhausted());
  h.Key(keys::kF1, 100);  // not yet arrived: stays for later
  FlushKeyboard(console);
  EXPECT_EQ(h.machine.ReadKey(), keys::kF1);
}

TEST_F(ConsoleTest, SetUpMouseShowsTheNotePointer) {
  SetUpMouse(console);
  EXPECT_TRUE(h.machine.mouse.visible());
  EXPECT_EQ(h.machine.mouse.screen_mask(), 0x0000);
  EXPECT_EQ(h.machine.mouse.cursor_mask(), 0x8C0E);
  EXPECT_TRUE(console.input().mouse().events);
  EXPECT_TRUE(console.input().mouse().menu);
  EXPECT_TRUE(console.input().mouse().pick_list);
  EXPECT_TRUE(console.input().mouse().editor);
  EXPECT_TRUE(console.input().mouse().browser);
  h.MoveMouse(30, 100);  // past the screen: held at its edge
  h.machine.PressWaiting();
  EXPECT_EQ(h.machine.mouse.row(), 24);
  EXPECT_EQ(h.machine.mouse.col(), 79);

  test::Headless mono;
  mono.machine.video.SetColour(false);
  Console mono_console(mono.machine);
  SetUpMouse(mono_console);
  EXPECT_EQ(mono.machine.mouse.cursor_mask(), 0x700E);

  test::Headless none(pc::Adapter::kVga, /*mouse_present=*/false);
  Console plain(none.machine);
  SetUpMouse(plain);
  EXPECT_FALSE(none.machine.mouse.visible());
  EXPECT_FALSE(plain.input().mouse().events);
  EXPECT_FALSE(plain.input().mouse().menu);
}

TEST_F(ConsoleTest, AlertScreenShowsTheMessageUntilAKeyAndDiscardsIt) {
  console.alert_message = "Printer out of paper";
  h.Key(keys::Letter('q'), 100);  // after the 60 ms of beeping, so the alert is presented
  ShowAlertScreen(console);
  SCOPED_TRACE(h.Screen());
  // While it waited: red everywhere, the message centred on row 3, the request on row 5.
  const std::string message = "   Printer out of paper    ";  // 27 characters
  const int message_col = 41 - static_cast<int>(message.size()) / 2;
  EXPECT_EQ(ShownText(3, message_col, static_cast<int>(message.size())), message);
  EXPECT_EQ(Shown(3, message_col).attr, 0x4E);
  EXPECT_EQ(Shown(3, message_col - 1).ch, 0);
  EXPECT_EQ(Shown(3, message_col - 1).attr, 0x40);
  const std::string request = " press any key or mouse click... ";
  EXPECT_EQ(ShownText(5, 41 - 33 / 2, 33), request);
  EXPECT_EQ(Shown(5, 25).attr, 0x4F);
  for (int row : {1, 2, 4, 25}) {
    for (int col = 1; col <= 80; ++col) {
      ASSERT_EQ(Shown(row, col).attr, 0x40) << row << "," << col;
      ASSERT_EQ(Shown(row, col).ch, 0) << row << "," << col;
    }
  }
  EXPECT_EQ(h.tones.CountOn(4000), 6);
  // Afterwards: the key is gone, the screen is clear and the pointer shows.
  EXPECT_FALSE(h.machine.KeyWaiting());
  EXPECT_EQ(h.Char(3, message_col + 4), ' ');
  EXPECT_EQ(h.Attr(3, message_col + 4), 0x07);
}

TEST_F(ConsoleTest, AlertScreenEndsOnAClickThatDoesNotReachTheMenu) {
  SetUpMouse(console);
  h.machine.mouse.Hide();
  h.input.Add(
      {test::ScriptStep::Kind::kButtons, 0, 0, 0, pc::buttons::kLeft, h.clock.NowUs() + 100000});
  h.input.Add({test::ScriptStep::Kind::kButtons, 0, 0, 0, 0, h.clock.NowUs() + 101000});
  ShowAlertScreen(console);
  EXPECT_FALSE(console.input().KeyOrButtonWaiting());
  EXPECT_TRUE(h.machine.mouse.visible());
}

}  // namespace
}  // namespace vz::console
