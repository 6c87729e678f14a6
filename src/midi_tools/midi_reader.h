// The Midi Reader: everything that arrives at the MIDI input goes into a HEX text file and
// onto the screen until a key or a mouse button stops it; then the file can be scanned.
#pragma once

#include <functional>
#include <string>

#include "console/console.h"
#include "midi_driver/midi_driver.h"
#include "midi_tools/open_tool_card.h"

namespace vz::tools {

// The menu command on the card (nothing happens when it is not available). The free space is
// checked on logged_drive; current_file names the output file and takes any name the user
// types for it. scan_file views the captured file when the user asks for it: the scan tools
// sit above this one, so the shell hands the call down.
void MidiReader(console::Console& console, midi::MidiDriver& driver, const ToolCard& card,
                char& logged_drive, std::string& current_file,
                const std::function<void(const std::string&)>& scan_file);

}  // namespace vz::tools
