// The about screen and its keyboard tune.
#include "shell/about_screen.h"

namespace vz::shell {

void ShowAbout(toolkit::Screen& screen) {
  (void)screen;
}

}  // namespace vz::shell
