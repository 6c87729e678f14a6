// The editor's two key-help pages, shown over the editing screen and leaving it as it was.
#pragma once

#include "console/console.h"

namespace vz::files {

// Page A, then page B on any key but Esc or the right button, and round again; Esc or the
// right button on either page closes the help and the editing screen stands as before.
// False when the screen could not be kept (memory short): the caller draws it again.
bool EditorHelp(console::Console& console);

}  // namespace vz::files
