// The program's last steps: the card closed, the screen back to 25 plain lines.
#pragma once

#include "console/console.h"
#include "midi_driver/midi_driver.h"

namespace vz::shell {

// Hides the mouse pointer, closes the card with MidiClose (nothing happens to a closed card),
// restores the normal text cursor, switches a 43/50-line screen back to 25 lines, clears the
// whole screen to blanks in 07h, sets the text colour to 7 and clears the screen again.
// Returns the program's exit code, 0. The caller destroys its menu first.
int RunQuitSequence(console::Console& console, midi::MidiDriver& driver);

}  // namespace vz::shell
