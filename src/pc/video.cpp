// The text buffer: plain data, never the terminal.
#include "pc/video.h"

#include <algorithm>

namespace vz::pc {

Video::Video(Adapter adapter, bool colour) : adapter_(adapter), colour_(colour) {
  Resize(kNormalRows);
}

int Video::TallRows() const {
  switch (adapter_) {
    case Adapter::kVga: return 50;
    case Adapter::kEga: return 43;
    default: return kNormalRows;
  }
}

bool Video::SetFont8x8(bool on) {
  if (on && TallRows() == kNormalRows) return false;
  font8x8_ = on;
  Resize(on ? TallRows() : kNormalRows);
  return true;
}

void Video::SetAdapter(Adapter adapter) {
  adapter_ = adapter;
  if (font8x8_ && TallRows() == kNormalRows) font8x8_ = false;
  Resize(font8x8_ ? TallRows() : kNormalRows);
}

void Video::SetCursor(int row, int col) {
  cursor_row_ = std::clamp(row, 0, rows_ - 1);
  cursor_col_ = std::clamp(col, 0, kColumns - 1);
}

void Video::SetCursorShape(uint8_t start, uint8_t end) {
  cursor_start_ = start;
  cursor_end_ = end;
}

void Video::Clear(uint8_t attr) { std::fill(cells_.begin(), cells_.end(), Cell{' ', attr}); }

void Video::Resize(int rows) {
  rows_ = rows;
  cells_.assign(static_cast<size_t>(rows_ * kColumns), Cell{});
  SetCursor(cursor_row_, cursor_col_);
  ++mode_generation_;
}

}  // namespace vz::pc
