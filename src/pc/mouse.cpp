#include "pc/mouse.h"

#include <algorithm>

namespace vz::pc {

void Mouse::Reset(int rows, int columns) {
  show_counter_ = -1;
  SetRange(0, rows - 1, 0, columns - 1);
  row_ = rows / 2;
  col_ = columns / 2;
  screen_mask_ = 0x77FF;
  cursor_mask_ = 0x7700;
  ClearPresses();
}

void Mouse::Show() {
  if (show_counter_ < 0) ++show_counter_;
}

void Mouse::Hide() { --show_counter_; }

void Mouse::SetRange(int first_row, int last_row, int first_col, int last_col) {
  min_row_ = std::min(first_row, last_row);
  max_row_ = std::max(first_row, last_row);
  min_col_ = std::min(first_col, last_col);
  max_col_ = std::max(first_col, last_col);
  MoveTo(row_, col_);
}

void Mouse::SetTextPointer(uint16_t screen_mask, uint16_t cursor_mask) {
  screen_mask_ = screen_mask;
  cursor_mask_ = cursor_mask;
}

void Mouse::MoveTo(int row, int col) {
  row_ = std::clamp(row, min_row_, max_row_);
  col_ = std::clamp(col, min_col_, max_col_);
}

void Mouse::SetButtons(uint8_t down) {
  const uint8_t pressed = static_cast<uint8_t>(down & ~buttons_);
  buttons_ = down;
  if (pressed && present_) presses_.push_back(Press{down, row_, col_, false, 0, 0});
  if (down == 0) {
    // All buttons up: every press still held, queued or already taken, ends here.
    const auto end = [this](Press& p) {
      if (p.released) return;
      p.released = true;
      p.release_row = row_;
      p.release_col = col_;
    };
    for (Press& p : presses_) end(p);
    end(taken_);
  }
}

uint8_t Mouse::TakePress() {
  taken_ = presses_.front();
  presses_.pop_front();
  press_row_ = taken_.row;
  press_col_ = taken_.col;
  return taken_.buttons;
}

}  // namespace vz::pc
