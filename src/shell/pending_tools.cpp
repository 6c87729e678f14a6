// Stand-ins for the tools that land later: each clears the screen and returns.
#include "shell/pending_tools.h"

namespace vz::shell {

namespace {
// What every stand-in does: nothing but leave a clear screen behind.
void NotYetHere(console::Console& console) {
  console.screen().ClearScreen();
}
}  // namespace

void TreePick(console::Console& console, char&, std::string&) {
  NotYetHere(console);
}
void QuickPick(console::Console& console, char&, std::string&) {
  NotYetHere(console);
}
void LogOnDrive(console::Console& console, char&, std::string&) {
  NotYetHere(console);
}
void CopyFileTool(console::Console& console, char&, std::string&) {
  NotYetHere(console);
}
void DeleteFileTool(console::Console& console, std::string&) {
  NotYetHere(console);
}
void RenameFileTool(console::Console& console, std::string&) {
  NotYetHere(console);
}
void SysExCommand(console::Console& console, midi::MidiDriver&, bool, char&, std::string&) {
  NotYetHere(console);
}
int RunDosShell(console::Console& console, const std::string&) {
  NotYetHere(console);
  return 0;
}

}  // namespace vz::shell
