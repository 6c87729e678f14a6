// Code page 437 as the terminal shows it: the UTF-8 form of every code (the glyphs of
// 01h-1Fh and 7Fh included, 00h blank) and an ASCII stand-in for terminals without UTF-8.
#pragma once

#include <cstdint>
#include <string_view>

namespace vz::host {

// The UTF-8 bytes of the glyph the text screen shows for this code.
std::string_view Cp437ToUtf8(uint8_t code);

// The Unicode code point of that glyph.
char32_t Cp437ToUnicode(uint8_t code);

// A printable ASCII character that reads as the glyph: box drawing as + - |, blocks as #,
// accented letters as their base letter, others as the nearest sign.
char Cp437ToAscii(uint8_t code);

}  // namespace vz::host
