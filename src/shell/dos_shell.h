// The DOS shell: the program's image goes to a swap file in the current directory, the
// user's command processor runs on the terminal, and the image comes back and is checked.
#pragma once

#include <cstdint>
#include <string>

#include "console/console.h"

namespace vz::shell {

// The swap file, made in the current directory of the current drive.
inline constexpr const char* kSwapFileName = "rozazuz2.$$$";

// Room the heap's free list needs while the program is swapped out.
inline constexpr uint32_t kFreeListBytes = 4096;

// Swaps the program out and runs the command processor with parameters as DOS hands them
// over ("/C " + a command carries out that command; "/C X:\COMMAND.COM" or none gives the
// interactive shell). The image goes to expanded memory when the machine's EMS has pages
// enough, else to the swap file. The result is 0 when it ran, -1 when the free heap cannot
// hold the heap's free list, -5 when neither EMS nor the swap file could be had (a floppy
// drive, too little free space, a drive or folder that cannot be written), otherwise a DOS
// error number: of the start of the command processor, or of the swap-in (the image read
// back is not the one written).
int RunDosShell(console::Console& console, const std::string& parameters);

// The screens shown around the command processor: state 0 before it starts, 2 after it
// ended, 1 and 3 only clear the screen. to_disk: the swap went to the swap file.
void ShellScreens(console::Console& console, int state, uint32_t bytes, bool to_disk);

}  // namespace vz::shell
