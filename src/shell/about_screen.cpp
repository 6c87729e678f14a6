// The about screen (Information, F2): boxes, title strip, the 18-key keyboard, the release
// texts and the keyboard tune; the previous screen comes back when the tune ends.
#include "shell/about_screen.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vz::shell {

namespace {

constexpr int kKeys = 18;
constexpr int kKeyTopRow = 6;
constexpr int kKeyBottomRow = 12;
constexpr uint8_t kReleased = 0x0F;
constexpr uint8_t kPressed = 0x07;

// The lower box hangs inside the upper one: its top corners join the upper box's sides.
constexpr toolkit::FrameStyle kDividedFrame{{0xCC, 0xC8, 0xB9, 0xBC, 0xCD, 0xCD, 0xBA, 0xBA}};

constexpr std::string_view kHeader = " VUZOROR SOFTWARE WORKS  -  VuzOror II ";

constexpr std::array<std::string_view, 4> kReleaseNotes = {
    " This is the initial release of IME, the Integrated Midi Environment.   ",
    " It is a re-write of VuzOror. It adds many features not available       ",
    " before.  Mouse support has been provided for much of the interface.    ",
    " A text editor, browser, printer and other improvments.                 ",
};
constexpr std::array<std::string_view, 5> kMaker = {
    "VUZOROR SOFTWARE WORKS", "Tomas K. Vuzoror", "1207 Lindenfield Road",
    "Oakmere, OR 97321",      "U.S.A.",
};

constexpr bool ReleaseNotesAreSeventyTwo() {
  for (auto line : kReleaseNotes) {
    if (line.size() != 72) return false;
  }
  return true;
}
static_assert(ReleaseNotesAreSeventyTwo(), "the release notes are 72 characters each");

// The key at first column col (3, 7, ... 71).
constexpr int KeyAt(int col) {
  return (col - 3) / 4;
}
constexpr int FirstColumn(int key) {
  return 3 + 4 * key;
}
constexpr unsigned ToneOf(int key) {
  return key == 0 ? 50u : 50u * FirstColumn(key);
}

constexpr std::array<int, 15> kMelody = {KeyAt(7),  KeyAt(19), KeyAt(31), KeyAt(43), KeyAt(59),
                                         KeyAt(15), KeyAt(23), KeyAt(31), KeyAt(55), KeyAt(39),
                                         KeyAt(19), KeyAt(31), KeyAt(19), KeyAt(47), KeyAt(35)};
constexpr uint32_t kMelodyPressMs = 50;

void DrawKey(toolkit::Screen& screen, int key, uint8_t attr) {
  // Key tops: the black keys leave the half block at the right of a cell.
  const std::string_view top = key == 0           ? " \xDB\xDB\xDD"
                               : key == kKeys - 1 ? "  \xDB\xDB"
                                                  : "  \xDB\xDD";
  const int col = FirstColumn(key);
  for (int row = kKeyTopRow; row <= kKeyTopRow + 2; ++row) screen.FastWrite(top, row, col, attr);
  for (int row = kKeyTopRow + 3; row <= kKeyBottomRow; ++row) {
    screen.FastWrite(" \xDB\xDB\xDB", row, col, attr);
  }
}

void PressKey(toolkit::Screen& screen, int key, uint32_t ms) {
  pc::Machine& machine = screen.machine();
  DrawKey(screen, key, kPressed);
  machine.Sound(ToneOf(key));
  machine.DelayMs(ms);
  machine.NoSound();
  machine.DelayMs(ms);
  DrawKey(screen, key, kReleased);
}

// Up the keyboard and back down again: 35 presses.
void Glissando(toolkit::Screen& screen, uint32_t ms) {
  for (int key = 0; key < kKeys; ++key) PressKey(screen, key, ms);
  for (int key = kKeys - 2; key >= 0; --key) PressKey(screen, key, ms);
}

void Melody(toolkit::Screen& screen) {
  for (int key : kMelody) PressKey(screen, key, kMelodyPressMs);
}

void DrawAbout(toolkit::Screen& screen) {
  const int r = screen.Rows();
  screen.Box({2, 2, 76, 13}, toolkit::frames::kDouble, 0x0F, kHeader, 0x4F);
  screen.Box({2, 5, 76, 13}, kDividedFrame, 0x0F);

  // The title strip: degree signs, squares and upper halves, the coloured bars at the left.
  screen.FastCenter("\xF8 \xF8 \xF8 \xF8   \xFE \xFE \xFE \xFE \xFE   \xDF \xDF \xDF \xDF", 3,
                    0x0C);
  constexpr std::array<uint8_t, 6> kBarColours = {0x0C, 0x06, 0x0E, 0x0A, 0x09, 0x0D};
  for (std::size_t i = 0; i < kBarColours.size(); ++i) {
    screen.FastWrite("\xF0", 4, 4 + static_cast<int>(i), kBarColours[i]);
    screen.FastWrite("\xF0", 3, 4 + static_cast<int>(i), kBarColours[i]);
  }
  screen.FastWrite("\xDF \xDF \xDF \xDF \xDF", 3, 60, 0x07);
  std::string groups;
  for (int i = 0; i < 13; ++i) groups += "\xDB\xDB\xDB ";
  screen.FastWrite(groups, 4, 15, 0x07);

  for (int key = 0; key < kKeys; ++key) DrawKey(screen, key, kReleased);

  for (std::size_t i = 0; i < kReleaseNotes.size(); ++i) {
    screen.FastCenter(kReleaseNotes[i], r - 11 + static_cast<int>(i), 0x2E);
  }
  for (std::size_t i = 0; i < kMaker.size(); ++i) {
    screen.FastCenter(kMaker[i], r - 7 + static_cast<int>(i), 0x0F);
  }
  screen.FastCenter(" 08/20/1991 V1.00 RELEASE ", r - 1, 0x4E);
  screen.FastCenter(" Please read MOX_IME.DOC, your comments and findings are helpful & needed!", r,
                    0xAE);
}

void PlayTune(toolkit::Screen& screen) {
  pc::Machine& machine = screen.machine();
  PressKey(screen, 0, 20);
  Melody(screen);
  for (uint32_t ms : {10u, 5u, 2u, 1u}) {
    Glissando(screen, ms);
    machine.DelayMs(100);
  }
  Melody(screen);
  for (uint32_t ms : {1u, 2u, 3u, 7u}) {
    Glissando(screen, ms);
    machine.DelayMs(150);
  }
  PressKey(screen, kKeys - 1, 20);
}

}  // namespace

void ShowAbout(toolkit::Screen& screen) {
  toolkit::SavedScreen saved(screen);
  if (!saved.ok()) return;
  pc::Machine& machine = screen.machine();
  const toolkit::Rect window = screen.window();
  const int cursor_row = machine.video.cursor_row();
  const int cursor_col = machine.video.cursor_col();
  machine.mouse.Hide();
  screen.FullWindow();
  screen.ClearScreen();

  DrawAbout(screen);
  PlayTune(screen);

  saved.Restore();
  screen.SetWindow(window);
  machine.video.SetCursor(cursor_row, cursor_col);
  machine.mouse.Show();
}

}  // namespace vz::shell
