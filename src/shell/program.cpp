// The program: start-up, then (until the main menu takes over) a key ends the run.
#include "shell/program.h"

#include "console/console.h"
#include "midi_driver/midi_driver.h"
#include "shell/app_settings.h"
#include "shell/quit_sequence.h"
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
  console::WaitForKeyOrButton(console);
  console::FlushKeyboard(console);
  return RunQuitSequence(console, driver);
}

}  // namespace vz::shell
