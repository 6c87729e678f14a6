// MOX_IME.CFG: the card's address and IRQ in the root of the start-up drive, and the dialog
// that asks for them when the file cannot be opened (the text rules are in config_text.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/console.h"
#include "pc/dos.h"
#include "shell/app_settings.h"
#include "shell/config_text.h"

namespace vz::shell {

// The program ends at once with this exit code instead of going on. The screen keeps what it
// shows; note says why, for the restored terminal (empty when there is nothing to add).
struct StartupStop {
  int exit_code = 0;
  std::string note;
};

// The dialog run when MOX_IME.CFG cannot be opened: the not-found line and a wait for a key
// (a mouse click does not count), the three help lines, the address and IRQ prompts on
// settings.AddressText and settings.IrqText (each parsed into MidiAddress and MidiIrq), and
// the offer to save. nullopt: go on with the texts; otherwise the program must stop (a text
// that does not parse, a file that cannot be created).
std::optional<StartupStop> RunConfigDialog(console::Console& console, AppSettings& settings);

// Shows why the start-up stops (message centred on row in attribute 4Eh) long enough to be
// read before the screen goes, and returns the stop with its note for the restored terminal.
StartupStop StopWithMessage(console::Console& console, const std::string& message, int row,
                            std::string note);

}  // namespace vz::shell
