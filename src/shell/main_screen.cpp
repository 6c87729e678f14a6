// The main screen behind the menu.
#include "shell/main_screen.h"

#include <string>

#include "shell/main_art.h"
#include "shell/startup.h"
#include "shell/system_panel.h"

namespace vz::shell {

namespace {
constexpr int kPanelColumn = 64;
constexpr uint8_t kPanelAttr = 0x02;
constexpr uint8_t kNoMidiAttr = 0x2E;
constexpr uint8_t kLinkLostAttr = 0x4F;
constexpr uint8_t kPanelHeaderAttr = 0x2F;
}  // namespace

void DrawStatusPanels(toolkit::Screen& screen, const AppSettings& settings, bool link_lost) {
  const int rows = screen.Rows();
  for (size_t i = 0; i < kHotKeyTexts.size(); ++i) {
    screen.FastWrite(kHotKeyTexts[i], rows - 13 + static_cast<int>(i), kPanelColumn, kPanelAttr);
  }
  screen.FastWrite(
      "IRQ=" + std::to_string(settings.MidiIrq) + " ADDR=" + AddressHex(settings.MidiAddress) + "h",
      rows - 2, kPanelColumn, kPanelAttr);
  screen.FastWrite(
      "Byte=" + std::to_string(settings.ByteDelay) + " F7=" + std::to_string(settings.F7Delay),
      rows - 1, kPanelColumn, kPanelAttr);
  if (!settings.MidiAvailable) {
    screen.FastWrite(kNoMidiMarker, rows - 2, kPanelColumn, kNoMidiAttr);
  } else if (link_lost) {
    screen.FastWrite(kLinkLostMarker, rows - 2, kPanelColumn, kLinkLostAttr);
  }
  // The hot-key box overdraws the status box's sides and bottom: only the status box's top
  // edge with its header stays, as a divider.
  screen.Box({63, rows - 3, 80, rows}, toolkit::frames::kPanel, kPanelAttr, " STATUS ",
             kPanelHeaderAttr);
  screen.Box({63, rows - 14, 80, rows}, toolkit::frames::kPanel, kPanelAttr, " HOT KEYS ",
             kPanelHeaderAttr);
}

void DrawMainScreen(console::Console& console, const AppSettings& settings) {
  auto& screen = console.screen();
  auto& mouse = console.machine().mouse;
  mouse.Hide();
  DrawBackgroundArt(screen);
  screen.FastCenter(kTitleLine, 1, kTitleAttr);
  DrawSystemPanel(screen, settings);
  DrawStatusPanels(screen, settings, console.machine().midi_link.Now().lost);
  screen.TextColor(7);
  mouse.Show();
}

}  // namespace vz::shell
