// The program itself, run on an emulated PC that main.cpp has wired to the real world.
#pragma once

#include <string>

#include "pc/machine.h"

namespace vz::shell {

// What main and the program tell each other besides the exit code.
struct ProgramNotes {
  // In: why the host put no MIDI card on the bus (the link that did not open), shown under
  // the failure lines of the card's open. Empty when there is a card.
  std::string midi_link;
  // Out: why the program stopped at start-up, for the restored terminal; empty otherwise.
  std::string stop;
};

// Runs the program to its end and returns the exit code.
int RunProgram(pc::Machine& machine, ProgramNotes* notes = nullptr);

}  // namespace vz::shell
