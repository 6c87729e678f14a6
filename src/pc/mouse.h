// The mouse driver: presence, the show/hide counter, the range, the text pointer masks,
// the buttons and the presses not yet read. Positions are cells, counted from 0.
#pragma once

#include <cstdint>
#include <deque>

namespace vz::pc {

namespace buttons {
constexpr uint8_t kLeft = 1;
constexpr uint8_t kRight = 2;
constexpr uint8_t kBoth = kLeft | kRight;
}  // namespace buttons

class Mouse {
 public:
  bool present() const { return present_; }
  void SetPresent(bool present) { present_ = present; }

  // Driver reset: pointer hidden, centred, full range, default masks, no presses.
  void Reset(int rows, int columns);

  // The pointer shows while the counter is 0; Hide takes it below, Show back up to 0.
  void Show();
  void Hide();
  bool visible() const { return present_ && show_counter_ == 0; }

  void SetRange(int first_row, int last_row, int first_col, int last_col);
  int row() const { return row_; }
  int col() const { return col_; }

  // Software text pointer: the cell under it becomes (cell AND screen) XOR cursor, with the
  // attribute in the high byte and the character in the low byte.
  void SetTextPointer(uint16_t screen_mask, uint16_t cursor_mask);
  uint16_t screen_mask() const { return screen_mask_; }
  uint16_t cursor_mask() const { return cursor_mask_; }
  uint16_t PointerCell(uint16_t under) const {
    return static_cast<uint16_t>((under & screen_mask_) ^ cursor_mask_);
  }

  // Host side: where the mouse is and which buttons are down. A button going down records
  // a press together with the buttons held at that moment (left and right together = both).
  void MoveTo(int row, int col);
  void SetButtons(uint8_t down);
  uint8_t buttons() const { return buttons_; }

  // Program side: presses not yet read, oldest first.
  bool PressWaiting() const { return !presses_.empty(); }
  uint8_t PeekPress() const { return presses_.front().buttons; }
  uint8_t TakePress();
  void ClearPresses() { presses_.clear(); }
  // Where the pointer was when the press last taken went down (two clicks at different
  // places may arrive before the program reads the first).
  int press_row() const { return press_row_; }
  int press_col() const { return press_col_; }
  // Whether the buttons of the press last taken have all come up since, and where the
  // pointer was then: a drag reads the whole gesture even when press, motion and release
  // arrive together before the program looks.
  bool press_released() const { return taken_.released; }
  int release_row() const { return taken_.release_row; }
  int release_col() const { return taken_.release_col; }

 private:
  bool present_ = false;
  int show_counter_ = -1;
  int row_ = 0, col_ = 0;
  int min_row_ = 0, max_row_ = 24, min_col_ = 0, max_col_ = 79;
  uint16_t screen_mask_ = 0x77FF;
  uint16_t cursor_mask_ = 0x7700;
  uint8_t buttons_ = 0;
  struct Press {
    uint8_t buttons = 0;
    int row = 0, col = 0;
    bool released = false;
    int release_row = 0, release_col = 0;
  };
  std::deque<Press> presses_;
  Press taken_{0, 0, 0, true, 0, 0};  // the press last taken
  int press_row_ = 0, press_col_ = 0;
};

}  // namespace vz::pc
