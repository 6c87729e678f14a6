// The two file pickers the file commands share: QuickPick lists one directory and TreePick
// gathers the drive's folders first; both leave a chosen file's full name in the name they
// are handed and leave it unchanged on Esc. PickFile is the one call every tool uses.
#pragma once

#include <cstddef>
#include <string>

#include "console/console.h"

namespace vz::files {

// Folders TreePick gathers at most (the user guide states it; the screen says when it is
// reached).
constexpr size_t kMaxTreeFolders = 500'000;

// Lists the directory part of name (all of the current directory for a name with none)
// and, on a choice, leaves the chosen entry's full name in name. logged_drive is not used.
void QuickPick(console::Console& console, char& logged_drive, std::string& name);

// Gathers the folders of logged_drive, lets the user choose one and runs QuickPick on it.
// Esc while gathering stops it and offers the folders found so far.
void TreePick(console::Console& console, char& logged_drive, std::string& name);

enum class PickerKind { kTree, kQuick };

// "Tree & Pick" or "Quick Pick": the picker of that kind on name.
void PickFile(console::Console& console, PickerKind kind, char& logged_drive, std::string& name);

}  // namespace vz::files
