// The Text Editor command: the kit's full-screen editor over the whole screen below the
// message and status rows, with the program's keys, routines, help and leave question.
#pragma once

#include <string>

#include "console/console.h"

namespace vz::files {

// Edits the named file; returns at once, without a word, when no plain file has that name.
// The name (upper case, at most 79 characters) is kept in console.editor_file_name.
void EditFileTool(console::Console& console, const std::string& name);

}  // namespace vz::files
