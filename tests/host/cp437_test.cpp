#include "host/cp437.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cctype>
#include <clocale>
#include <cwchar>
#include <cwctype>
#include <set>
#include <string>

namespace vz::host {
namespace {

// Decodes one UTF-8 sequence that must fill the whole string.
char32_t DecodeSingle(std::string_view s) {
  if (s.empty()) return 0xFFFFFFFF;
  const auto b0 = static_cast<unsigned char>(s[0]);
  size_t n = b0 < 0x80 ? 1 : (b0 >> 5) == 6 ? 2 : (b0 >> 4) == 14 ? 3 : (b0 >> 3) == 30 ? 4 : 0;
  if (n == 0 || s.size() != n) return 0xFFFFFFFF;
  char32_t cp = n == 1 ? b0 : b0 & (0x7F >> n);
  for (size_t i = 1; i < n; ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if ((b & 0xC0) != 0x80) return 0xFFFFFFFF;
    cp = (cp << 6) | (b & 0x3F);
  }
  return cp;
}

TEST(Cp437, EveryCodeIsOneNarrowPrintableGlyph) {
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  std::set<char32_t> seen;
  for (int code = 0; code < 256; ++code) {
    const auto c = static_cast<uint8_t>(code);
    const char32_t cp = DecodeSingle(Cp437ToUtf8(c));
    EXPECT_EQ(cp, Cp437ToUnicode(c)) << "code " << code;
    // No control characters reach the terminal, and nothing takes two columns.
    EXPECT_EQ(wcwidth(static_cast<wchar_t>(cp)), 1) << "code " << code;
    if (code != 0x00 && code != 0x20 && code != 0xFF) {
      EXPECT_TRUE(seen.insert(cp).second) << "code " << code << " repeats a glyph";
    }
  }
  std::setlocale(LC_CTYPE, "C");
  EXPECT_EQ(Cp437ToUtf8(0x00), " ");
}

TEST(Cp437, UpperHalfAgreesWithTheSystemConverter) {
  iconv_t cd = iconv_open("UTF-8", "IBM437");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
  for (int code = 0x20; code < 0x100; ++code) {
    if (code == 0x7F) continue;  // a control code to the converter, the house on the screen
    char in[1] = {static_cast<char>(code)};
    char out[8] = {};
    char* in_p = in;
    char* out_p = out;
    size_t in_left = 1, out_left = sizeof out;
    ASSERT_NE(iconv(cd, &in_p, &in_left, &out_p, &out_left), static_cast<size_t>(-1));
    EXPECT_EQ(Cp437ToUtf8(static_cast<uint8_t>(code)), std::string(out, sizeof out - out_left))
        << "code " << std::hex << code;
  }
  iconv_close(cd);
}

TEST(Cp437, GlyphsTheProgramsTextsShow) {
  struct Case {
    uint8_t code;
    const char* glyph;
  } cases[] = {{0x18, "↑"}, {0x19, "↓"}, {0x1B, "←"}, {0x10, "►"}, {0xAF, "»"}, {0x0E, "♫"},
               {0x01, "☺"}, {0x7F, "⌂"}, {0xDB, "█"}, {0xC4, "─"}, {0xBA, "║"}};
  for (const auto& c : cases) EXPECT_EQ(Cp437ToUtf8(c.code), c.glyph) << int{c.code};
}

TEST(Cp437, AsciiStandInsReadLikeTheGlyph) {
  for (int code = 0; code < 256; ++code) {
    const auto c = static_cast<uint8_t>(code);
    const char a = Cp437ToAscii(c);
    EXPECT_TRUE(a >= 0x20 && a < 0x7F) << "code " << code;
    const char32_t cp = Cp437ToUnicode(c);
    if (code >= 0x20 && code < 0x7F) {
      EXPECT_EQ(a, static_cast<char>(code));
    }
    if (cp >= 0x2500 && cp < 0x2580) {
      EXPECT_NE(std::string("+-|=").find(a), std::string::npos) << "box code " << code;
    }
    if (cp >= 0x2580 && cp < 0x25A0) {
      EXPECT_EQ(a, '#') << "block code " << code;
    }
    if (code >= 0x80 && code <= 0xA5 && std::iswalpha(static_cast<wint_t>(cp))) {
      EXPECT_TRUE(std::isalpha(static_cast<unsigned char>(a))) << "letter code " << code;
    }
  }
  // The straight lines keep their direction.
  EXPECT_EQ(Cp437ToAscii(0xC4), '-');
  EXPECT_EQ(Cp437ToAscii(0xB3), '|');
  EXPECT_EQ(Cp437ToAscii(0xBA), '|');
  EXPECT_EQ(Cp437ToAscii(0xCD), '=');
}

}  // namespace
}  // namespace vz::host
