#include "midi_driver/open_midi_card.h"

#include "midi_driver/midi_driver.h"
#include "toolkit/screen.h"

namespace vz::midi {

bool OpenMidiCard(MidiDriver& driver, toolkit::Screen& screen, uint16_t base, int irq) {
  screen.ClearWindow();
  screen.Write("Checking/Opening MIDI card . . .");
  if (driver.MidiOpen(base, irq) == 0) return false;
  driver.IgnoreIncoming();
  return true;
}

}  // namespace vz::midi
