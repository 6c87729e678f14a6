// The main screen's background art: the logo, its green strokes, the note columns and, on
// 43 and 50-row screens, the green band with its large banner.
#pragma once

#include "toolkit/screen.h"

namespace vz::shell {

// Draws the art for the screen's current number of rows R over what is on the screen.
void DrawBackgroundArt(toolkit::Screen& screen);

}  // namespace vz::shell
