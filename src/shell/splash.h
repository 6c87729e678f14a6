// The splash screen of start-up: the solid bright-white field with the release lines and the
// maker's banner, shown until a key or mouse button is pressed.
#pragma once

#include <array>
#include <string_view>

#include "console/console.h"

namespace vz::shell {

// Sets the text colour to 7 on 0, clears the screen, switches attribute bit 7 to bright
// backgrounds, fills the screen with full blocks in FFh and draws the splash; waits for a key
// or a click, discards it, clears the screen and shows the mouse pointer. Attribute bit 7
// stays in bright-background mode (start-up switches blinking back on later).
void ShowSplash(console::Console& console);

// The four 30-character lines of the maker's banner.
const std::array<std::string_view, 4>& MakerBanner();

}  // namespace vz::shell
