// The main screen's background art.
#include "shell/main_art.h"

namespace vz::shell {

void DrawBackgroundArt(toolkit::Screen& screen) {
  (void)screen;
}

}  // namespace vz::shell
