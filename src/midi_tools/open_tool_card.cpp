// The opening every MIDI tool shares, with its error line.
#include "midi_tools/open_tool_card.h"

#include <cstdio>

#include "midi_driver/open_midi_card.h"

namespace vz::tools {

std::string FourHexDigits(uint16_t address) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(address));
  return text;
}

bool OpenToolCard(console::Console& console, midi::MidiDriver& driver, const ToolCard& card) {
  if (!card.available) return false;
  auto& screen = console.screen();
  if (midi::OpenMidiCard(driver, screen, card.address, card.irq)) return true;
  screen.WriteLine("ERROR OPENING MIDI..." + FourHexDigits(card.address) + " " +
                   std::to_string(card.irq));
  console.machine().DelayMs(kOpenErrorPauseMs);
  return false;
}

}  // namespace vz::tools
