// The system panel and the screen-size toggle.
#include "shell/system_panel.h"

namespace vz::shell {

void DrawSystemPanel(toolkit::Screen& screen, const AppSettings& settings) {
  (void)screen;
  (void)settings;
}

std::optional<std::string> VolumeLabel(pc::Dos& dos, char drive) {
  (void)dos;
  (void)drive;
  return std::nullopt;
}

void ToggleScreenSize(toolkit::Screen& screen) {
  (void)screen;
}

}  // namespace vz::shell
