// ALSA and JACK print their own errors on stderr; that would land on the program's screen.
// This keeps them quiet and keeps their last words for our own messages.
#pragma once

#include <string>

namespace vz::host {

// Installs the silent handlers (once; later calls do nothing).
void QuietMidiLibraries();

// The last line a library reported (empty when none), and forgets it.
std::string TakeMidiLibraryMessage();

}  // namespace vz::host
