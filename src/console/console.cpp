// The console services: prompt, beep, keyboard flush, mouse set-up and the alert screen.
#include "console/console.h"

#include <algorithm>

#include "console/standard_colors.h"
#include "toolkit/line_editor.h"

namespace vz::console {

namespace {
constexpr unsigned kBeepHz = 4000;
constexpr uint32_t kBeepMs = 10;
constexpr int kMaxPromptLength = 254;
}  // namespace

void PromptLine(Console& console, std::string_view prompt, std::string& text, uint8_t row,
                uint8_t col, uint8_t max_length, uint8_t width) {
  auto& screen = console.screen();
  {
    toolkit::LineEditor editor(
        console.kit, toolkit::LineEditorColors::From(StandardColors, console.machine().video));
    auto& options = editor.options();
    options.insert = true;
    options.cursor_at_end = true;
    options.clear_on_first_char = true;
    options.upper_case = true;
    options.trim_blanks = true;
    editor.Read(prompt, row, col, std::min<int>(max_length, kMaxPromptLength), width, text);
  }
  // Blank to the end of the prompt's row; the row below keeps what it shows.
  screen.Fill(row, col, screen.Cols() - col + 1, 0x00, 0x07);
}

void Beep(pc::Machine& machine, int16_t count) {
  for (int i = 0; i < count; ++i) {
    machine.Sound(kBeepHz);
    machine.DelayMs(kBeepMs);
    machine.NoSound();
  }
}

void FlushKeyboard(Console& console) {
  console.input().Flush();
}

bool KeyOrButtonWaiting(Console& console) {
  return console.input().KeyOrButtonWaiting();
}

void WaitForKeyOrButton(Console& console) {
  while (!KeyOrButtonWaiting(console)) console.machine().WaitForInput(10);
}

void SetUpMouse(Console& console) {
  auto& machine = console.machine();
  if (!machine.mouse.present()) return;
  const uint8_t attr = StandardColors.Attr(toolkit::ColorRole::kMousePointer, machine.video);
  machine.mouse.SetTextPointer(0x0000, static_cast<uint16_t>(attr << 8 | kMousePointerChar));
  machine.mouse.Show();
  machine.mouse.SetRange(0, machine.video.rows() - 1, 0, machine.video.columns() - 1);
  auto& mouse = console.input().mouse();
  mouse.menu = mouse.editor = mouse.browser = mouse.pick_list = true;
  mouse.events = true;
}

void ShowAlertScreen(Console& console) {
  auto& screen = console.screen();
  auto& machine = console.machine();
  screen.FullWindow();
  screen.ClearScreen();
  Beep(machine, 6);
  screen.Fill(1, 1, screen.Cols() * screen.Rows(), 0x00, 0x40);
  const std::string message = console.alert_message.substr(
      0, std::min(console.alert_message.size(), Console::kMaxAlertMessage));
  screen.FastCenter("   " + message + "    ", 3, 0x4E);
  screen.FastCenter(" press any key or mouse click... ", 5, 0x4F);
  WaitForKeyOrButton(console);
  FlushKeyboard(console);
  screen.ClearScreen();
  machine.mouse.Show();
}

}  // namespace vz::console
