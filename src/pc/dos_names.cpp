// DOS names in code page 437 and host names in UTF-8, both ways.
#include "pc/dos_names.h"

#include "pc/cp437_high.h"

namespace vz::pc {

namespace {

// Maps code page bytes 0x80 to 0xFF to code points, indexed by byte minus 0x80; both directions of
// conversion use this one table, so one edit changes names both ways.
constexpr const char32_t (&kHigh)[128] = kCp437High;

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    // Two bytes cover code points below 0x800: U+00E9 gives 0xC0|3 = 0xC3, then 0x80|0x29 = 0xA9.
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The next character of UTF-8 text at i; 0xFFFFFFFF for a byte that starts no character
// (i then moves on by one).
char32_t NextUtf8(std::string_view text, size_t& i) {
  constexpr char32_t kBad = 0xFFFFFFFF;
  const auto b = static_cast<unsigned char>(text[i]);
  if (b < 0x80) {
    ++i;
    return b;
  }
  // The lead byte's high bits give the number of continuation bytes (110xxxxx one, 1110xxxx two,
  // 11110xxx three); any other byte, such as a stray continuation byte, is bad.
  const size_t extra = (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : 0;
  if (extra == 0 || i + extra >= text.size()) {
    ++i;
    return kBad;
  }
  // Keeps only the lead byte's payload bits: with one extra byte, 0x3F >> 1 = 0x1F keeps five.
  char32_t c = b & (0x3F >> extra);
  for (size_t k = 1; k <= extra; ++k) {
    const auto next = static_cast<unsigned char>(text[i + k]);
    if ((next & 0xC0) != 0x80) {
      ++i;
      return kBad;
    }
    c = (c << 6) | (next & 0x3F);
  }
  i += extra + 1;
  return c;
}

}  // namespace

std::string DosNameToHost(std::string_view dos) {
  std::string out;
  out.reserve(dos.size());
  for (char ch : dos) {
    const auto b = static_cast<unsigned char>(ch);
    AppendUtf8(out, b < 0x80 ? char32_t{b} : kHigh[b - 0x80]);
  }
  return out;
}

std::string HostNameToDos(std::string_view host) {
  std::string out;
  out.reserve(host.size());
  size_t i = 0;
  while (i < host.size()) {
    const char32_t c = NextUtf8(host, i);
    if (c < 0x80) {
      out += static_cast<char>(c);
      continue;
    }
    char code = kNameStandIn;
    for (size_t k = 0; k < 128; ++k) {
      if (kHigh[k] == c) {
        code = static_cast<char>(0x80 + k);
        break;
      }
    }
    out += code;
  }
  return out;
}

}  // namespace vz::pc
