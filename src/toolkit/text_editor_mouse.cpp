// The text editor and the mouse: a left click places the cursor on the cell, pressing and
// dragging marks the text swept as the block, scrolling the view while the pointer stays
// above or below the window.
#include <algorithm>

#include "toolkit/text_editor.h"

namespace vz::toolkit {

namespace {
// How often a held button looks at the pointer again; also the pace of scrolling while the
// pointer is held beyond the window.
constexpr int kDragWaitMs = 30;
}  // namespace

bool TextEditor::PosAtCell(int row, int col, size_t& pos) const {
  if (row < window_.top - 1 || row > window_.bottom + 1) return false;
  col = std::clamp(col, window_.left, window_.right);
  pos = top_;
  if (row < window_.top) {
    pos = buffer_.PrevLine(top_);
  } else {
    for (int r = window_.top; r < row; ++r) {
      if (buffer_.LineEnd(pos) >= buffer_.size()) break;  // below the text: its last line
      pos = buffer_.NextLine(pos);
    }
  }
  pos = PosAtColumn(pos, left_col_ + static_cast<size_t>(col - window_.left));
  return true;
}

void TextEditor::MouseSelect() {
  Input& input = kit_.input;
  const int row = input.click_row(), col = input.click_col();
  if (row < window_.top || row > window_.bottom || col < window_.left || col > window_.right) {
    return;
  }
  size_t anchor = cursor_;
  if (!PosAtCell(row, col, anchor)) return;
  RememberPosition();
  SetCursor(anchor);
  // Until the button comes up, the block runs from the press to the pointer; a press and
  // release on one cell is a click and leaves the block alone.
  bool swept = false;
  for (;;) {
    const bool held = input.ClickHeld();
    const int at_row = std::clamp(held ? input.MouseRow() : input.release_row(), window_.top - 1,
                                  window_.bottom + 1);
    const int at_col = held ? input.MouseCol() : input.release_col();
    size_t at = anchor;
    if (PosAtCell(at_row, at_col, at) && (swept || at != anchor)) {
      swept = true;
      block_begin_ = std::min(anchor, at);
      block_end_ = std::max(anchor, at);
      block_hidden_ = false;
      SetCursor(at);
    }
    if (!held) return;
    BeforeRead();  // the view follows the cursor, a line a pass beyond the window's edges
    input.WaitForPointer(kDragWaitMs);
  }
}

}  // namespace vz::toolkit
