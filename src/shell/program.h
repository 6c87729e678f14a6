// The program itself, run on an emulated PC that main.cpp has wired to the real world.
#pragma once

#include "pc/machine.h"

namespace vz::shell {

// Runs the program to its end and returns the exit code.
int RunProgram(pc::Machine& machine);

}  // namespace vz::shell
