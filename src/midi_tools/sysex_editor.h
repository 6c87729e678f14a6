// The ten-byte System Exclusive editor: F0, eight bytes the user sets with + - PgUp PgDn while
// watching each in hexadecimal, binary and decimal, and F7.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.h"

namespace vz::tools {

using TenBytes = std::array<uint8_t, 10>;
// What the editor sets the message to each time it opens.
inline constexpr TenBytes kTenByteStart = {0xF0, 0x06, 0x05, 0x30, 0x00,
                                           0x00, 0x00, 0x00, 0x00, 0xF7};

// The screen's places.
inline constexpr int kFirstByteRow = 5;      // byte 1 (F0); byte n is on row 4 + n
inline constexpr int kLabelCol = 3;
inline constexpr int kLabelWidth = 29;
inline constexpr int kValueCol = 33;
inline constexpr int kMessageRow = 20;
inline constexpr int kMessageCol = 7;

// The label of an editable byte (2 to 9), 29 characters ending in the arrow glyph.
std::string_view ByteLabel(int byte_number);
// A byte's value as shown: "HH  BBBBBBBB  DDD".
std::string ByteValueText(uint8_t value);
// The message as one line: "System Exclusive Message " + glyph + " F0 06 ... F7".
std::string MessageLine(const TenBytes& message);

// How the editor ended.
enum class EditEnd { kSend, kQuit };

// Edits one byte: the label at column 3 of row (attribute A0h), then the value and the whole
// message redrawn after every change. + and PgUp add 1 and 8, - and PgDn take 1 and 8, modulo
// 256. Returns the key that ended it: Esc or Right at once (label left as drawn); Up, Down or
// Enter after blanking the label. Other keys are ignored.
uint16_t EditOneByte(console::Console& console, std::string_view label, int row, int value_col,
                     uint8_t& value, const TenBytes& message);

// The whole editor on a cleared screen: sets message to its start values, then edits bytes 2
// to 9 in turn (Up goes back, from byte 2 round to byte 9; Down and Enter go on; Right sends
// at once; Esc quits). After byte 9 it asks " Press ENTER or > to send message, ^ to edit.",
// where Enter or Right send, Esc quits and Up goes back to byte 9.
EditEnd EditTenBytes(console::Console& console, TenBytes& message);

}  // namespace vz::tools
