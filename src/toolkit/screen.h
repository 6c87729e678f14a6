// Screen writes of the kit: fast, centred and vertical writes, fills, framed boxes, the text
// window with cursor output in a text colour, screen save/restore, cursor shapes and modes.
// Rows and columns count from 1, as the program's screens do.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "pc/machine.h"

namespace vz::toolkit {

// Frame characters in the order upper-left, lower-left, upper-right, lower-right, top edge,
// bottom edge, left edge, right edge.
struct FrameStyle {
  std::array<uint8_t, 8> chars;
  uint8_t upper_left() const { return chars[0]; }
  uint8_t lower_left() const { return chars[1]; }
  uint8_t upper_right() const { return chars[2]; }
  uint8_t lower_right() const { return chars[3]; }
  uint8_t top() const { return chars[4]; }
  uint8_t bottom() const { return chars[5]; }
  uint8_t left() const { return chars[6]; }
  uint8_t right() const { return chars[7]; }
};

namespace frames {
// Double sides, single top and bottom: the menu bar and most submenus.
constexpr FrameStyle kStyleA{{0xD6, 0xD3, 0xB7, 0xBD, 0xC4, 0xC4, 0xBA, 0xBA}};
// As A with tee corners at the top, so the box hangs from the bar.
constexpr FrameStyle kStyleB{{0xD2, 0xD3, 0xD2, 0xBD, 0xC4, 0xC4, 0xBA, 0xBA}};
// Single lines all round: second-level submenus.
constexpr FrameStyle kStyleC{{0xDA, 0xC0, 0xBF, 0xD9, 0xC4, 0xC4, 0xB3, 0xB3}};
// Double top and bottom, single sides: the panels of the main screen.
constexpr FrameStyle kPanel{{0xD5, 0xD4, 0xB8, 0xBE, 0xCD, 0xCD, 0xB3, 0xB3}};
constexpr FrameStyle kSingle = kStyleC;
constexpr FrameStyle kDouble{{0xC9, 0xC8, 0xBB, 0xBC, 0xCD, 0xCD, 0xBA, 0xBA}};
}  // namespace frames

// A rectangle of cells, 1-based and inclusive.
struct Rect {
  int left = 1, top = 1, right = 80, bottom = 25;
  int width() const { return right - left + 1; }
  int height() const { return bottom - top + 1; }
  bool operator==(const Rect&) const = default;
};

class Screen;

// A copy of the whole screen or of a rectangle, put back by Restore (as often as wanted).
// When the kit's save memory is short the copy is not taken: ok() is false and status()
// holds 8 (not enough memory); Restore then does nothing. Must not outlive its Screen.
class SavedScreen {
 public:
  SavedScreen(Screen& screen);  // the whole screen
  SavedScreen(Screen& screen, const Rect& area);
  ~SavedScreen();
  SavedScreen(const SavedScreen&) = delete;
  SavedScreen& operator=(const SavedScreen&) = delete;

  bool ok() const { return status_ == 0; }
  int status() const { return status_; }
  const Rect& area() const { return area_; }
  // Puts the cells back; the parts that lie off a smaller screen are dropped.
  void Restore();

 private:
  Screen& screen_;
  Rect area_;
  int status_ = 0;
  std::vector<pc::Cell> cells_;
};

// The program has one Screen (in its Kit): the text window and the text colour are shared by
// everything that writes. Creating it leaves the cursor where it is.
class Screen {
 public:
  static constexpr int kStatusNoMemory = 8;

  explicit Screen(pc::Machine& machine);

  pc::Machine& machine() { return machine_; }
  int Rows() const { return machine_.video.rows(); }
  int Cols() const { return machine_.video.columns(); }
  pc::Cell At(int row, int col) const { return machine_.video.at(row - 1, col - 1); }

  // --- Direct writes: never move the cursor; what lies off the screen is cut.
  // Writes text at (row, col).
  void FastWrite(std::string_view text, int row, int col, uint8_t attr);
  // Column where a text of this length starts when centred in the current window's columns:
  // (first + last column - 1) div 2 - length div 2 + 1; 41 - length div 2 on the full screen.
  int CenterColumn(int length) const;
  // Writes text centred on a row (the row is a screen row, not a window row).
  void FastCenter(std::string_view text, int row, uint8_t attr);
  // Writes text downwards from (row, col), one character per row.
  void FastVert(std::string_view text, int row, int col, uint8_t attr);
  // Fills count cells from (row, col) on, going on at column 1 of the next rows; stops at the
  // end of the screen.
  void Fill(int row, int col, int count, uint8_t ch, uint8_t attr);
  // Fills a rectangle.
  void FillRect(const Rect& area, uint8_t ch, uint8_t attr);
  // Changes only the attribute of count cells from (row, col), the characters stay.
  void ChangeAttr(int row, int col, int count, uint8_t attr);
  // Draws a frame on the edges of the rectangle (left, top)-(right, bottom) in frame_attr,
  // leaving the inside as it is. A header is centred on the top edge, first column
  // left + (inner width - length) div 2 + 1, cut to the inner width.
  void Box(const Rect& frame, const FrameStyle& style, uint8_t frame_attr,
           std::string_view header = {}, uint8_t header_attr = 0);

  // A see-through shadow at the lower right of a frame: two columns right of it (from its
  // second row down to one row below it) and the row below it (from its third column on)
  // take shadow_attr; the characters stay.
  void Shadow(const Rect& frame, uint8_t shadow_attr = 0x08);
  // A scroll bar along a frame edge: a track of bar_char cells with slider_char placed for
  // position in 0..last (last 0: slider at the start). Vertical from (first, at) downwards
  // to (end, at); horizontal from (at, first) to (at, end).
  struct ScrollBarLook {
    uint8_t bar_char = 0xB0, slider_char = 0xB2;
    uint8_t bar_attr = 0x07, slider_attr = 0x07;
  };
  void VerticalScrollBar(int col, int first_row, int last_row, long position, long last,
                         const ScrollBarLook& look);
  void HorizontalScrollBar(int row, int first_col, int last_col, long position, long last,
                           const ScrollBarLook& look);

  // --- The text window and cursor output in the text colour.
  // Sets the window (clamped to the screen) and homes the cursor in it.
  void SetWindow(const Rect& area);
  void FullWindow();  // the whole current screen
  const Rect& window() const { return window_; }
  uint8_t TextAttr() const { return text_attr_; }
  void SetTextAttr(uint8_t attr) { text_attr_ = attr; }
  // Foreground 0-15, plus 128 to blink; keeps the background.
  void TextColor(uint8_t color);
  // Background 0-7; keeps the foreground and blink.
  void TextBackground(uint8_t color);
  // Blanks the window in the text colour and puts the cursor at its top-left corner.
  void ClearWindow();
  // Blanks the whole screen in the text colour; the cursor goes to the window's top-left.
  void ClearScreen();
  // Cursor within the window: x is the column, y the row, both from 1. Out-of-window
  // positions are ignored.
  void GotoXY(int x, int y);
  int WhereX() const;
  int WhereY() const;
  // Writes at the cursor in the text colour: wraps at the window's right edge and scrolls the
  // window up at its bottom. CR returns to column 1, LF goes down a line, BS steps back one
  // column, BEL sounds the kit's short beep; other codes are shown as glyphs.
  void Write(std::string_view text);
  void WriteLine(std::string_view text = {});
  // Blanks from the cursor to the window's right edge.
  void ClearToEndOfLine();

  // --- Save memory. Saves take cells x 2 bytes from a budget; tests shrink it to make saves
  // fail as they do when memory is short.
  void SetSaveMemory(std::size_t bytes) { save_limit_ = bytes; }
  std::size_t SaveMemoryFree() const { return save_limit_ - save_used_; }

  // --- Cursor and modes.
  void HideCursor();
  void NormalCursor();  // an underline, shown
  void BlockCursor();   // a full block, shown (overwrite mode in editors)
  void SetCursorShape(uint8_t start_line, uint8_t end_line);
  // Attribute bit 7: true makes it blink, false gives bright backgrounds.
  void SetBlink(bool blink) { machine_.video.SetBlink(blink); }
  // The 8x8 font: 43 rows on an EGA, 50 on a VGA. False (nothing changes) below an EGA.
  // The window becomes the whole new screen.
  bool SetFont8x8(bool on);
  bool Font8x8() const { return machine_.video.font8x8(); }
  pc::Adapter Adapter() const { return machine_.video.adapter(); }
  bool EgaOrBetter() const {
    return Adapter() == pc::Adapter::kEga || Adapter() == pc::Adapter::kVga;
  }
  bool Colour() const { return machine_.video.colour(); }

 private:
  friend class SavedScreen;
  void ScrollWindowUp();
  void NewLine();

  pc::Machine& machine_;
  Rect window_;
  uint8_t text_attr_ = 0x07;
  std::size_t save_limit_ = std::size_t{1} << 20;
  std::size_t save_used_ = 0;
};

// The kit's short beep (a bell in the output sounds it too).
void ShortBeep(pc::Machine& machine);
// The short beep for a key that means nothing to a component, called right after reading
// that key: the keys of one burst (a paste) beep once between them, so a flood of keys never
// waits a beep per key.
void ErrorBeep(pc::Machine& machine);

}  // namespace vz::toolkit
