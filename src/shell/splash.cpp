// The splash screen of start-up.
#include "shell/splash.h"

#include <array>
#include <string>
#include <string_view>

namespace vz::shell {

namespace {

constexpr uint8_t kReleaseAttr = 0x2E;  // yellow on green
constexpr uint8_t kBannerAttr = 0x2F;   // bright white on green
constexpr uint8_t kFullBlock = 219;
constexpr uint8_t kWhiteField = 0xFF;  // bright white on bright white once bit 7 is bright

constexpr std::array<std::string_view, 4> kBanner = {
    "    VUZOROR SOFTWARE WORKS    ",
    "      Tomas K. Vuzoror        ",
    "    1207 Lindenfield Road     ",
    "  Oakmere, OR 97321  U.S.A.   ",
};
constexpr bool BannerLinesAreThirty() {
  for (auto line : kBanner) {
    if (line.size() != 30) return false;
  }
  return true;
}
static_assert(BannerLinesAreThirty(), "the banner lines are 30 characters each");

}  // namespace

const std::array<std::string_view, 4>& MakerBanner() {
  return kBanner;
}

void ShowSplash(console::Console& console) {
  auto& screen = console.screen();
  screen.TextColor(7);
  screen.TextBackground(0);
  screen.ClearScreen();
  screen.SetBlink(false);
  screen.Fill(1, 1, screen.Cols() * screen.Rows(), kFullBlock, kWhiteField);

  screen.FastCenter("     MOX_IME.EXE  V1.00       ", 2, kReleaseAttr);
  screen.FastCenter("     08/20/1991 RELEASE       ", 3, kReleaseAttr);
  screen.FastCenter(std::string(30, ' '), 4, kReleaseAttr);
  for (size_t i = 0; i < kBanner.size(); ++i) {
    screen.FastCenter(kBanner[i], 5 + static_cast<int>(i), kBannerAttr);
  }
  screen.FastCenter(" PRESS KEY OR MOUSE BUTTON ", 10, kReleaseAttr);

  console::WaitForKeyOrButton(console);
  console::FlushKeyboard(console);
  screen.ClearScreen();
  console.machine().mouse.Show();
}

}  // namespace vz::shell
