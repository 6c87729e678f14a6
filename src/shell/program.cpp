// The program: start-up, then the main menu until the user quits.
#include "shell/program.h"

#include "console/console.h"
#include "files/printer_output.h"
#include "midi_driver/midi_driver.h"
#include "shell/app_settings.h"
#include "shell/main_menu.h"
#include "shell/startup.h"

namespace vz::shell {

int RunProgram(pc::Machine& machine, ProgramNotes* notes) {
  console::Console console(machine);
  midi::MidiDriver driver(machine);
  AppSettings settings;
  if (auto stop = RunStartup(console, driver, settings, notes ? notes->midi_link : std::string())) {
    if (notes) notes->stop = stop->note;
    return stop->exit_code;
  }
  files::PrinterOutput printer(machine);
  return RunMainMenu(console, driver, settings, printer, notes ? &notes->stop : nullptr);
}

}  // namespace vz::shell
