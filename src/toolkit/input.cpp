// Reading keys and mouse presses as one stream of codes.
#include "toolkit/input.h"

#include "pc/keys.h"
#include "pc/mouse.h"

namespace vz::toolkit {

namespace {
constexpr int kWaitSliceMs = 10;
}  // namespace

uint16_t ButtonCode(uint8_t buttons) {
  switch (buttons & pc::buttons::kBoth) {
    case pc::buttons::kBoth:
      return pc::keys::kMouseBoth;
    case pc::buttons::kRight:
      return pc::keys::kMouseRight;
    default:
      return pc::keys::kMouseLeft;
  }
}

bool IsButtonCode(uint16_t code) {
  return code == pc::keys::kMouseLeft || code == pc::keys::kMouseRight ||
         code == pc::keys::kMouseBoth;
}

bool Input::KeyOrButtonWaiting() {
  if (machine_.KeyWaiting()) return true;
  return mouse_.events && machine_.mouse.present() && machine_.PressWaiting();
}

uint16_t Input::ReadKeyOrButton() {
  for (;;) {
    if (machine_.KeyWaiting()) return machine_.ReadKey();
    if (mouse_.events && machine_.mouse.present() && machine_.PressWaiting()) {
      const uint8_t press = machine_.mouse.TakePress();
      click_row_ = machine_.mouse.press_row() + 1;
      click_col_ = machine_.mouse.press_col() + 1;
      return ButtonCode(press);
    }
    machine_.WaitForInput(kWaitSliceMs);
  }
}

void Input::Flush() {
  while (machine_.KeyWaiting()) machine_.ReadKey();
  machine_.mouse.ClearPresses();
}

}  // namespace vz::toolkit
