// The SysEx command: the ten-byte message edited and sent, and with the catch switch on the
// device's answer captured into a HEX text file.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "console/console.h"
#include "midi_driver/midi_driver.h"
#include "midi_tools/open_tool_card.h"
#include "midi_tools/sysex_editor.h"

namespace vz::tools {

// Lists the message in the current window in light red, a line per byte with one beep and
// 50 ms after each of bytes 1 to 9; after byte 10 light grey, 2 s, ten beeps, 100 ms, and the
// window cleared. Only a display: nothing goes out.
void ListTenBytes(console::Console& console, const TenBytes& message);

// Buffers the input, puts the card into UART mode and sends the message back to back. The
// bytes the card did not take in time are counted in the result (0 when all went out).
int SendMessage(midi::MidiDriver& driver, std::span<const uint8_t> message);

// Buffers the input, puts the card into UART mode and sends the ten bytes back to back. The
// bytes the card did not take in time are counted in the result (0 when all went out).
int SendTenBytes(midi::MidiDriver& driver, const TenBytes& message);

// The menu command (nothing when the card is not available; the open error line when it does
// not open). Esc in the editor sends nothing. The card is given back on every way out.
// scan_file, handed down by the shell, opens the viewer on the catch's file when asked.
void SysExCommand(console::Console& console, midi::MidiDriver& driver, const ToolCard& card,
                  bool catch_reply, char& logged_drive, std::string& current_file,
                  const std::function<void(const std::string&)>& scan_file = {});

}  // namespace vz::tools
