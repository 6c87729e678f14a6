// Keystrokes for printable characters, so the terminal and test scripts can type text.
#include "pc/keys.h"

namespace vz::pc::keys {

uint16_t ForChar(char c) {
  const auto uc = static_cast<unsigned char>(c);
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return Letter(c);
  // Scan codes of the main block, unshifted and shifted forms sharing a key.
  static constexpr struct {
    char plain, shifted;
    uint8_t scan;
  } kKeys[] = {{'1', '!', 0x02}, {'2', '@', 0x03}, {'3', '#', 0x04}, {'4', '$', 0x05},
               {'5', '%', 0x06}, {'6', '^', 0x07}, {'7', '&', 0x08}, {'8', '*', 0x09},
               {'9', '(', 0x0A}, {'0', ')', 0x0B}, {'-', '_', 0x0C}, {'=', '+', 0x0D},
               {'[', '{', 0x1A}, {']', '}', 0x1B}, {';', ':', 0x27}, {'\'', '"', 0x28},
               {'`', '~', 0x29}, {'\\', '|', 0x2B}, {',', '<', 0x33}, {'.', '>', 0x34},
               {'/', '?', 0x35}, {' ', ' ', 0x39}};
  for (const auto& k : kKeys) {
    if (c == k.plain || c == k.shifted) return static_cast<uint16_t>(k.scan << 8 | uc);
  }
  if (c == '\r') return kEnter;
  if (c == 27) return kEsc;
  if (c == '\t') return kTab;
  if (c == 8) return kBackspace;
  return uc;  // characters without a key of their own arrive with scan code 0, as Alt-numpad gives
}

}  // namespace vz::pc::keys
