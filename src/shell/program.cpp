#include "shell/program.h"

#include "pc/keys.h"
#include "toolkit/screen.h"

namespace vz::shell {

int RunProgram(pc::Machine& machine) {
  toolkit::Screen screen(machine);
  machine.video.Clear();
  screen.FastWrite("VuzOror II", 1, 1, 0x0F);
  machine.ReadKey();
  return 0;
}

}  // namespace vz::shell
