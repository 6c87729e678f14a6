// The about screen (Information, F2): boxes, title strip, the 18-key keyboard, the release
// texts and the keyboard tune, with the previous screen put back afterwards.
#pragma once

#include "toolkit/screen.h"

namespace vz::shell {

// Shows the about screen for as long as its tune plays (about six seconds), then restores the
// screen exactly and shows the mouse pointer. Keys typed meanwhile stay in the keyboard buffer.
// When the screen cannot be saved nothing is shown.
void ShowAbout(toolkit::Screen& screen);

}  // namespace vz::shell
