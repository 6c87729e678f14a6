// The program's entry sequence on the emulated PC.
#include "shell/program.h"

#include "console/console.h"
#include "shell/splash.h"

namespace vz::shell {

int RunProgram(pc::Machine& machine) {
  console::Console console(machine);
  console.screen().FullWindow();
  console::SetUpMouse(console);
  ShowSplash(console);
  return 0;
}

}  // namespace vz::shell
