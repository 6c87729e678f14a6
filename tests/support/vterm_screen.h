// A real terminal emulator (libvterm) for tests: feed it the bytes a program writes and
// read back what each cell shows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct VTerm;
struct VTermScreen;

namespace vz::test {

struct TermColour {
  bool is_default = false;      // the terminal's own foreground or background
  bool indexed = false;         // a palette index rather than an RGB value
  int index = -1;               // palette index when indexed
  uint8_t r = 0, g = 0, b = 0;  // the colour as shown (indexes resolved through the palette)
  bool operator==(const TermColour&) const = default;
};

struct TermCell {
  std::string glyph;  // UTF-8; a blank cell reads " "
  char32_t code = ' ';
  TermColour fg, bg;
  bool bold = false, blink = false, reverse = false, underline = false;
};

class VtermScreen {
 public:
  VtermScreen(int rows, int columns);
  ~VtermScreen();
  VtermScreen(const VtermScreen&) = delete;
  VtermScreen& operator=(const VtermScreen&) = delete;

  void Feed(std::string_view bytes);
  void Resize(int rows, int columns);  // the window changes size

  int rows() const { return rows_; }
  int columns() const { return columns_; }
  TermCell At(int row, int col) const;  // 0-based
  std::string Row(int row) const;       // the glyphs of a row, UTF-8
  std::string Text(int row, int col, int length) const;
  std::string Screen() const;  // all rows, for failure messages

  int cursor_row() const;
  int cursor_col() const;
  bool cursor_visible() const { return cursor_visible_; }
  int cursor_shape() const { return cursor_shape_; }  // VTERM_PROP_CURSORSHAPE_*
  bool cursor_blink() const { return cursor_blink_; }

 private:
  static int OnTermProp(int prop, void* value, void* user);
  int rows_, columns_;
  VTerm* vt_;
  VTermScreen* screen_;
  bool cursor_visible_ = true;
  int cursor_shape_ = 1;
  bool cursor_blink_ = true;
};

}  // namespace vz::test
