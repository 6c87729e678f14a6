// The font choice: a pick list of the font rows.
#include "files/font_choice.h"

#include "console/standard_colors.h"
#include "toolkit/pick_list.h"

namespace vz::files {

namespace {
constexpr toolkit::Rect kFontWindow{10, 7, 31, 10};
constexpr int kFontItemWidth = 21;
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
    screen.WriteLine("No choice was made");
    return FontChoice::kNoChoice;
  }
  return SendFont(console, out, list.current());
}

}  // namespace vz::files
