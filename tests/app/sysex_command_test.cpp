// The ten-byte SysEx editor and sender on an emulated card: the editing keys and their
// wrap-round, the screen with its labels, what goes out on the wire, Esc, a missing card, and
// the catch of an answer that starts while the message is still leaving.
#include "midi_tools/sysex_command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "midi_driver/midi_driver.h"
#include "pc/keys.h"
#include "pc/mpu401.h"
#include "support/fake_midi_link.h"
#include "support/headless.h"
#include "support/uart_wire.h"

namespace vz::tools {
namespace {

namespace keys = pc::keys;
constexpr uint16_t kPlus = 0x0D2B, kMinus = 0x0C2D;

// The editor alone, fed keys: the message it leaves and how it ended.
struct EditCase {
  const char* name;
  std::vector<uint16_t> keys;
  EditEnd end;
  TenBytes message;
};

TenBytes With(std::initializer_list<std::pair<size_t, uint8_t>> changes) {
  TenBytes m = kTenByteStart;
  for (const auto& [index, value] : changes) m[index] = value;
  return m;
}

TEST(EditTenBytes, KeysEditMoveSendAndQuit) {
  std::vector<uint16_t> to_prompt(8, keys::kDown);  // bytes 2..9, the eighth Down asks
  std::vector<uint16_t> f7_on_byte2(30, keys::kPgUp);  // 06h + 240 = F6h
  f7_on_byte2.push_back(kPlus);
  f7_on_byte2.push_back(keys::kRight);
  std::vector<EditCase> cases = {
      {"right sends at once", {keys::kRight}, EditEnd::kSend, kTenByteStart},
      {"esc quits", {kPlus, keys::kEsc}, EditEnd::kQuit, With({{1, 0x07}})},
      {"pgdn on 03h gives FBh",
       {keys::kDown, kMinus, kMinus, keys::kPgDn, keys::kRight},
       EditEnd::kSend,
       With({{2, 0xFB}})},
      {"+ on FFh gives 00h, pgup adds 8",
       {keys::kDown, keys::kDown, keys::kDown, kMinus, kPlus, kPlus, keys::kUp, keys::kPgUp,
        keys::kRight},
       EditEnd::kSend,
       With({{3, 0x38}, {4, 0x01}})},
      {"up on byte 2 goes round to byte 9", {keys::kUp, kPlus, keys::kRight}, EditEnd::kSend,
       With({{8, 0x01}})},
      {"enter moves on like down", {keys::kEnter, kPlus, keys::kRight}, EditEnd::kSend,
       With({{2, 0x06}})},
      {"other keys are ignored", {keys::Letter('x'), keys::kF5, keys::kRight}, EditEnd::kSend,
       kTenByteStart},
      {"any value goes, F7 included", f7_on_byte2, EditEnd::kSend, With({{1, 0xF7}})},
  };
  std::vector<uint16_t> prompt_enter = to_prompt;
  prompt_enter.push_back(keys::kEnter);
  cases.push_back({"enter at the prompt sends", prompt_enter, EditEnd::kSend, kTenByteStart});
  std::vector<uint16_t> prompt_right = to_prompt;
  prompt_right.push_back(keys::kRight);
  cases.push_back({"right at the prompt sends", prompt_right, EditEnd::kSend, kTenByteStart});
  std::vector<uint16_t> prompt_esc = to_prompt;
  prompt_esc.insert(prompt_esc.end(), {keys::Letter('q'), keys::kEsc});
  cases.push_back({"esc at the prompt quits", prompt_esc, EditEnd::kQuit, kTenByteStart});
  std::vector<uint16_t> prompt_up = to_prompt;
  prompt_up.insert(prompt_up.end(), {keys::kUp, kPlus, keys::kDown, keys::kEnter});
  cases.push_back({"up at the prompt edits byte 9 again", prompt_up, EditEnd::kSend,
                   With({{8, 0x01}})});

  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    test::Headless h;
    console::Console console{h.machine};
    for (uint16_t key : c.keys) h.Key(key);
    TenBytes message{};
    EXPECT_EQ(EditTenBytes(console, message), c.end);
    EXPECT_EQ(message, c.message);
    EXPECT_TRUE(h.input.Exhausted());
  }
}

TEST(EditTenBytes, TheScreenWithTheSelectedLabelOnly) {
  test::Headless h;
  console::Console console{h.machine};
  console.screen().SetTextAttr(7);
  h.Key(keys::kDown).Key(kPlus).Key(keys::kEsc);  // on byte 3, now 06h
  TenBytes message{};
  EditTenBytes(console, message);

  EXPECT_EQ(h.Text(1, 20, 42), " Create Ten Byte System Exclusive Message ");
  EXPECT_EQ(h.Attr(1, 20), 0x20);
  EXPECT_EQ(h.Char(2, 28), 0x18);
  EXPECT_EQ(h.Char(2, 30), 0x19);
  EXPECT_EQ(h.Attr(2, 28), 15);
  EXPECT_EQ(h.Text(3, 15, 52), "+  -  PGUP PGDN to increment/decrement selected byte");
  EXPECT_EQ(h.Text(4, 31, 20), " HEX   BINARY   DEC ");
  EXPECT_EQ(h.Attr(4, 31), 0x2E);
  EXPECT_EQ(h.Text(5, 3, 26), "   \"F0\"   System Exclusive");
  EXPECT_EQ(h.Char(5, 31), 0x10);
  EXPECT_EQ(h.Text(5, 32, 18), " F0  11110000  240");
  EXPECT_EQ(h.Attr(5, 3), 0x20);
  // Byte 2 was left with Down: its label blanked in attribute 15, its value stays.
  EXPECT_EQ(h.Text(6, 3, 29), std::string(29, ' '));
  EXPECT_EQ(h.Attr(6, 3), 15);
  EXPECT_EQ(h.Text(6, 33, 17), "06  00000110    6");
  // Byte 3 was left with Esc: its label stays in A0h.
  EXPECT_EQ(h.Text(7, 3, 28), "      Product ID  3rd byte -");
  EXPECT_EQ(h.Char(7, 31), 0x10);
  EXPECT_EQ(h.Attr(7, 3), 0xA0);
  EXPECT_EQ(h.Text(7, 33, 17), "06  00000110    6");
  EXPECT_EQ(h.Attr(7, 33), 7);
  EXPECT_EQ(h.Text(8, 33, 3), "   ");  // not reached yet
  EXPECT_EQ(h.Text(14, 3, 48), "   \"F7\"     End of Message -\xE2\x96\xBA F7  11110111  247 ");
  EXPECT_EQ(h.Text(20, 7, 25), "System Exclusive Message ");
  EXPECT_EQ(h.Text(20, 34, 29), "F0 06 06 30 00 00 00 00 00 F7");
  const int rows = h.machine.video.rows();
  EXPECT_EQ(h.Text(rows - 1, 24, 34), " <right arrow> \xE2\x96\xBA to send message. ");
  EXPECT_EQ(h.Attr(rows - 1, 24), 0x70);
  EXPECT_EQ(h.Text(rows, 36, 10), " ESC=QUIT ");
}

TEST(EditTenBytes, TheSendPromptAfterByteNine) {
  test::Headless h;
  console::Console console{h.machine};
  for (int i = 0; i < 8; ++i) h.Key(keys::kDown);
  h.Key(keys::kEsc);
  TenBytes message{};
  EditTenBytes(console, message);
  const int length = 45;  // " Press ENTER or > to send message, ^ to edit."
  const int rows = h.machine.video.rows();
  const int col = 41 - length / 2;
  EXPECT_EQ(h.Text(rows - 1, col, length),
            " Press ENTER or \xE2\x96\xBA to send message, \xE2\x86\x91 to edit.");
  EXPECT_EQ(h.Attr(rows - 1, col), 15);
}

TEST(ByteTexts, ValueAndLabels) {
  EXPECT_EQ(ByteValueText(0x00), "00  00000000    0");
  EXPECT_EQ(ByteValueText(0xA5), "A5  10100101  165");
  for (int byte = 2; byte <= 9; ++byte) EXPECT_EQ(ByteLabel(byte).size(), 29u);
  EXPECT_EQ(ByteLabel(2), " Manufacturer ID  2nd byte -\x10");
}

// A wire that stays silent until the card is in UART mode, and a device on it that answers
// once it has seen the third byte of the message: the answer starts while the rest still
// goes out.
class AnsweringLink : public test::UartWireLink {
 public:
  using UartWireLink::UartWireLink;
  void SendAhead(uint8_t byte, uint64_t ahead_us) override {
    UartWireLink::SendAhead(byte, ahead_us);
    if (sent.size() == answer_after) Arrive(answer);
  }
  size_t answer_after = ~size_t{0};
  std::vector<uint8_t> answer;
};

constexpr uint64_t kStepUs = 40;

class SysExCommandTest : public ::testing::Test {
 protected:
  SysExCommandTest() {
    link.card = &card;
    console::SetUpMouse(console);
  }
  void Run(bool catch_reply) {
    SysExCommand(console, driver, card_settings, catch_reply, logged_drive, current_file,
                 [this](const std::string& name) { scanned = name; });
  }

  test::Headless h;
  console::Console console{h.machine};
  AnsweringLink link{&h.clock};
  pc::Mpu401 card{h.machine, &link};
  midi::MidiDriver driver{h.machine};
  ToolCard card_settings{true, 0x330, 2};
  char logged_drive = 'C';
  std::string current_file = "C:\\ANSWER.HEX";
  midi::ByteHandler sending_seen_handler = midi::ByteHandler::kIgnore;
  std::string scanned;  // the file the viewer was asked to open
  test::SafePointSteps steps{h, kStepUs, [this] {
    if (card.uart_mode() && !link.sent.empty() && link.sent.size() < 10) {
      sending_seen_handler = driver.handler();
    }
  }};
};

TEST_F(SysExCommandTest, SendOnlyPutsTheTenBytesOnTheWireAfterUartMode) {
  h.Key(keys::kRight);
  Run(false);
  EXPECT_EQ(link.sent, (std::vector<uint8_t>{0xF0, 0x06, 0x05, 0x30, 0, 0, 0, 0, 0, 0xF7}));
  EXPECT_EQ(sending_seen_handler, midi::ByteHandler::kBuffer);
  EXPECT_FALSE(driver.is_open());
  EXPECT_FALSE(card.uart_mode());
  EXPECT_EQ(driver.handler(), midi::ByteHandler::kIgnore);
  EXPECT_EQ(h.Text(1, 1, 40), std::string(40, ' '));  // the screen cleared at the end
  EXPECT_TRUE(h.input.Exhausted());
}

TEST_F(SysExCommandTest, TheListingBeepsAndWaitsThenClears) {
  h.display.keep_all = true;
  h.Key(keys::kRight);
  const uint64_t start = h.clock.NowUs();
  Run(false);
  // Nine single beeps and ten at the end; at least 9 x 50 ms + 2 s + 100 ms of waits.
  EXPECT_EQ(h.tones.CountOn(h.tones.tones.empty() ? 0 : h.tones.tones.front().freq_hz), 19);
  EXPECT_GE(h.clock.NowUs() - start, (9 * 50 + 2000 + 100) * 1000u);
  // The listing as it stood before the window was cleared.
  bool listed = false;
  for (const auto& cells : h.display.all) {
    auto text = [&](int row, int col, int n) {
      std::string s;
      for (int i = 0; i < n; ++i) s += static_cast<char>(cells[static_cast<size_t>((row - 1) * 80 + col - 1 + i)].ch);
      return s;
    };
    if (text(1, 1, 18) == "Sending message..." && text(11, 1, 29) == "F7 \x1B  End of System Exclusive") {
      EXPECT_EQ(text(2, 1, 23), "F0 \x1B  System Exclusive ");
      EXPECT_EQ(text(3, 1, 19), "06 \x1B  Manufacturer ");
      EXPECT_EQ(text(4, 1, 17), "05 \x1B  Product ID ");
      EXPECT_EQ(text(5, 1, 3), "30 ");
      EXPECT_EQ(cells[static_cast<size_t>(1 * 80)].attr, 12);
      listed = true;
    }
  }
  EXPECT_TRUE(listed);
}

TEST_F(SysExCommandTest, EscSendsNothingAndGivesTheCardBack) {
  h.Key(keys::kDown).Key(keys::kEsc);
  Run(true);
  EXPECT_TRUE(link.sent.empty());
  EXPECT_FALSE(driver.is_open());
  EXPECT_FALSE(card.uart_mode());
}

TEST_F(SysExCommandTest, NothingWithoutACardAndTheErrorLineWhenItDoesNotOpen) {
  card_settings.available = false;
  Run(true);
  EXPECT_TRUE(link.sent.empty());
  EXPECT_EQ(h.Text(1, 1, 10), std::string(10, ' '));

  card_settings = {true, 0x300, 5};  // no card there
  Run(true);
  EXPECT_NE(h.Screen().find("ERROR OPENING MIDI...0300 5"), std::string::npos) << h.Screen();
}

TEST_F(SysExCommandTest, TheCatchKeepsAnAnswerThatStartsWhileTheMessageStillLeaves) {
  link.answer_after = 3;
  link.answer = {0xF0, 0x06, 0x05, 0x12, 0x34, 0x56, 0xF7};
  // Send at once; the file does not exist yet; stop long after the listing; then scan it.
  h.Key(keys::kRight);
  h.Key(keys::ForChar(' '), 10'000).Key(keys::ForChar('x'), 11'000).Key(keys::ForChar('y'),
                                                                          11'100);
  Run(true);
  EXPECT_EQ(link.sent, (std::vector<uint8_t>{0xF0, 0x06, 0x05, 0x30, 0, 0, 0, 0, 0, 0xF7}));
  EXPECT_EQ(h.drive_c.Read("ANSWER.HEX"), "F0 06 05 12 34 56 F7 \r\n");
  EXPECT_FALSE(driver.is_open());
  EXPECT_FALSE(card.uart_mode());
  const std::string question = " Scan through HEX file C:\\ANSWER.HEX ?  (Y/N) ";
  EXPECT_EQ(h.Text(2, 41 - static_cast<int>(question.size()) / 2,
                   static_cast<int>(question.size())),
            question);
  EXPECT_TRUE(h.input.Exhausted());  // x was no answer; y was
  EXPECT_EQ(scanned, "C:\\ANSWER.HEX");
}

TEST_F(SysExCommandTest, TheCatchLeavesAtTheFileChoiceWithEscAndClosesTheCard) {
  h.drive_c.Write("ANSWER.HEX", "old");
  h.Key(keys::kRight).Key(keys::kEsc);
  Run(true);
  EXPECT_TRUE(link.sent.empty());
  EXPECT_EQ(h.drive_c.Read("ANSWER.HEX"), "old");
  EXPECT_FALSE(driver.is_open());
}

}  // namespace
}  // namespace vz::tools
