// The Program Change sender: its screen, the two number editors and the message.
#include "midi_tools/program_change.h"

#include <cstdio>

#include "midi_tools/card_session.h"
#include "pc/machine.h"

namespace vz::tools {

namespace {

constexpr uint8_t kTitleAttr = 0x2F;
constexpr uint8_t kTextAttr = 15;
constexpr uint8_t kLabelAttr = 0x20;
constexpr uint8_t kQuitAttr = 0x70;

constexpr uint8_t kScanUp = 0x48, kScanDown = 0x50, kScanPgUp = 0x49, kScanPgDn = 0x51;
constexpr uint8_t kScanEnter = 0x1C;
constexpr uint8_t kCharEsc = 0x1B;

constexpr uint8_t kProgramChange = 0xC0;
// After the second byte, a short wait so it has left the card before the card is closed
// (a byte takes 320 us on the wire).
constexpr uint32_t kAfterSendPauseMs = 1;

// What differs between the channel and the program editor.
struct NumberField {
  std::string_view label;
  int label_col;
  int number_col;
  int16_t highest;
  int16_t page_step;
  uint8_t width;
};

constexpr NumberField kChannelField{" Midi Channel (1-16) \xAF", 15, 37, 16, 4, 2};
constexpr NumberField kProgramField{" Program Number (1-128) \xAF", 40, 65, 128, 8, 3};

int HalfRow(const toolkit::Screen& screen) {
  return screen.Rows() / 2;
}

std::string RightAligned(int16_t number, int width) {
  std::string text = std::to_string(number);
  if (static_cast<int>(text.size()) < width)
    text.insert(0, static_cast<size_t>(width) - text.size(), ' ');
  return text;
}

void ApplyKey(uint16_t key, const NumberField& field, int16_t& number) {
  const uint8_t ch = key & 0xFF;
  const uint8_t scan = key >> 8;
  if (ch == '+' || scan == kScanUp) {
    number += 1;
  } else if (scan == kScanPgUp) {
    number += field.page_step;
  } else if (ch == '-' || scan == kScanDown) {
    number -= 1;
  } else if (scan == kScanPgDn) {
    number -= field.page_step;
  }
}

void EditNumber(console::Console& console, const NumberField& field, int16_t& number,
                std::string& text, uint16_t& last_key) {
  auto& screen = console.screen();
  const int row = HalfRow(screen);
  number = 1;
  bool apply_key = false;  // the first pass shows the start value only
  for (;;) {
    if (apply_key) ApplyKey(last_key, field, number);
    apply_key = true;
    // The wrap starts again at the other end; it does not keep what went past.
    if (number > field.highest) {
      number = 1;
    } else if (number <= 0) {
      number = field.highest;
    }
    text = RightAligned(number, field.width);
    screen.FastWrite(field.label, row, field.label_col, kLabelAttr);
    screen.FastWrite(text, row, field.number_col, screen.TextAttr());

    last_key = console.input().ReadKey();
    const uint8_t ch = last_key & 0xFF;
    if (ch >= '0' && ch <= '9') {
      // The digit that opened the prompt is not carried into it.
      text.clear();
      console::PromptLine(console, "", text, static_cast<uint8_t>(row),
                          static_cast<uint8_t>(field.number_col), field.width, field.width);
    } else if (ch == kCharEsc) {
      return;
    }
    const bool converted = ConvertNumberText(text, number);
    if ((last_key >> 8) == kScanEnter && converted && number >= 1 && number <= field.highest) {
      return;
    }
  }
}

}  // namespace

bool ConvertNumberText(std::string_view text, int16_t& value) {
  value = 0;
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  if (i == text.size()) return false;
  int result = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    result = result * 10 + (text[i] - '0');
    if (result > 32767) return false;
  }
  value = static_cast<int16_t>(negative ? -result : result);
  return true;
}

void EditChannel(console::Console& console, int16_t& channel, std::string& text,
                 uint16_t& last_key) {
  EditNumber(console, kChannelField, channel, text, last_key);
}

void EditProgram(console::Console& console, int16_t& program, std::string& text,
                 uint16_t& last_key) {
  EditNumber(console, kProgramField, program, text, last_key);
}

void SendProgramChange(console::Console& console, midi::MidiDriver& driver, const ToolCard& card) {
  CardSession session(console, driver, card);
  if (!session.Open()) return;
  auto& screen = console.screen();
  const int rows = screen.Rows();

  screen.ClearScreen();
  screen.FastCenter("ADDR:" + FourHexDigits(card.address) + "h  IRQ:" + std::to_string(card.irq),
                    rows - 4, kTextAttr);
  session.StartUart(midi::ByteHandler::kIgnore);
  screen.FastCenter(" VuzOror II    Send MIDI Program Change ", 1, kTitleAttr);
  screen.FastCenter("\x18 \x19 + - PGUP PGDN or enter numbers.", 3, kTextAttr);
  screen.FastCenter(" ESC=QUIT ", rows, kQuitAttr);

  int16_t channel = 1, program = 1;
  std::string channel_text, program_text;
  uint16_t last_key = 0;
  EditChannel(console, channel, channel_text, last_key);
  if ((last_key & 0xFF) == kCharEsc) return;  // the session gives the card back
  EditProgram(console, program, program_text, last_key);
  if ((last_key & 0xFF) == kCharEsc) return;  // the session gives the card back

  screen.FastCenter(" Sending Program " + program_text + " on MIDI Channel " + channel_text,
                    HalfRow(screen) + 4, kTextAttr);
  driver.SendMidiByte(static_cast<uint8_t>(kProgramChange + channel - 1));
  driver.SendMidiByte(static_cast<uint8_t>(program - 1));
  console.machine().DelayMs(kAfterSendPauseMs);
  session.Release();
}

}  // namespace vz::tools
