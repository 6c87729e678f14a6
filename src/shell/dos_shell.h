// The DOS shell: the program's image goes to a swap file in the current directory, the
// user's command processor runs on the terminal, and the image comes back and is checked.
#pragma once

#include <string>

#include "console/console.h"

namespace vz::shell {

// The swap file, made in the current directory of the current drive.
inline constexpr const char* kSwapFileName = "rozazuz2.$$$";

// Swaps the program out and runs the command processor (the command is the one DOS would
// hand it after "/C"; the host shell runs interactively either way). The result is 0 when it
// ran, -5 when the swap file could not be had (a floppy drive, too little free space, a
// drive or folder that cannot be written), otherwise a DOS error number: of the start of the
// command processor, or of the swap-in (the image read back is not the one written).
int RunDosShell(console::Console& console, const std::string& parameters);

// The screens shown around the command processor: state 0 before it starts, 2 after it
// ended, 1 and 3 only clear the screen. to_disk: the swap went to the swap file.
void ShellScreens(console::Console& console, int state, uint32_t bytes, bool to_disk);

}  // namespace vz::shell
