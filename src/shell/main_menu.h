// The main menu: hot keys registered, the menu tree built, the main screen drawn, the user's
// choices run until one of the two quit paths ends the program.
#pragma once

#include <memory>
#include <string>

#include "console/console.h"
#include "files/printer_output.h"
#include "midi_driver/midi_driver.h"
#include "shell/app_settings.h"
#include "toolkit/pull_down_menu.h"

namespace vz::shell {

inline constexpr std::string_view kMenuInitError = "Error initializing menu: ";

// Menu start: F2-F10 registered as user commands and F1's help routine set, the screen
// cleared with the cursor hidden, the tree built, the note pointer shown with mouse input on,
// the screen cleared and the keyboard emptied. nullptr when the tree could not be built:
// "Error initializing menu: " and the status have then been written as a line and, when
// stop_note is given, left in it too.
std::unique_ptr<toolkit::PullDownMenu> StartMainMenu(console::Console& console,
                                                     std::string* stop_note = nullptr);

// F1 in the menu: the Dec/Hex/Binary chart over whatever is on the screen, which is put back
// exactly afterwards; nothing happens when the screen cannot be saved.
void ShowHexChartOverScreen(console::Console& console);

// What the DOS shell's result tells the user, as lines of plain output: nothing for 0, a line
// for -1 (the free list could not be stored) and -5 (no EMS and no swap file), otherwise
// "DOS error N" and "press any key..." followed by a wait for a key.
void ReportShellResult(console::Console& console, int result);

// The menu from menu start to the end of the program; returns the exit code: 0 after the
// quit sequence (Quit, or Esc on the bar) or when the font list could not be created, 1 when
// the menu could not be built. stop_note, when given, receives why the program stopped
// for any ending other than a quit.
int RunMainMenu(console::Console& console, midi::MidiDriver& driver, AppSettings& settings,
                files::PrinterOutput& printer, std::string* stop_note = nullptr);

}  // namespace vz::shell
