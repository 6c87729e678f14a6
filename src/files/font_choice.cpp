// The font choice: a pick list of the font rows.
#include "files/font_choice.h"

#include <algorithm>
#include <string_view>

#include "console/standard_colors.h"
#include "toolkit/pick_list.h"

namespace vz::files {

namespace {
constexpr toolkit::Rect kFontWindow{10, 7, 31, 10};
constexpr int kFontItemWidth = 21;
constexpr std::string_view kNoChoice = "No choice was made";

// Writes text as a line of the plain output at the cursor. The main screen leaves the cursor
// after its FILE line on the bottom row, where the line's end would scroll the whole screen
// up a row: a line that would end below the window is cut at the window's right edge and
// stands on the cursor's row, the cursor staying there.
void WriteLineInPlace(toolkit::Screen& screen, std::string_view text) {
  const toolkit::Rect& window = screen.window();
  const int width = window.width();
  const int x = screen.WhereX();
  const int y = screen.WhereY();
  const int length = static_cast<int>(text.size());
  const int rows_covered = std::max(1, (x - 1 + length + width - 1) / width);
  if (y + rows_covered <= window.height()) {
    screen.WriteLine(text);
    return;
  }
  const int room = width - x + 1;
  if (room <= 0) return;
  text = text.substr(0, static_cast<size_t>(std::min(length, room)));
  if (static_cast<int>(text.size()) < room) {
    screen.Write(text);
    return;
  }
  // The window's last column is written directly: cursor output there would wrap and scroll.
  screen.Write(text.substr(0, text.size() - 1));
  screen.FastWrite(text.substr(text.size() - 1), window.top + y - 1, window.right,
                   screen.TextAttr());
}
}  // namespace

FontChoice ChooseFont(console::Console& console, PrinterOutput& out) {
  toolkit::Screen& screen = console.screen();
  toolkit::PickList list(console.kit, kFontWindow, console::StandardColors, kFontItemWidth,
                         kFontCount, [](int item) { return std::string(FontText(item)); });
  if (list.status() != toolkit::component_status::kOk) {
    screen.WriteLine("Failed to Init PickList,  Status = " + std::to_string(list.status()));
    return FontChoice::kListFailed;
  }
  if (console.machine().mouse.present()) {
    console::SetUpMouse(console);
    list.commands().mouse_enabled = true;
    list.SetScrollBar(true);
  }
  list.SetHeader(" Font for printer ");
  const toolkit::LastCommand last = list.Run();
  list.Erase();
  if (last != toolkit::LastCommand::kSelect) {
    WriteLineInPlace(screen, kNoChoice);
    return FontChoice::kNoChoice;
  }
  return SendFont(console, out, list.current());
}

}  // namespace vz::files
