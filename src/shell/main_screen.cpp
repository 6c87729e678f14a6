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

constexpr uint64_t kLinkLookEveryUs = 100'000;

// The card's figures on the status panel; as wide as the markers that cover them.
std::string CardLine(const AppSettings& settings) {
  return "IRQ=" + std::to_string(settings.MidiIrq) + " ADDR=" + AddressHex(settings.MidiAddress) +
         "h";
}

}  // namespace

void DrawStatusPanels(toolkit::Screen& screen, const AppSettings& settings, bool link_lost) {
  const int rows = screen.Rows();
  for (size_t i = 0; i < kHotKeyTexts.size(); ++i) {
    screen.FastWrite(kHotKeyTexts[i], rows - 13 + static_cast<int>(i), kPanelColumn, kPanelAttr);
  }
  screen.FastWrite(CardLine(settings), rows - 2, kPanelColumn, kPanelAttr);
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

LinkStatusWatch::LinkStatusWatch(console::Console& console, const AppSettings& settings)
    : console_(console), settings_(settings) {
  hook_ = console_.machine().AddSafePointHook(
      [this] { Look(); },
      [this] {
        // With no MIDI there is nothing to look at: the watch never wakes the machine.
        return settings_.MidiAvailable ? next_look_us_ : pc::Machine::kNoEvent;
      });
}

LinkStatusWatch::~LinkStatusWatch() {
  console_.machine().RemoveSafePointHook(hook_);
}

bool LinkStatusWatch::Shows(std::string_view text, uint8_t attr) const {
  const toolkit::Screen& screen = console_.kit.screen;
  const int row = screen.Rows() - 2;
  for (size_t i = 0; i < text.size(); ++i) {
    const pc::Cell cell = screen.At(row, kPanelColumn + static_cast<int>(i));
    if (cell.ch != static_cast<uint8_t>(text[i]) || cell.attr != attr) return false;
  }
  return true;
}

void LinkStatusWatch::Look() {
  if (!settings_.MidiAvailable) return;
  pc::Machine& machine = console_.machine();
  const uint64_t now = machine.NowUs();
  if (now < next_look_us_) return;
  next_look_us_ = now + kLinkLookEveryUs;
  const bool lost = machine.midi_link.Now().lost;
  toolkit::Screen& screen = console_.screen();
  const std::string card_line = CardLine(settings_);
  if (lost && Shows(card_line, kPanelAttr)) {
    screen.FastWrite(kLinkLostMarker, screen.Rows() - 2, kPanelColumn, kLinkLostAttr);
  } else if (!lost && Shows(kLinkLostMarker, kLinkLostAttr)) {
    screen.FastWrite(card_line, screen.Rows() - 2, kPanelColumn, kPanelAttr);
  }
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
