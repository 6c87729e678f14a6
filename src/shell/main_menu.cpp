// The main menu's start, its loop, and the two paths that destroy and rebuild it (screen
// size and the DOS shell).
#include "shell/main_menu.h"

#include "console/standard_colors.h"
#include "scan/hex_bin_chart.h"
#include "shell/main_menu_commands.h"
#include "shell/main_menu_tree.h"
#include "shell/main_screen.h"
#include "shell/dos_shell.h"
#include "shell/quit_sequence.h"

namespace vz::shell {

namespace {

using toolkit::LastCommand;

// The item a hot key's user command stands for; 0 for none.
int HotKeyItem(toolkit::PullDownMenu& menu, int user_command) {
  for (const HotKey& hot : kHotKeys) {
    if (menu.commands().Lookup(hot.key) == user_command) return hot.item_key;
  }
  return 0;
}

// The DOS shell sequence up to the point where the menu starts again. The menu is gone.
void RunShellSequence(console::Console& console, midi::MidiDriver& driver, AppSettings& settings) {
  auto& screen = console.screen();
  auto& mouse = console.machine().mouse;
  // No interrupt may reach the program while it is swapped out; the next MIDI tool opens
  // the card again.
  driver.MidiClose();
  mouse.Hide();
  screen.TextColor(7);
  screen.ClearScreen();
  screen.NormalCursor();
  screen.ClearScreen();
  if (screen.Font8x8()) screen.SetFont8x8(false);
  const int result =
      RunDosShell(console, "/C " + std::string(1, settings.LoggedDrive) + ":\\command.com");
  ReportShellResult(console, result);
  screen.FullWindow();
  screen.HideCursor();
  mouse.Show();
  screen.ClearScreen();
  if (mouse.present()) mouse.Reset(screen.Rows(), screen.Cols());
}

}  // namespace

void ReportShellResult(console::Console& console, int result) {
  auto& screen = console.screen();
  if (result == -1) {
    screen.WriteLine("InSufficient Memory to store free list");
  } else if (result == -5) {
    screen.WriteLine("Unable to allocate EMS or Swap to disk");
  } else if (result != 0) {
    screen.WriteLine("DOS error " + std::to_string(result));
    screen.WriteLine("press any key...");
    console.input().ReadKey();
  }
}

void ShowHexChartOverScreen(console::Console& console) {
  auto& screen = console.screen();
  auto& mouse = console.machine().mouse;
  toolkit::SavedScreen saved(screen);
  if (!saved.ok()) return;
  const uint8_t text_attr = screen.TextAttr();
  const toolkit::Rect window = screen.window();
  mouse.Show();
  scan::HexBinChart(screen, console.input());
  mouse.Hide();
  saved.Restore();
  screen.SetWindow(window);
  screen.SetTextAttr(text_attr);
  mouse.Show();
}

std::unique_ptr<toolkit::PullDownMenu> StartMainMenu(console::Console& console,
                                                     std::string* stop_note) {
  auto& screen = console.screen();
  screen.FullWindow();
  screen.ClearScreen();
  screen.HideCursor();
  auto menu =
      std::make_unique<toolkit::PullDownMenu>(console.kit, MainMenuTree(), console::StandardColors);
  if (menu->status() != toolkit::component_status::kOk) {
    const std::string line = std::string(kMenuInitError) + std::to_string(menu->status());
    screen.WriteLine(line);
    if (stop_note) *stop_note = line;
    return nullptr;
  }
  for (const HotKey& hot : kHotKeys) menu->commands().AddUserCommand(hot.key);
  menu->SetHelpRoutine([&console] { ShowHexChartOverScreen(console); });
  // Keys that mean nothing in the menu: the short error beep, no message.
  menu->SetErrorRoutine(
      [&console](int, std::string_view) { toolkit::ErrorBeep(console.machine()); });
  if (console.machine().mouse.present()) {
    // The note pointer, shown, and mouse input for the menu.
    console::SetUpMouse(console);
    menu->commands().mouse_enabled = true;
  }
  screen.ClearScreen();
  console::FlushKeyboard(console);
  return menu;
}

int RunMainMenu(console::Console& console, midi::MidiDriver& driver, AppSettings& settings,
                files::PrinterOutput& printer, std::string* stop_note) {
  MenuContext context{console, driver, settings, printer};
  auto menu = StartMainMenu(console, stop_note);
  if (!menu) return 1;
  for (;;) {
    DrawMainScreen(console, settings);
    MenuOutcome outcome = MenuOutcome::kStay;
    toolkit::LastCommand command;
    {
      // The status panel follows the link while the menu waits, not only when redrawn.
      LinkStatusWatch watch(console, settings);
      command = menu->Run();
    }
    switch (command) {
      case LastCommand::kSelect:
        outcome = RunMenuCommand(context, menu->chosen_key());
        break;
      case LastCommand::kUserCommand:
        outcome = RunMenuCommand(context, HotKeyItem(*menu, menu->user_command()));
        break;
      case LastCommand::kEscape:
        outcome = MenuOutcome::kQuit;
        break;
      case LastCommand::kError:
      case LastCommand::kNone:
        // The menu could not open (the screen under it could not be saved; it has beeped).
        // Wait for the next key rather than trying again at once; Esc still quits.
        if (console.input().ReadKeyOrButton() == pc::keys::kEsc) outcome = MenuOutcome::kQuit;
        break;
    }
    switch (outcome) {
      case MenuOutcome::kStay:
        menu->Erase();
        break;
      case MenuOutcome::kRebuild:
        menu.reset();
        menu = StartMainMenu(console, stop_note);
        if (!menu) return 1;
        break;
      case MenuOutcome::kShell:
        menu.reset();
        RunShellSequence(console, driver, settings);
        menu = StartMainMenu(console, stop_note);
        if (!menu) return 1;
        break;
      case MenuOutcome::kQuit:
        menu.reset();
        return RunQuitSequence(console, driver);
      case MenuOutcome::kEndNow:
        menu.reset();
        driver.MidiClose();
        if (stop_note) *stop_note = "The printer's font list could not be created.";
        return 0;
    }
  }
}

}  // namespace vz::shell
