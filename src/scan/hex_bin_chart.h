// The Dec/Hex/Binary chart: the byte values 0 to 255 in decimal, hexadecimal and binary, a
// page at a time, in a circle, until Esc or the right mouse button.
#pragma once

#include <string>

#include "toolkit/input.h"
#include "toolkit/screen.h"

namespace vz::scan {

// One entry of the chart for a value 0 to 255, without its colours: "  10 0A 00001010".
std::string ChartEntry(int value);

// Shows the chart; the screen is cleared on return and the window is the whole screen again.
// Switches mouse presses on as key codes and leaves the pointer shown.
void HexBinChart(toolkit::Screen& screen, toolkit::Input& input);

}  // namespace vz::scan
