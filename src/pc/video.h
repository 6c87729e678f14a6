// The text-mode video buffer of the emulated PC: 80 columns of code-page-437 cells with
// VGA attributes, the cursor, the blink bit, the 8x8-font flag and the adapter class.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vz::pc {

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

// The display adapter the terminal can stand in for: its size decides what text modes exist.
enum class Adapter { kMono, kCga, kMcga, kEga, kVga };

class Video {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kNormalRows = 25;

  explicit Video(Adapter adapter = Adapter::kVga, bool colour = true);

  // Rows and columns here count from 0, as the BIOS does.
  int rows() const { return rows_; }
  int columns() const { return kColumns; }
  Cell& at(int row, int col) { return cells_[static_cast<std::size_t>(row * kColumns + col)]; }
  const Cell& at(int row, int col) const { return cells_[static_cast<std::size_t>(row * kColumns + col)]; }
  bool Contains(int row, int col) const {
    return row >= 0 && row < rows_ && col >= 0 && col < kColumns;
  }
  const std::vector<Cell>& cells() const { return cells_; }

  // The 8x8 font gives 43 rows on an EGA and 50 on a VGA; without it, 25 rows.
  // Switching the font clears the screen, as a BIOS mode set does.
  bool font8x8() const { return font8x8_; }
  bool SetFont8x8(bool on);  // false when the adapter has no such font
  int TallRows() const;      // rows of the 8x8 mode on this adapter, or 25 where there is none

  Adapter adapter() const { return adapter_; }
  void SetAdapter(Adapter adapter);  // the terminal decides; a smaller adapter leaves the tall mode
  bool colour() const { return colour_; }
  void SetColour(bool colour) { colour_ = colour; }

  // Attribute bit 7: blink (true) or bright background (false).
  bool blink() const { return blink_; }
  void SetBlink(bool on) { blink_ = on; }

  // Cursor position (0-based), shape as start and end scan lines, visibility.
  int cursor_row() const { return cursor_row_; }
  int cursor_col() const { return cursor_col_; }
  void SetCursor(int row, int col);
  uint8_t cursor_start() const { return cursor_start_; }
  uint8_t cursor_end() const { return cursor_end_; }
  void SetCursorShape(uint8_t start, uint8_t end);
  bool cursor_visible() const { return cursor_visible_; }
  void SetCursorVisible(bool on) { cursor_visible_ = on; }

  void Clear(uint8_t attr = 0x07);  // blanks every cell

  // Bumped by every change of mode or size, so the presenter knows to repaint.
  uint64_t mode_generation() const { return mode_generation_; }

 private:
  void Resize(int rows);

  Adapter adapter_;
  bool colour_;
  int rows_ = kNormalRows;
  bool font8x8_ = false;
  bool blink_ = true;
  int cursor_row_ = 0;
  int cursor_col_ = 0;
  uint8_t cursor_start_ = 6;
  uint8_t cursor_end_ = 7;
  bool cursor_visible_ = true;
  uint64_t mode_generation_ = 0;
  std::vector<Cell> cells_;
};

}  // namespace vz::pc
