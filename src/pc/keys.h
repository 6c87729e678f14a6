// BIOS keystrokes: scan code in the high byte, character in the low byte.
#pragma once

#include <cstdint>

namespace vz::pc::keys {

constexpr uint16_t kEsc = 0x011B;
constexpr uint16_t kEnter = 0x1C0D;
constexpr uint16_t kTab = 0x0F09;
constexpr uint16_t kShiftTab = 0x0F00;
constexpr uint16_t kBackspace = 0x0E08;
constexpr uint16_t kCtrlBackspace = 0x0E7F;
constexpr uint16_t kF1 = 0x3B00;
constexpr uint16_t kF2 = 0x3C00;
constexpr uint16_t kF3 = 0x3D00;
constexpr uint16_t kF4 = 0x3E00;
constexpr uint16_t kF5 = 0x3F00;
constexpr uint16_t kF6 = 0x4000;
constexpr uint16_t kF7 = 0x4100;
constexpr uint16_t kF8 = 0x4200;
constexpr uint16_t kF9 = 0x4300;
constexpr uint16_t kF10 = 0x4400;
constexpr uint16_t kUp = 0x4800;
constexpr uint16_t kDown = 0x5000;
constexpr uint16_t kLeft = 0x4B00;
constexpr uint16_t kRight = 0x4D00;
constexpr uint16_t kPgUp = 0x4900;
constexpr uint16_t kPgDn = 0x5100;
constexpr uint16_t kHome = 0x4700;
constexpr uint16_t kEnd = 0x4F00;
constexpr uint16_t kIns = 0x5200;
constexpr uint16_t kDel = 0x5300;
constexpr uint16_t kCtrlLeft = 0x7300;
constexpr uint16_t kCtrlRight = 0x7400;
constexpr uint16_t kCtrlHome = 0x7700;
constexpr uint16_t kCtrlEnd = 0x7500;
constexpr uint16_t kCtrlPgUp = 0x8400;
constexpr uint16_t kCtrlPgDn = 0x7600;
constexpr uint16_t kCtrlF2 = 0x5F00;
constexpr uint16_t kAltX = 0x2D00;
constexpr uint16_t kAltH = 0x2300;

// Mouse buttons read as keys by the kit.
constexpr uint16_t kMouseLeft = 0xEF00;
constexpr uint16_t kMouseRight = 0xEE00;
constexpr uint16_t kMouseBoth = 0xED00;

// Scan codes of the letters A to Z on a US keyboard.
constexpr uint8_t kLetterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                     0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                     0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

// A plain letter key (either case), a Ctrl-letter (01h-1Ah) and an Alt-letter (character 0).
constexpr uint16_t Letter(char c) {
  const char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  return static_cast<uint16_t>(kLetterScan[upper - 'A'] << 8 | static_cast<uint8_t>(c));
}
constexpr uint16_t Ctrl(char c) {
  const char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  return static_cast<uint16_t>(kLetterScan[upper - 'A'] << 8 | (upper - 'A' + 1));
}
constexpr uint16_t Alt(char c) {
  const char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  return static_cast<uint16_t>(kLetterScan[upper - 'A'] << 8);
}

// The keystroke a US keyboard gives for a printable ASCII character.
uint16_t ForChar(char c);

constexpr uint8_t Char(uint16_t key) { return static_cast<uint8_t>(key & 0xFF); }
constexpr uint8_t Scan(uint16_t key) { return static_cast<uint8_t>(key >> 8); }

}  // namespace vz::pc::keys
