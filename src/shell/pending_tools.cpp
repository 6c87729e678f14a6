// Stand-ins for the tools that land later: each clears the screen and returns.
#include "shell/pending_tools.h"

namespace vz::shell {

namespace {
// What every stand-in does: nothing but leave a clear screen behind.
void NotYetHere(console::Console& console) {
  console.screen().ClearScreen();
}
}  // namespace

int RunDosShell(console::Console& console, const std::string&) {
  NotYetHere(console);
  return 0;
}

}  // namespace vz::shell
