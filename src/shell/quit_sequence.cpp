// The quit sequence.
#include "shell/quit_sequence.h"

namespace vz::shell {

int RunQuitSequence(console::Console& console, midi::MidiDriver& driver) {
  auto& screen = console.screen();
  console.machine().mouse.Hide();
  driver.MidiClose();
  screen.NormalCursor();
  if (screen.Font8x8()) screen.SetFont8x8(false);
  screen.FullWindow();
  screen.Fill(1, 1, screen.Cols() * screen.Rows(), ' ', 0x07);
  screen.TextColor(7);
  screen.ClearScreen();
  return 0;
}

}  // namespace vz::shell
