// The opening every MIDI tool shares: nothing without a card, the card opened again, and the
// "ERROR OPENING MIDI..." report when it does not open.
#pragma once

#include <cstdint>
#include <string>

#include "console/console.h"
#include "midi_driver/midi_driver.h"

namespace vz::tools {

// The card a tool opens: where it sits and whether it opened at start-up.
struct ToolCard {
  bool available = false;
  uint16_t address = 0;
  int16_t irq = 0;
};

// The address as four upper-case hexadecimal digits ("0330").
std::string FourHexDigits(uint16_t address);

// False at once when the card is not available. Otherwise opens it with OpenMidiCard; when
// that fails, writes "ERROR OPENING MIDI..." with the address and IRQ as a line at the cursor,
// pauses kOpenErrorPauseMs and returns false. True when the card is open.
bool OpenToolCard(console::Console& console, midi::MidiDriver& driver, const ToolCard& card);
inline constexpr uint32_t kOpenErrorPauseMs = 1000;

}  // namespace vz::tools
