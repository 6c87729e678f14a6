// The HEX file compare: two HEX text files read item by item and compared by value, with a
// line for every position where they differ and the totals at the end.
#pragma once

#include <string>

#include "console/console.h"

namespace vz::tools {

// The menu command. Asks for the first name (proposing name) and the second, then lists each
// differing pair with its location (the first pair is location 0) until either file ends or
// a key is pressed, and shows the number of pairs compared and of differences. A name shorter
// than two characters cancels with a beep; a file that will not open is reported as not
// found. name itself is never changed.
void CompareHexFiles(console::Console& console, const std::string& name);

}  // namespace vz::tools
