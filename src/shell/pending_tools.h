// The tools the menu reaches that land with their own work later: the DOS shell. The
// routine here stands in for its tool until the tool lands with it: it only
// clears the screen and returns, and changes none of the values it is handed, so a menu
// choice never looks as if the tool had done its work. When a tool lands, its routine moves
// to the tool's own file and leaves this one.
#pragma once

#include <cstdint>
#include <string>

#include "console/console.h"
#include "midi_driver/midi_driver.h"

namespace vz::shell {



// The DOS shell: swaps the program out and runs the command processor with parameters. The
// result is 0 when it ran, -1 when the free list could not be stored, -5 when neither EMS nor
// a swap file could be had, otherwise a DOS error number. Until it lands it runs nothing and
// reports 0.
int RunDosShell(console::Console& console, const std::string& parameters);

}  // namespace vz::shell
