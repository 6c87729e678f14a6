// BulkDump: sends the items of a HEX text file to the MIDI output with a pause after every
// byte and an extra one after every F7; and the pick list that sets those two pauses.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "console/console.h"
#include "midi_driver/midi_driver.h"
#include "midi_tools/open_tool_card.h"

namespace vz::tools {

// A file picker: leaves the picked name (or the proposed one) in name.
using FilePicker = std::function<void(char& logged_drive, std::string& name)>;

// The send command. The user may change name at the prompt or pick another file when it does
// not open (quick_pick runs with logged_drive and a proposed "X:\*.HEX"); the caller keeps the
// change. Nothing happens when the card is not available.
void BulkDump(console::Console& console, midi::MidiDriver& driver, const ToolCard& card,
              char& logged_drive, std::string& name, int16_t& f7_delay, int16_t& byte_delay,
              const FilePicker& quick_pick);

// The delay pick list: 0 to 127 ms, headed by heading and " MS ". A choice stores the new
// delay; Esc leaves it unchanged.
void PickDelay(console::Console& console, int16_t& delay, const std::string& heading);

inline constexpr int kMaxDelayMs = 127;
inline constexpr uint32_t kBulkErrorPauseMs = 1000;

}  // namespace vz::tools
