// The presenter: VGA attributes to terminal styles, the frame compared cell by cell with
// what the terminal shows, escape sequences written by hand so one changed cell costs a
// cursor move, perhaps a colour, and its glyph.
#include "host/presenter.h"

#include <algorithm>
#include <string>

#include "host/cp437.h"
#include "pc/mouse.h"

namespace vz::host {

namespace {

struct Rgb {
  int r, g, b;
};

// The VGA's sixteen text colours.
constexpr Rgb kVgaPalette[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF}};

// The VGA counts blue, green, red from bit 0; the terminal red, green, blue.
int AnsiColour(int vga) {
  return ((vga & 1) << 2) | (vga & 2) | ((vga & 4) >> 2);
}

void AppendNumber(std::string& out, int n) {
  out += std::to_string(n);
}

}  // namespace

pc::Adapter AdapterForRows(int rows) {
  if (rows >= 50) return pc::Adapter::kVga;
  if (rows >= 43) return pc::Adapter::kEga;
  return pc::Adapter::kCga;
}

Presenter::Presenter(TerminalCaps caps, Sink sink) : caps_(caps), sink_(std::move(sink)) {}

Presenter::Presenter(Terminal& terminal)
    : caps_(terminal.caps()),
      sink_([&terminal](std::string_view bytes) { terminal.Write(bytes); }),
      terminal_(&terminal) {}

std::string Presenter::NoticeText(int rows) {
  return "Please enlarge the terminal to at least 80x" + std::to_string(rows);
}

void Presenter::Resize(int rows, int columns) {
  caps_.rows = rows;
  caps_.columns = columns;
  repaint_ = true;
  notice_stale_ = true;
  adapter_stale_ = true;
}

void Presenter::FollowTerminal(pc::Video& video) {
  followed_ = &video;
  ApplyAdapter(video);
}

void Presenter::ApplyAdapter(pc::Video& video) {
  video.SetColour(caps_.colours > 0);
  const pc::Adapter target = AdapterForRows(caps_.rows);
  // A tall mode stays as it is: the program chose its rows and lays its screens out by them.
  if (target == video.adapter() || video.font8x8()) return;
  const std::vector<pc::Cell> cells = video.cells();
  const int row = video.cursor_row(), col = video.cursor_col();
  video.SetAdapter(target);
  if (video.cells().size() == cells.size()) {
    for (int i = 0; i < static_cast<int>(cells.size()); ++i) {
      video.at(i / pc::Video::kColumns, i % pc::Video::kColumns) = cells[static_cast<size_t>(i)];
    }
  }
  video.SetCursor(row, col);
}

Presenter::Style Presenter::StyleFor(uint8_t attr) const {
  Style s;
  const bool blinking = blink_ && (attr & 0x80) != 0;
  s.blink = blinking && caps_.blink;
  if (caps_.colours == 0) {
    // The monochrome display's attributes: 00h and 08h invisible, 70h reverse,
    // 01h underlined, the intensity bit bold; all others normal.
    const int a = attr & 0x77;
    if (a == 0x00) {
      s.invisible = true;
      s.blink = false;
      return s;
    }
    s.reverse = a == 0x70;
    s.underline = a == 0x01;
    s.bold = (attr & 0x08) != 0;
    return s;
  }
  s.fg = attr & 0x0F;
  s.bg = (attr >> 4) & (blink_ ? 0x07 : 0x0F);
  if (caps_.colours < 16 && !caps_.direct_colour) {
    // Eight colours: a bright foreground is bold, a bright background is lost.
    s.bold = (s.fg & 8) != 0;
    s.fg &= 7;
    s.bg &= 7;
  }
  return s;
}

void Presenter::SetStyle(const Style& style) {
  if (style_known_ && style == style_) return;
  // Attributes can only be switched off together, so any that goes off starts from 0.
  const bool from_zero = !style_known_ || (style_.bold && !style.bold) ||
                         (style_.blink && !style.blink) || (style_.underline && !style.underline) ||
                         (style_.reverse && !style.reverse);
  const Style before = from_zero ? Style{} : style_;
  std::string codes;
  auto add = [&codes](std::string_view code) {
    if (!codes.empty()) codes += ';';
    codes += code;
  };
  if (from_zero) add("0");
  if (style.bold && !before.bold) add("1");
  if (style.underline && !before.underline) add("4");
  if (style.blink && !before.blink) add("5");
  if (style.reverse && !before.reverse) add("7");
  auto colour = [&](int vga, bool foreground) {
    std::string code;
    if (caps_.direct_colour) {
      const Rgb& c = kVgaPalette[vga];
      code = foreground ? "38;2;" : "48;2;";
      AppendNumber(code, c.r);
      code += ';';
      AppendNumber(code, c.g);
      code += ';';
      AppendNumber(code, c.b);
    } else {
      const int base = vga >= 8 ? (foreground ? 90 : 100) : (foreground ? 30 : 40);
      AppendNumber(code, base + AnsiColour(vga & 7));
    }
    add(code);
  };
  if (style.fg >= 0 && style.fg != before.fg) colour(style.fg, true);
  if (style.bg >= 0 && style.bg != before.bg) colour(style.bg, false);
  if (!codes.empty()) {
    out_ += "\x1b[";
    out_ += codes;
    out_ += 'm';
  }
  style_ = style;
  style_known_ = true;
}

void Presenter::MoveTo(int row, int col) {
  if (row == at_row_ && col == at_col_) return;
  if (row == 0 && col == 0) {
    out_ += "\x1b[H";
  } else {
    out_ += "\x1b[";
    AppendNumber(out_, row + 1);
    out_ += ';';
    AppendNumber(out_, col + 1);
    out_ += 'H';
  }
  at_row_ = row;
  at_col_ = col;
}

void Presenter::PutCell(pc::Cell cell) {
  const Style style = StyleFor(cell.attr);
  SetStyle(style);
  const uint8_t ch = style.invisible ? ' ' : cell.ch;
  if (caps_.utf8) {
    out_ += Cp437ToUtf8(ch);
  } else {
    out_ += Cp437ToAscii(ch);
  }
  ++at_col_;
}

void Presenter::ResetTerminalState() {
  // Colours to the terminal's own, cursor hidden while drawing, the screen cleared: what
  // lies beyond the text screen stays blank.
  out_ += "\x1b[0m\x1b[?25l\x1b[H\x1b[2J";
  style_ = Style{};
  style_known_ = true;
  cursor_visible_ = 0;
  at_row_ = 0;
  at_col_ = 0;
}

void Presenter::Repaint(int rows) {
  ResetTerminalState();
  for (int r = 0; r < rows; ++r) {
    MoveTo(r, 0);
    for (int c = 0; c < pc::Video::kColumns; ++c) {
      PutCell(frame_[static_cast<size_t>(r * pc::Video::kColumns + c)]);
    }
  }
}

void Presenter::SendDiff(int rows) {
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < pc::Video::kColumns; ++c) {
      const size_t i = static_cast<size_t>(r * pc::Video::kColumns + c);
      if (frame_[i] == shown_[i]) continue;
      MoveTo(r, c);
      PutCell(frame_[i]);
    }
  }
}

void Presenter::ShowNotice(int rows) {
  ResetTerminalState();
  // The notice wraps at blanks to the terminal's width and stands in its middle.
  const std::string text = NoticeText(rows) + " (it is " + std::to_string(caps_.columns) + "x" +
                           std::to_string(caps_.rows) + ")";
  const int width = std::max(1, caps_.columns);
  std::vector<std::string> lines;
  std::string line;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find(' ', pos);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(pos, end - pos);
    pos = end + 1;
    while (static_cast<int>(word.size()) > width) {
      if (!line.empty()) lines.push_back(std::move(line));
      line.clear();
      lines.push_back(word.substr(0, static_cast<size_t>(width)));
      word.erase(0, static_cast<size_t>(width));
    }
    if (!line.empty() && static_cast<int>(line.size() + 1 + word.size()) > width) {
      lines.push_back(std::move(line));
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
  }
  if (!line.empty()) lines.push_back(std::move(line));
  const int count = static_cast<int>(lines.size());
  const int first = std::max(0, (caps_.rows - count) / 2);
  for (int i = 0; i < count && first + i < std::max(1, caps_.rows); ++i) {
    const int col =
        std::max(0, (width - static_cast<int>(lines[static_cast<size_t>(i)].size())) / 2);
    MoveTo(first + i, col);
    out_ += lines[static_cast<size_t>(i)];
    at_col_ = -1;
  }
  notice_ = true;
  notice_stale_ = false;
  notice_rows_ = rows;
  repaint_ = true;
}

void Presenter::SendCursor(const pc::Video& video) {
  const bool visible = video.cursor_visible() && (video.cursor_start() & 0x20) == 0;
  if (!visible) {
    if (cursor_visible_ != 0) out_ += "\x1b[?25l";
    cursor_visible_ = 0;
    return;
  }
  MoveTo(video.cursor_row(), video.cursor_col());
  // Scan lines start..end of the character cell: a thin one near the bottom is the
  // underline cursor, anything taller (or split) a block. Both blink, as the hardware's did.
  const int start = video.cursor_start() & 0x1F, end = video.cursor_end() & 0x1F;
  const int shape = (start <= end && end - start + 1 <= 3) ? 3 : 1;
  if (caps_.cursor_shape && shape != cursor_shape_) {
    out_ += "\x1b[";
    AppendNumber(out_, shape);
    out_ += " q";
    cursor_shape_ = shape;
  }
  if (cursor_visible_ != 1) out_ += "\x1b[?25h";
  cursor_visible_ = 1;
}

void Presenter::Present(const pc::Video& video, const pc::Mouse& mouse) {
  if (terminal_ && terminal_->TakeResize()) Resize(terminal_->rows(), terminal_->columns());
  if (followed_ == &video && adapter_stale_) {
    adapter_stale_ = false;
    ApplyAdapter(*followed_);
  }
  const int rows = video.rows();
  if (caps_.columns < pc::Video::kColumns || caps_.rows < rows) {
    if (!notice_ || notice_stale_ || notice_rows_ != rows) ShowNotice(rows);
    Flush();
    return;
  }
  if (notice_) {
    notice_ = false;
    repaint_ = true;
  }

  frame_ = video.cells();
  if (mouse.visible() && video.Contains(mouse.row(), mouse.col())) {
    pc::Cell& c = frame_[static_cast<size_t>(mouse.row() * pc::Video::kColumns + mouse.col())];
    const uint16_t shown = mouse.PointerCell(static_cast<uint16_t>(c.attr << 8 | c.ch));
    c = pc::Cell{static_cast<uint8_t>(shown & 0xFF), static_cast<uint8_t>(shown >> 8)};
  }

  const bool whole = repaint_ || rows != shown_rows_ || shown_.size() != frame_.size() ||
                     video.mode_generation() != shown_generation_ || video.blink() != blink_;
  blink_ = video.blink();
  if (whole) {
    Repaint(rows);
  } else {
    SendDiff(rows);
  }
  SendCursor(video);
  shown_.swap(frame_);
  shown_rows_ = rows;
  shown_generation_ = video.mode_generation();
  repaint_ = false;
  Flush();
}

void Presenter::Flush() {
  if (out_.empty()) return;
  sink_(out_);
  out_.clear();
}

}  // namespace vz::host
