// Stand-ins for the tools that land later: each clears the screen and returns.
#include "shell/pending_tools.h"

namespace vz::shell {

namespace {
// What every stand-in does: nothing but leave a clear screen behind.
void NotYetHere(console::Console& console) {
  console.screen().ClearScreen();
}
}  // namespace

void BrowseFilesTool(console::Console& console, std::string&) {
  NotYetHere(console);
}
void ScanEdit(console::Console& console, midi::MidiDriver&, int16_t&, int16_t&, std::string&) {
  NotYetHere(console);
}
int RunDosShell(console::Console& console, const std::string&) {
  NotYetHere(console);
  return 0;
}

}  // namespace vz::shell
