// The main screen behind the menu: the art, the title line, the system panel, and the hot-key
// and status panels at the lower right.
#pragma once

#include <array>
#include <string_view>

#include "console/console.h"
#include "shell/app_settings.h"
#include "toolkit/screen.h"

namespace vz::shell {

// Centred on row 1 in bright white on green.
inline constexpr std::string_view kTitleLine =
    "      MOX_IME V1.00 08/20/1991   Integrated Midi Environment      ";
inline constexpr uint8_t kTitleAttr = 0x2F;

// The hot keys as the panel lists them, F1 to F10.
inline constexpr std::array<std::string_view, 10> kHotKeyTexts = {
    " F1=Hex Chart",  " F2=Information", " F3=Prog Change", " F4=SysEx Catch", " F5=Bulkdump",
    " F6=MidiReader", " F7=Delay F7",    " F8=Delay byte",  " F9=OS Shell",    "F10=Screen Size"};

// Covers the card's figures when MIDI is not available.
inline constexpr std::string_view kNoMidiMarker = "  N O  M I D I  ";
// Covers them while the card's MIDI link is lost (its server, port or device gone).
inline constexpr std::string_view kLinkLostMarker = " MIDI LINK LOST ";

// The hot-key panel and the status panel, rows counted from the screen's last: the ten hot
// keys, the card's IRQ and address (or the NO MIDI marker over them), the two delays, and
// the two boxes whose headers divide the panel; the link-lost marker over the card's figures
// while its link is lost.
void DrawStatusPanels(toolkit::Screen& screen, const AppSettings& settings,
                      bool link_lost = false);

// While the menu waits, keeps the link-lost marker on the status panel true to the card's link:
// at most every 100 ms it looks at the link, and where the panel shows the card's figures
// while the link is lost (or the marker while it is back), it writes the other. Where
// something covers that row (a pulled-down menu), it leaves the screen alone and looks again
// later. Lives as long as the menu waits; needs MIDI to be available to do anything.
class LinkStatusWatch {
 public:
  LinkStatusWatch(console::Console& console, const AppSettings& settings);
  ~LinkStatusWatch();
  LinkStatusWatch(const LinkStatusWatch&) = delete;
  LinkStatusWatch& operator=(const LinkStatusWatch&) = delete;

 private:
  void Look();
  bool Shows(std::string_view text, uint8_t attr) const;

  console::Console& console_;
  const AppSettings& settings_;
  int hook_ = 0;
  uint64_t next_look_us_ = 0;
};

// One pass of the main screen over whatever is shown: the pointer hidden, the art, the title,
// the system panel with the "FILE: " line, the panels; then text colour 7 and the pointer shown.
void DrawMainScreen(console::Console& console, const AppSettings& settings);

}  // namespace vz::shell
