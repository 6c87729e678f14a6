// Terminal bytes to BIOS keystrokes. Function and cursor keys come in the xterm, VT220,
// linux-console and rxvt forms; a modifier parameter (CSI 1;5C) or an rxvt suffix (^ $ @)
// selects the Ctrl, Alt or Shift code the BIOS has for that key.
#include "host/key_decoder.h"

#include <algorithm>
#include <array>

#include "host/cp437.h"
#include "pc/keys.h"
#include "pc/mouse.h"

namespace vz::host {

namespace {

constexpr char kEscChar = '\x1b';
constexpr size_t kMaxSequence = 64;    // longer "sequences" are noise and are dropped
constexpr size_t kMaxOscString = 512;  // terminal replies such as colour reports

struct Mods {
  bool shift = false, alt = false, ctrl = false;
};

// xterm's modifier parameter: 1 + (1 shift, 2 alt, 4 ctrl, 8 meta).
Mods ModsFromParam(int param) {
  Mods m;
  if (param < 2) return m;
  const int bits = param - 1;
  m.shift = (bits & 1) != 0;
  m.alt = (bits & 2) != 0 || (bits & 8) != 0;
  m.ctrl = (bits & 4) != 0;
  return m;
}

uint16_t Scan(uint8_t scan) {
  return static_cast<uint16_t>(scan << 8);
}

enum class Grey { kHome, kUp, kPgUp, kLeft, kRight, kEnd, kDown, kPgDn, kIns, kDel };

// Scan codes of the grey keys: plain (also shifted), with Ctrl, with Alt.
uint16_t GreyKey(Grey key, Mods m) {
  static constexpr std::array<std::array<uint8_t, 3>, 10> kCodes = {{{0x47, 0x77, 0x97},
                                                                     {0x48, 0x8D, 0x98},
                                                                     {0x49, 0x84, 0x99},
                                                                     {0x4B, 0x73, 0x9B},
                                                                     {0x4D, 0x74, 0x9D},
                                                                     {0x4F, 0x75, 0x9F},
                                                                     {0x50, 0x91, 0xA0},
                                                                     {0x51, 0x76, 0xA1},
                                                                     {0x52, 0x92, 0xA2},
                                                                     {0x53, 0x93, 0xA3}}};
  const auto& codes = kCodes[static_cast<size_t>(key)];
  return Scan(m.ctrl ? codes[1] : m.alt ? codes[2] : codes[0]);
}

// F1 to F12: plain, Shift, Ctrl, Alt.
uint16_t FunctionKey(int n, Mods m) {
  if (n >= 1 && n <= 10) {
    const int base = m.ctrl ? 0x5D : m.alt ? 0x67 : m.shift ? 0x53 : 0x3A;
    return Scan(static_cast<uint8_t>(base + n));
  }
  if (n == 11 || n == 12) {
    const int base = m.ctrl ? 0x89 : m.alt ? 0x8B : m.shift ? 0x87 : 0x85;
    return Scan(static_cast<uint8_t>(base + n - 11));
  }
  return 0;
}

// Alt with a key of the main block: character 0 and the key's scan code (digits, - and =
// have their own codes on the BIOS).
uint16_t AltChar(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return pc::keys::Alt(c);
  if (c >= '1' && c <= '9') return Scan(static_cast<uint8_t>(0x78 + (c - '1')));
  if (c == '0') return Scan(0x81);
  if (c == '-' || c == '_') return Scan(0x82);
  if (c == '=' || c == '+') return Scan(0x83);
  if (c == ' ') return 0x3920;
  return Scan(pc::keys::Scan(pc::keys::ForChar(c)));
}

// Control bytes as the keyboard gives them.
uint16_t ControlKey(uint8_t b) {
  switch (b) {
    case 0x0D:
    case 0x0A:
      return pc::keys::kEnter;
    case 0x09:
      return pc::keys::kTab;
    case 0x08:
    case 0x7F:
      return pc::keys::kBackspace;
    case 0x00:
      return 0x0300;  // Ctrl-@ (Ctrl-2)
    case 0x1C:
      return 0x2B1C;  // Ctrl-backslash
    case 0x1D:
      return 0x1B1D;  // Ctrl-]
    case 0x1E:
      return 0x071E;  // Ctrl-^ (Ctrl-6)
    case 0x1F:
      return 0x0C1F;  // Ctrl-_ (Ctrl--)
    default:
      return pc::keys::Ctrl(static_cast<char>('A' + b - 1));
  }
}

// Code page 437 code of a Unicode character, 0 when the code page lacks it.
uint8_t Cp437FromUnicode(uint32_t cp) {
  if (cp >= 0x20 && cp < 0x7F) return static_cast<uint8_t>(cp);
  if (cp == 0x03B2) return 0xE1;  // beta, drawn like the sharp s
  if (cp == 0x03BC) return 0xE6;  // Greek mu, the same glyph as the micro sign
  // The upper half of the code page, from the presenter's own table.
  for (unsigned code = 0x80; code <= 0xFF; ++code) {
    if (Cp437ToUnicode(static_cast<uint8_t>(code)) == cp) return static_cast<uint8_t>(code);
  }
  return 0;
}

// A character with modifiers, as xterm's modifyOtherKeys (CSI 27;m;c~) and the
// CSI c;m u form report it.
uint16_t ModifiedChar(int code, Mods m) {
  switch (code) {
    case 8:
    case 127:
      return m.ctrl ? pc::keys::kCtrlBackspace : m.alt ? 0x0E00 : pc::keys::kBackspace;
    case 9:
      return m.ctrl ? 0x9400 : m.alt ? 0xA500 : m.shift ? pc::keys::kShiftTab : pc::keys::kTab;
    case 13:
      return m.ctrl ? 0x1C0A : m.alt ? 0x1C00 : pc::keys::kEnter;
    case 27:
      return m.alt ? 0x0100 : pc::keys::kEsc;
    default:
      break;
  }
  if (code < 0x20 || code >= 0x7F) {
    const uint8_t c = code > 0 ? Cp437FromUnicode(static_cast<uint32_t>(code)) : 0;
    return (c >= 0x80 && !m.ctrl && !m.alt) ? c : 0;
  }
  char c = static_cast<char>(code);
  if (m.shift && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  if (m.ctrl) {
    if (letter) return pc::keys::Ctrl(c);
    if (c == '2' || c == '@') return 0x0300;
    if (c == '6' || c == '^') return 0x071E;
    if (c == '-' || c == '_') return 0x0C1F;
    if (c == '[') return pc::keys::kEsc;
    if (c == '\\') return 0x2B1C;
    if (c == ']') return 0x1B1D;
    return 0;  // the BIOS has no code for this combination
  }
  if (m.alt) return AltChar(c);
  return pc::keys::ForChar(c);
}

// Keys of the "CSI n ~" family (VT220, linux console, rxvt, xterm).
uint16_t TildeKey(int n, Mods m) {
  switch (n) {
    case 1:
    case 7:
      return GreyKey(Grey::kHome, m);
    case 2:
      return GreyKey(Grey::kIns, m);
    case 3:
      return GreyKey(Grey::kDel, m);
    case 4:
    case 8:
      return GreyKey(Grey::kEnd, m);
    case 5:
      return GreyKey(Grey::kPgUp, m);
    case 6:
      return GreyKey(Grey::kPgDn, m);
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return FunctionKey(n - 10, m);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return FunctionKey(n - 11, m);
    case 23:
    case 24:
      return FunctionKey(n - 12, m);
    default:
      break;
  }
  // rxvt and the linux console send Shift-F3 to Shift-F10 as F13 to F20.
  static constexpr std::array<int, 8> kShifted = {25, 26, 28, 29, 31, 32, 33, 34};
  for (size_t i = 0; i < kShifted.size(); ++i) {
    if (kShifted[i] == n) {
      Mods shifted = m;
      shifted.shift = true;
      return FunctionKey(static_cast<int>(i) + 3, shifted);
    }
  }
  return 0;
}

uint16_t LetterFinal(char final, Mods m) {
  switch (final) {
    case 'A':
      return GreyKey(Grey::kUp, m);
    case 'B':
      return GreyKey(Grey::kDown, m);
    case 'C':
      return GreyKey(Grey::kRight, m);
    case 'D':
      return GreyKey(Grey::kLeft, m);
    case 'H':
      return GreyKey(Grey::kHome, m);
    case 'F':
      return GreyKey(Grey::kEnd, m);
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return FunctionKey(final - 'P' + 1, m);
    default:
      return 0;
  }
}

// Up to four numeric parameters, separated by ; or :, each saturating at 99999.
struct Params {
  std::array<int, 4> v{};
  int count = 0;
  int Get(int i, int fallback) const { return i < count ? v[static_cast<size_t>(i)] : fallback; }
};

Params ParseParams(std::string_view s) {
  Params p;
  if (s.empty()) return p;
  int current = 0;
  bool any = false;
  for (const char c : s) {
    if (c >= '0' && c <= '9') {
      current = std::min(current * 10 + (c - '0'), 99999);
      any = true;
    } else if (c == ';' || c == ':') {
      if (p.count < 4) p.v[static_cast<size_t>(p.count++)] = any ? current : 0;
      current = 0;
      any = false;
    }
  }
  if (p.count < 4) p.v[static_cast<size_t>(p.count++)] = any ? current : 0;
  return p;
}

void PushKey(uint16_t key, std::vector<InputEvent>& out) {
  if (key != 0) out.push_back({InputEvent::Kind::kKey, key, 0, 0, 0});
}

}  // namespace

void KeyDecoder::Feed(std::string_view bytes, uint64_t now_us, std::vector<InputEvent>& out) {
  Tick(now_us, out);
  if (bytes.empty()) return;
  pending_.append(bytes);
  last_byte_us_ = now_us;
  Drain(out);
}

void KeyDecoder::Tick(uint64_t now_us, std::vector<InputEvent>& out) {
  if (!pending_.empty() && now_us >= last_byte_us_ + esc_timeout_us_) Settle(out);
}

std::optional<uint64_t> KeyDecoder::Deadline() const {
  if (pending_.empty()) return std::nullopt;
  return last_byte_us_ + esc_timeout_us_;
}

void KeyDecoder::Drain(std::vector<InputEvent>& out) {
  const std::string_view all(pending_);
  size_t pos = 0;
  while (pos < all.size()) {
    const size_t n = DecodeOne(all.substr(pos), out);
    if (n == 0) break;
    pos += n;
  }
  pending_.erase(0, pos);
}

// What was held back is one unit that never completed: an Esc on its own is the Esc key,
// Esc with one more character is that Alt key, and a broken sequence is dropped.
void KeyDecoder::Settle(std::vector<InputEvent>& out) {
  if (pending_.size() == 1 && pending_[0] == kEscChar) {
    PushKey(pc::keys::kEsc, out);
  } else if (pending_.size() == 2 && pending_[0] == kEscChar) {
    PushKey(AltChar(pending_[1]), out);
  }
  pending_.clear();
}

size_t KeyDecoder::DecodeOne(std::string_view s, std::vector<InputEvent>& out) {
  const auto b = static_cast<uint8_t>(s[0]);
  if (b == 0x1B) return DecodeEscape(s, out);
  if (b < 0x20 || b == 0x7F) {
    PushKey(ControlKey(b), out);
    return 1;
  }
  if (b < 0x80) {
    PushKey(pc::keys::ForChar(static_cast<char>(b)), out);
    return 1;
  }
  return DecodeUtf8(s, out);
}

size_t KeyDecoder::DecodeEscape(std::string_view s, std::vector<InputEvent>& out) {
  if (s.size() < 2) return 0;
  const auto next = static_cast<uint8_t>(s[1]);
  if (next == '[') return DecodeCsi(s, out);
  if (next == 'O') return DecodeSs3(s, out);
  if (next == ']') {
    // A terminal's reply string (ESC ] digits ... BEL or ESC \); Alt-] otherwise.
    if (s.size() < 3) return 0;
    if (s[2] < '0' || s[2] > '9') {
      PushKey(AltChar(']'), out);
      return 2;
    }
    for (size_t i = 3; i < s.size(); ++i) {
      if (s[i] == '\a') return i + 1;
      if (s[i] == kEscChar && i + 1 < s.size() && s[i + 1] == '\\') return i + 2;
    }
    return s.size() > kMaxOscString ? s.size() : 0;
  }
  if (next >= 0x20 && next < 0x7F) {
    PushKey(AltChar(static_cast<char>(next)), out);
    return 2;
  }
  if (next == 0x7F || next == 0x08) {
    PushKey(0x0E00, out);  // Alt-Backspace
    return 2;
  }
  if (next == 0x0D) {
    PushKey(0x1C00, out);  // Alt-Enter
    return 2;
  }
  if (next == 0x09) {
    PushKey(0xA500, out);  // Alt-Tab
    return 2;
  }
  // Esc followed by another Esc, a control byte or UTF-8: the Esc key, then the rest.
  PushKey(pc::keys::kEsc, out);
  return 1;
}

size_t KeyDecoder::DecodeCsi(std::string_view s, std::vector<InputEvent>& out) {
  if (s.size() < 3) return 0;
  if (s[2] == '[') {  // linux console F1-F5: ESC [ [ A to E
    if (s.size() < 4) return 0;
    if (s[3] >= 'A' && s[3] <= 'E') PushKey(FunctionKey(s[3] - 'A' + 1, {}), out);
    return 4;
  }
  if (s[2] == 'M') {  // a mouse report in the old form: three bytes, each offset by 32
    if (s.size() < 6) return 0;
    const int code = static_cast<uint8_t>(s[3]) - 32;
    const int x = static_cast<uint8_t>(s[4]) - 32;
    const int y = static_cast<uint8_t>(s[5]) - 32;
    if ((code & 3) == 3 && (code & 32) == 0) {
      held_ = 0;  // this form does not say which button went up
      Mouse(35, x, y, false, out);
    } else {
      Mouse(code, x, y, false, out);
    }
    return 6;
  }
  size_t j = 2;
  char prefix = 0;
  if (s[j] >= '<' && s[j] <= '?') prefix = s[j++];
  const size_t params_start = j;
  while (j < s.size() && static_cast<uint8_t>(s[j]) >= 0x30 && static_cast<uint8_t>(s[j]) <= 0x3F) {
    ++j;
  }
  const size_t params_end = j;
  // rxvt ends Shift-modified keys with '$', which is otherwise an intermediate byte.
  if (!(prefix == 0 && j < s.size() && s[j] == '$')) {
    while (j < s.size() && static_cast<uint8_t>(s[j]) >= 0x20 &&
           static_cast<uint8_t>(s[j]) <= 0x2F) {
      ++j;
    }
  }
  if (j >= s.size()) return s.size() > kMaxSequence ? s.size() : 0;
  const auto final_byte = static_cast<uint8_t>(s[j]);
  if (final_byte < 0x40 && final_byte != '$') return j;  // broken: drop it, decode what follows
  if (final_byte > 0x7E) return j;
  const char final = static_cast<char>(final_byte);
  const size_t length = j + 1;
  const Params p = ParseParams(s.substr(params_start, params_end - params_start));

  if (prefix == '<') {
    if ((final == 'M' || final == 'm') && p.count == 3) {
      Mouse(p.v[0], p.v[1], p.v[2], final == 'm', out);
    }
    return length;
  }
  if (prefix != 0 || params_end != j) return length;  // reports and unknown forms

  switch (final) {
    case '~':
      if (p.Get(0, 0) == 27) {
        PushKey(ModifiedChar(p.Get(2, 0), ModsFromParam(p.Get(1, 1))), out);
      } else {
        PushKey(TildeKey(p.Get(0, 0), ModsFromParam(p.Get(1, 1))), out);
      }
      break;
    case '^':
    case '$':
    case '@': {
      Mods m;
      m.ctrl = final != '$';
      m.shift = final != '^';
      PushKey(TildeKey(p.Get(0, 0), m), out);
      break;
    }
    case 'u':
      PushKey(ModifiedChar(p.Get(0, 0), ModsFromParam(p.Get(1, 1))), out);
      break;
    case 'Z':
      PushKey(pc::keys::kShiftTab, out);
      break;
    case 'a':
    case 'b':
    case 'c':
    case 'd': {  // rxvt's Shift-arrows
      static constexpr char kArrows[] = {'A', 'B', 'C', 'D'};
      PushKey(LetterFinal(kArrows[final - 'a'], {}), out);
      break;
    }
    default:
      PushKey(LetterFinal(final, ModsFromParam(p.Get(1, 1))), out);
      break;
  }
  return length;
}

size_t KeyDecoder::DecodeSs3(std::string_view s, std::vector<InputEvent>& out) {
  size_t j = 2;
  while (j < s.size() && ((s[j] >= '0' && s[j] <= '9') || s[j] == ';')) ++j;
  if (j >= s.size()) return s.size() > kMaxSequence ? s.size() : 0;
  const auto final_byte = static_cast<uint8_t>(s[j]);
  if (final_byte < 0x40 || final_byte > 0x7E) return j;
  const char final = static_cast<char>(final_byte);
  const Params p = ParseParams(s.substr(2, j - 2));
  // Old xterms put the modifier alone (ESC O 5 P), newer ones after a 1 (ESC O 1;5 P).
  const Mods m = ModsFromParam(p.count >= 2 ? p.v[1] : p.Get(0, 1));
  if (final >= 'a' && final <= 'd') {  // rxvt's Ctrl-arrows
    static constexpr char kArrows[] = {'A', 'B', 'C', 'D'};
    Mods ctrl;
    ctrl.ctrl = true;
    PushKey(LetterFinal(kArrows[final - 'a'], ctrl), out);
  } else if (final == 'M') {
    PushKey(pc::keys::kEnter, out);  // keypad Enter
  } else if (final >= 'j' && final <= 'y') {
    // The keypad in application mode: * + , - . / and the digits. The digits and the point
    // come as the BIOS gives them with NumLock on: the character with the keypad key's own
    // scan code (7 with Home's 47h), so a tool that pages by scan code pages on them too.
    static constexpr char kKeypad[] = "*+,-./0123456789";
    static constexpr uint8_t kKeypadScan[] = {0x52, 0x4F, 0x50, 0x51, 0x4B,
                                              0x4C, 0x4D, 0x47, 0x48, 0x49};
    const char ch = kKeypad[final - 'j'];
    if (ch >= '0' && ch <= '9') {
      PushKey(static_cast<uint16_t>(kKeypadScan[ch - '0'] << 8 | static_cast<uint8_t>(ch)), out);
    } else if (ch == '.') {
      PushKey(0x532E, out);
    } else {
      PushKey(pc::keys::ForChar(ch), out);
    }
  } else if (final == 'X') {
    PushKey(pc::keys::ForChar('='), out);
  } else {
    PushKey(LetterFinal(final, m), out);
  }
  return j + 1;
}

size_t KeyDecoder::DecodeUtf8(std::string_view s, std::vector<InputEvent>& out) {
  const auto lead = static_cast<uint8_t>(s[0]);
  size_t need = 0;
  uint32_t cp = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 2;
    cp = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 3;
    cp = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 4;
    cp = lead & 0x07u;
  } else {
    return 1;  // not a lead byte: dropped
  }
  for (size_t i = 1; i < need; ++i) {
    if (i >= s.size()) return 0;
    const auto c = static_cast<uint8_t>(s[i]);
    if ((c & 0xC0) != 0x80) return i;  // broken: drop what came so far
    cp = cp << 6 | (c & 0x3Fu);
  }
  const uint8_t code = Cp437FromUnicode(cp);
  if (code >= 0x80) PushKey(code, out);
  return need;
}

void KeyDecoder::Mouse(int code, int x, int y, bool release, std::vector<InputEvent>& out) {
  const bool motion = (code & 32) != 0;
  const bool wheel = (code & 64) != 0 || (code & 128) != 0;
  const int button = code & 3;
  if (!wheel) {
    if (motion) {
      if (button == 3) held_ = 0;  // moving with nothing held: any lost release is over
    } else {
      // The mouse driver knows two buttons; the middle one reads as both pressed together,
      // which is what the program's tools give the middle button's meaning to.
      const uint8_t mask = button == 0   ? pc::buttons::kLeft
                           : button == 2 ? pc::buttons::kRight
                                         : pc::buttons::kBoth;
      held_ = release ? static_cast<uint8_t>(held_ & ~mask) : static_cast<uint8_t>(held_ | mask);
    }
  }
  InputEvent e;
  e.kind = InputEvent::Kind::kMouse;
  e.row = std::clamp(y - 1, 0, rows_ - 1);
  e.col = std::clamp(x - 1, 0, kColumns - 1);
  e.buttons = held_;
  out.push_back(e);
}

}  // namespace vz::host
