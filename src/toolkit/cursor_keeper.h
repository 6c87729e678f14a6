// Keeps the hardware cursor (place, shape, shown) and puts it back when it goes: for the
// components and routines that move the cursor for a while.
#pragma once

#include <cstdint>

#include "pc/video.h"

namespace vz::toolkit {

class CursorKeeper {
 public:
  explicit CursorKeeper(pc::Video& video)
      : video_(video),
        row_(video.cursor_row()),
        col_(video.cursor_col()),
        start_(video.cursor_start()),
        end_(video.cursor_end()),
        visible_(video.cursor_visible()) {}
  ~CursorKeeper() {
    video_.SetCursor(row_, col_);
    video_.SetCursorShape(start_, end_);
    video_.SetCursorVisible(visible_);
  }
  CursorKeeper(const CursorKeeper&) = delete;
  CursorKeeper& operator=(const CursorKeeper&) = delete;

 private:
  pc::Video& video_;
  int row_, col_;
  uint8_t start_, end_;
  bool visible_;
};

}  // namespace vz::toolkit
