// The code-page-437 glyph tables.
#include "host/cp437.h"

#include <array>
#include <string>

#include "pc/cp437_high.h"

namespace vz::host {

namespace {

// The glyph of each code below 80h; 00h shows blank like a space. From 80h up the code
// page's own characters (FFh a no-break space).
constexpr char32_t kLow[128] = {
    // 00h-1Fh: the control codes' glyphs.
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642,
    0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    // 20h-7Eh: ASCII.
    0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F,
    0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F,
    0x40, 0x41, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F,
    0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5A, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F,
    0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F,
    0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E,
    // 7Fh: the house.
    0x2302};

constexpr std::array<char32_t, 256> MakeUnicode() {
  std::array<char32_t, 256> table{};
  for (int i = 0; i < 128; ++i) table[static_cast<std::size_t>(i)] = kLow[i];
  for (int i = 0; i < 128; ++i) table[static_cast<std::size_t>(128 + i)] = pc::kCp437High[i];
  return table;
}

constexpr std::array<char32_t, 256> kUnicode = MakeUnicode();

// ASCII stand-ins for 00h-1Fh and 7Fh-FFh, sixteen codes a line.
constexpr char kAsciiLow[] = " @@****o#o#*****><|!PS_|^v><L-^v";
constexpr char kAsciiHigh[] =
    "CueaaaaceeeiiiAA"   // 80h
    "EaAooouuyOUcLYPf"   // 90h
    "aiounNao?--%%!<>"   // A0h
    "###|++++++|+++++"   // B0h
    "++++-++++++++=++"   // C0h
    "+++++++++++#####"   // D0h
    "aBGpSsutFOOd8fen"   // E0h
    "=+><()/~o..vn2# ";  // F0h
static_assert(sizeof kAsciiLow == 33 && sizeof kAsciiHigh == 129);

struct Utf8Table {
  std::array<std::array<char, 4>, 256> bytes{};
  std::array<uint8_t, 256> length{};
};

constexpr Utf8Table MakeUtf8Table() {
  Utf8Table t;
  for (int i = 0; i < 256; ++i) {
    const char32_t cp = kUnicode[i];
    auto& b = t.bytes[static_cast<std::size_t>(i)];
    uint8_t n = 0;
    if (cp < 0x80) {
      b[n++] = static_cast<char>(cp);
    } else if (cp < 0x800) {
      b[n++] = static_cast<char>(0xC0 | (cp >> 6));
      b[n++] = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      b[n++] = static_cast<char>(0xE0 | (cp >> 12));
      b[n++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      b[n++] = static_cast<char>(0x80 | (cp & 0x3F));
    }
    t.length[static_cast<std::size_t>(i)] = n;
  }
  return t;
}

constexpr Utf8Table kUtf8 = MakeUtf8Table();

}  // namespace

std::string_view Cp437ToUtf8(uint8_t code) {
  return {kUtf8.bytes[code].data(), kUtf8.length[code]};
}

char32_t Cp437ToUnicode(uint8_t code) {
  return kUnicode[code];
}

char Cp437ToAscii(uint8_t code) {
  if (code >= 0x20 && code < 0x7F) return static_cast<char>(code);
  if (code < 0x20) return kAsciiLow[code];
  if (code == 0x7F) return '^';  // the house
  return kAsciiHigh[code - 0x80];
}

}  // namespace vz::host
