// The kit's state for the whole run: the screen (text window, text colour, save memory) and
// the input (mouse support flags). The program owns one and hands it to every component.
#pragma once

#include "pc/machine.h"
#include "toolkit/input.h"
#include "toolkit/screen.h"

namespace vz::toolkit {

struct Kit {
  explicit Kit(pc::Machine& m) : machine(m), screen(m), input(m) {}
  Kit(const Kit&) = delete;
  Kit& operator=(const Kit&) = delete;

  pc::Machine& machine;
  Screen screen;
  Input input;
};

}  // namespace vz::toolkit
