// MidiScan: a read-only pager for a HEX text file, 16 lines of 16 items a page, every row
// labelled with the offsets of its first and last byte in decimal and hexadecimal.
#pragma once

#include <string>

#include "console/console.h"

namespace vz::scan {

// Counts the file's lines and items, then shows it page by page until Esc: PgUp, PgDn, Home,
// End and M (the middle page). Returns at once, saying nothing, when no file of that name
// exists; a file that cannot be opened or read gets an alert and ends the viewer. Expects the
// text window to be the whole screen and leaves it so; the screen stays as drawn.
void MidiScan(console::Console& console, const std::string& name);

}  // namespace vz::scan
