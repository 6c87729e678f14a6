// The Program Change sender: the user picks a channel (1-16) and a program (1-128) and one
// Program Change message goes to the MIDI output.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.h"
#include "midi_driver/midi_driver.h"
#include "midi_tools/open_tool_card.h"

namespace vz::tools {

// The number editors. Each starts its number at 1, lets + - Up Down PgUp PgDn move it (PgUp
// and PgDn by 4 for the channel, by 8 for the program), wrapping past either end to the other
// end, and a digit key open a prompt on the number's place to type it. It ends with Enter on
// a number in range, or with Esc; the key that ended it is left in last_key (scan code high,
// character low), text holds the number as shown, right-aligned in 2 or 3 characters.
void EditChannel(console::Console& console, int16_t& channel, std::string& text,
                 uint16_t& last_key);
void EditProgram(console::Console& console, int16_t& program, std::string& text,
                 uint16_t& last_key);

// A typed number: optional leading blanks, an optional sign and decimal digits, nothing
// after them. False (value 0) for anything else.
bool ConvertNumberText(std::string_view text, int16_t& value);

// The menu command: nothing when the card is not available; the open error line when it does
// not open; otherwise the screen with both editors, and on Enter in both the message
// C0h + channel - 1, program - 1. Esc in either editor sends nothing; either way the card
// is given back (reset, ring emptied, closed) before the command returns.
void SendProgramChange(console::Console& console, midi::MidiDriver& driver, const ToolCard& card);

}  // namespace vz::tools
