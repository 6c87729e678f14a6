// The libvterm test terminal.
#include "support/vterm_screen.h"

#include <vterm.h>

#include <cstdio>

namespace vz::test {

namespace {

std::string Utf8(char32_t cp) {
  std::string out;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

}  // namespace

VtermScreen::VtermScreen(int rows, int columns)
    : rows_(rows), columns_(columns), vt_(vterm_new(rows, columns)) {
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  static VTermScreenCallbacks callbacks{};
  callbacks.settermprop = [](VTermProp prop, VTermValue* val, void* user) {
    return OnTermProp(static_cast<int>(prop), val, user);
  };
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  vterm_screen_reset(screen_, 1);
}

VtermScreen::~VtermScreen() {
  vterm_free(vt_);
}

int VtermScreen::OnTermProp(int prop, void* value, void* user) {
  auto* self = static_cast<VtermScreen*>(user);
  const auto* val = static_cast<VTermValue*>(value);
  switch (prop) {
    case VTERM_PROP_CURSORVISIBLE:
      self->cursor_visible_ = val->boolean;
      break;
    case VTERM_PROP_CURSORSHAPE:
      self->cursor_shape_ = val->number;
      break;
    case VTERM_PROP_CURSORBLINK:
      self->cursor_blink_ = val->boolean;
      break;
    default:
      break;
  }
  return 1;
}

void VtermScreen::Feed(std::string_view bytes) {
  vterm_input_write(vt_, bytes.data(), bytes.size());
  vterm_screen_flush_damage(screen_);
}

void VtermScreen::Resize(int rows, int columns) {
  rows_ = rows;
  columns_ = columns;
  vterm_set_size(vt_, rows, columns);
  vterm_screen_flush_damage(screen_);
}

TermCell VtermScreen::At(int row, int col) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row, col}, &cell);
  TermCell out;
  out.code = cell.chars[0] ? cell.chars[0] : U' ';
  out.glyph = Utf8(out.code);
  out.bold = cell.attrs.bold;
  out.blink = cell.attrs.blink;
  out.reverse = cell.attrs.reverse;
  out.underline = cell.attrs.underline != 0;
  auto colour = [this](VTermColor c, bool foreground) {
    TermColour t;
    t.is_default = foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c);
    t.indexed = VTERM_COLOR_IS_INDEXED(&c);
    if (t.indexed) t.index = c.indexed.idx;
    vterm_screen_convert_color_to_rgb(screen_, &c);
    t.r = c.rgb.red;
    t.g = c.rgb.green;
    t.b = c.rgb.blue;
    return t;
  };
  out.fg = colour(cell.fg, true);
  out.bg = colour(cell.bg, false);
  return out;
}

std::string VtermScreen::Text(int row, int col, int length) const {
  std::string out;
  for (int c = col; c < col + length && c < columns_; ++c) out += At(row, c).glyph;
  return out;
}

std::string VtermScreen::Row(int row) const {
  return Text(row, 0, columns_);
}

std::string VtermScreen::Screen() const {
  std::string out;
  for (int r = 0; r < rows_; ++r) {
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "%2d|", r + 1);
    out += prefix + Row(r) + "|\n";
  }
  return out;
}

int VtermScreen::cursor_row() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.row;
}

int VtermScreen::cursor_col() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col;
}

}  // namespace vz::test
