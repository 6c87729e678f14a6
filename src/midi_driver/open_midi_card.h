// OpenMidiCard: the open every MIDI tool and the start-up run, with its line on the screen.
#pragma once

#include <cstdint>

namespace vz::toolkit {
class Screen;
}

namespace vz::midi {

class MidiDriver;

// Clears the current text window, writes "Checking/Opening MIDI card . . ." at its top left
// (no line end), opens the card and on success selects IgnoreIncoming again. True when the
// card is open. The caller reports a failure.
bool OpenMidiCard(MidiDriver& driver, toolkit::Screen& screen, uint16_t base, int irq);

}  // namespace vz::midi
