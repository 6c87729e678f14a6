// The ten-byte System Exclusive editor.
#include "midi_tools/sysex_editor.h"

#include <cstdio>

#include "pc/keys.h"
#include "pc/machine.h"
#include "toolkit/screen.h"

namespace vz::tools {

namespace {

namespace keys = pc::keys;

constexpr uint8_t kTitleAttr = 0x20;
constexpr uint8_t kHelpAttr = 15;
constexpr uint8_t kColumnsAttr = 0x2E;
constexpr uint8_t kFixedByteAttr = 0x20;
constexpr uint8_t kLabelAttr = 0xA0;
constexpr uint8_t kBlankLabelAttr = 15;
constexpr uint8_t kNoticeAttr = 0x70;
constexpr int kColumnsCol = 31;
// The keys by scan code (Up, Down, Right, Enter) and Esc by its character, as the editor
// reads them.
constexpr uint8_t kUpScan = 0x48, kDownScan = 0x50, kRightScan = 0x4D, kEnterScan = 0x1C;
constexpr uint8_t kEscChar = 27;

constexpr std::string_view kLabels[8] = {
    " Manufacturer ID  2nd byte -\x10", "      Product ID  3rd byte -\x10",
    "                  4th byte -\x10", "                  5th byte -\x10",
    "                  6th byte -\x10", "                  7th byte -\x10",
    "                  8th byte -\x10", "                  9th byte -\x10",
};

void DrawValue(toolkit::Screen& screen, int row, int col, uint8_t value,
               const TenBytes& message) {
  screen.FastWrite(ByteValueText(value), row, col, screen.TextAttr());
  screen.FastWrite(MessageLine(message), kMessageRow, kMessageCol, screen.TextAttr());
}

void DrawFixedTexts(toolkit::Screen& screen) {
  const int rows = screen.Rows();
  screen.FastCenter(" Create Ten Byte System Exclusive Message ", 1, kTitleAttr);
  screen.FastCenter("\x18 \x19 to select byte to edit", 2, kHelpAttr);
  screen.FastCenter("+  -  PGUP PGDN to increment/decrement selected byte", 3, kHelpAttr);
  screen.FastWrite(" HEX   BINARY   DEC ", 4, kColumnsCol, kColumnsAttr);
  screen.FastWrite("   \"F0\"   System Exclusive -\x10 F0  11110000  240 ", kFirstByteRow,
                   kLabelCol, kFixedByteAttr);
  screen.FastWrite("   \"F7\"     End of Message -\x10 F7  11110111  247 ", kFirstByteRow + 9,
                   kLabelCol, kFixedByteAttr);
  screen.FastCenter(" <right arrow> \x10 to send message. ", rows - 1, kNoticeAttr);
  screen.FastCenter(" ESC=QUIT ", rows, kNoticeAttr);
}

// The question after byte 9: true to send, false to quit, nullopt to go back to byte 9.
enum class SendAnswer { kSend, kQuit, kBack };
SendAnswer AskToSend(console::Console& console) {
  auto& screen = console.screen();
  const int row = screen.Rows() - 1;
  screen.FastCenter(" Press ENTER or \x10 to send message, \x18 to edit.", row, kHelpAttr);
  for (;;) {
    const uint16_t key = console.machine().ReadKey();
    if (keys::Char(key) == kEscChar) return SendAnswer::kQuit;
    if (keys::Scan(key) == kRightScan || keys::Scan(key) == kEnterScan) return SendAnswer::kSend;
    if (keys::Scan(key) == kUpScan) {
      screen.Fill(row, 1, screen.Cols(), ' ', screen.TextAttr());
      return SendAnswer::kBack;
    }
  }
}

}  // namespace

std::string_view ByteLabel(int byte_number) {
  return kLabels[static_cast<size_t>(byte_number - 2)];
}

std::string ByteValueText(uint8_t value) {
  std::string bits;
  for (int bit = 7; bit >= 0; --bit) bits += ((value >> bit) & 1) ? '1' : '0';
  char text[24];
  std::snprintf(text, sizeof text, "%02X  %s  %3u", value, bits.c_str(), value);
  return text;
}

std::string MessageLine(const TenBytes& message) {
  std::string line = "System Exclusive Message \x10 ";
  for (size_t i = 0; i < message.size(); ++i) {
    char item[4];
    std::snprintf(item, sizeof item, "%02X", message[i]);
    if (i > 0) line += ' ';
    line += item;
  }
  return line;
}

uint16_t EditOneByte(console::Console& console, std::string_view label, int row, int value_col,
                     uint8_t& value, const TenBytes& message) {
  auto& screen = console.screen();
  screen.FastWrite(label, row, kLabelCol, kLabelAttr);
  for (;;) {
    DrawValue(screen, row, value_col, value, message);
    const uint16_t key = console.machine().ReadKey();
    const uint8_t ch = keys::Char(key);
    const uint8_t scan = keys::Scan(key);
    if (ch == kEscChar || scan == kRightScan) return key;
    if (scan == kUpScan || scan == kDownScan || scan == kEnterScan) {
      screen.Fill(row, kLabelCol, kLabelWidth, ' ', kBlankLabelAttr);
      return key;
    }
    if (ch == '+') {
      value = static_cast<uint8_t>(value + 1);
    } else if (ch == '-') {
      value = static_cast<uint8_t>(value - 1);
    } else if (key == keys::kPgUp) {
      value = static_cast<uint8_t>(value + 8);
    } else if (key == keys::kPgDn) {
      value = static_cast<uint8_t>(value - 8);
    }
  }
}

EditEnd EditTenBytes(console::Console& console, TenBytes& message) {
  auto& screen = console.screen();
  message = kTenByteStart;
  DrawFixedTexts(screen);
  int byte = 2;
  for (;;) {
    const uint16_t key = EditOneByte(console, ByteLabel(byte), kFirstByteRow + byte - 1,
                                     kValueCol, message[static_cast<size_t>(byte - 1)], message);
    if (keys::Char(key) == kEscChar) return EditEnd::kQuit;
    if (keys::Scan(key) == kRightScan) return EditEnd::kSend;
    if (keys::Scan(key) == kUpScan) {
      byte = byte == 2 ? 9 : byte - 1;
      continue;
    }
    if (byte < 9) {
      ++byte;
      continue;
    }
    switch (AskToSend(console)) {
      case SendAnswer::kSend:
        return EditEnd::kSend;
      case SendAnswer::kQuit:
        return EditEnd::kQuit;
      case SendAnswer::kBack:
        break;  // byte 9 again
    }
  }
}

}  // namespace vz::tools
