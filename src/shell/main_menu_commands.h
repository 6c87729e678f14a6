// What the main menu's items and hot keys do: the dispatch from item keys to tools with the
// common wrapping around them, the not-found fallback, New File, Make Directory and the
// printer commands.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "console/console.h"
#include "files/printer_output.h"
#include "midi_driver/midi_driver.h"
#include "pc/keys.h"
#include "shell/app_settings.h"
#include "shell/main_menu_tree.h"

namespace vz::shell {

// What the commands work on; the menu holds one for the run.
struct MenuContext {
  console::Console& console;
  midi::MidiDriver& driver;
  AppSettings& settings;
  files::PrinterOutput& printer;
};

// Where the menu goes after a command.
enum class MenuOutcome {
  kStay,     // back to the menu, which keeps its current item
  kRebuild,  // the screen changed size: the menu is built afresh, from its first item
  kShell,    // the DOS shell: the menu goes, the shell runs, the menu is built afresh
  kQuit,     // the quit sequence
  kEndNow,   // the font list could not be created: the program ends at once with code 0
};

// A hot key and the item whose command it runs.
struct HotKey {
  uint16_t key;
  int item_key;
};
inline constexpr std::array<HotKey, 9> kHotKeys = {{
    {pc::keys::kF2, item_keys::kInformation},
    {pc::keys::kF3, item_keys::kProgChange},
    {pc::keys::kF4, item_keys::kSysExCatch},
    {pc::keys::kF5, item_keys::kBulkEnter},
    {pc::keys::kF6, item_keys::kReadSave},
    {pc::keys::kF7, item_keys::kF7Delay},
    {pc::keys::kF8, item_keys::kByteDelay},
    {pc::keys::kF9, item_keys::kOsShell},
    {pc::keys::kF10, item_keys::kScreenSize},
}};

// The command of one item key: whether the common wrapping goes around it, and what it does.
struct MenuCommand {
  int item_key;
  bool wrapped;  // pointer hidden and screen cleared before, screen cleared and pointer shown after
  MenuOutcome (*run)(MenuContext& context, int item_key);
};
// The dispatch table, one row per item key.
std::span<const MenuCommand> MenuCommands();
// The row of an item key, or nullptr.
const MenuCommand* FindMenuCommand(int item_key);

// Runs the command of an item. Unless the command says otherwise, the pointer is hidden and
// the whole screen cleared around the tool, and the pointer shown again after. An unknown
// key does nothing.
MenuOutcome RunMenuCommand(MenuContext& context, int item_key);

// The proposal LoggedDrive:\MOXNEW.HEX, the name prompt on the last row, then CreateNewFile.
void NewFileCommand(MenuContext& context);

// The proposal LoggedDrive:\MOXNEWDIR, the name prompt on the last row, the directory made,
// " NAME created ! " or a bell and " Can't create NAME " on row 10, and a pause of a second.
void MakeDirectoryCommand(MenuContext& context);

// A named file that is not there: six beeps, "File Not Found !" on row 3, name set to
// LoggedDrive:\*.* and the tree picker run on it.
void NotFoundFallback(MenuContext& context, std::string& name);

}  // namespace vz::shell
