// Screen writes, the text window and screen save/restore of the kit.
#include "toolkit/screen.h"

#include <algorithm>
#include <string>

namespace vz::toolkit {

namespace {
constexpr unsigned kErrorBeepHz = 1000;
constexpr uint32_t kErrorBeepMs = 30;
}  // namespace

void ShortBeep(pc::Machine& machine) {
  machine.Sound(kErrorBeepHz);
  machine.DelayMs(kErrorBeepMs);
  machine.NoSound();
}

void ErrorBeep(pc::Machine& machine) {
  // Keys that were already waiting when the last error beep sounded, or came while it
  // sounded, make one burst with its key (a paste, keys typed ahead): the burst beeps once
  // and waits once, however many of its keys mean nothing. A key typed after the program
  // caught up starts a new burst.
  auto& keyboard = machine.keyboard;
  if (!keyboard.LastReadInBurst()) {
    ShortBeep(machine);
    machine.KeyWaiting();  // takes in what the terminal sent during the beep
  }
  keyboard.MarkBurst();
}

Screen::Screen(pc::Machine& machine)
    : machine_(machine), window_{1, 1, machine.video.columns(), machine.video.rows()} {}

void Screen::FastWrite(std::string_view text, int row, int col, uint8_t attr) {
  auto& video = machine_.video;
  if (row < 1 || row > video.rows()) return;
  for (size_t i = 0; i < text.size(); ++i) {
    const int c = col - 1 + static_cast<int>(i);
    if (c < 0) continue;
    if (c >= video.columns()) break;
    video.at(row - 1, c) = {static_cast<uint8_t>(text[i]), attr};
  }
}

int Screen::CenterColumn(int length) const {
  return (window_.left + window_.right - 1) / 2 - length / 2 + 1;
}

void Screen::FastCenter(std::string_view text, int row, uint8_t attr) {
  FastWrite(text, row, CenterColumn(static_cast<int>(text.size())), attr);
}

void Screen::FastVert(std::string_view text, int row, int col, uint8_t attr) {
  for (size_t i = 0; i < text.size(); ++i) {
    const int r = row + static_cast<int>(i);
    if (r > Rows()) break;
    if (r < 1 || col < 1 || col > Cols()) continue;
    machine_.video.at(r - 1, col - 1) = {static_cast<uint8_t>(text[i]), attr};
  }
}

void Screen::Fill(int row, int col, int count, uint8_t ch, uint8_t attr) {
  if (row < 1 || col < 1 || col > Cols()) return;
  int index = (row - 1) * Cols() + (col - 1);
  const int end = std::min(index + std::max(count, 0), Rows() * Cols());
  auto& video = machine_.video;
  for (; index < end; ++index) video.at(index / Cols(), index % Cols()) = {ch, attr};
}

void Screen::FillRect(const Rect& area, uint8_t ch, uint8_t attr) {
  for (int r = std::max(area.top, 1); r <= std::min(area.bottom, Rows()); ++r) {
    for (int c = std::max(area.left, 1); c <= std::min(area.right, Cols()); ++c) {
      machine_.video.at(r - 1, c - 1) = {ch, attr};
    }
  }
}

void Screen::ChangeAttr(int row, int col, int count, uint8_t attr) {
  if (row < 1 || col < 1 || col > Cols()) return;
  int index = (row - 1) * Cols() + (col - 1);
  const int end = std::min(index + std::max(count, 0), Rows() * Cols());
  for (; index < end; ++index) machine_.video.at(index / Cols(), index % Cols()).attr = attr;
}

void Screen::Box(const Rect& frame, const FrameStyle& style, uint8_t frame_attr,
                 std::string_view header, uint8_t header_attr) {
  if (frame.right <= frame.left || frame.bottom <= frame.top) return;
  const int inner = frame.width() - 2;
  const auto put = [&](int row, int col, uint8_t ch) {
    if (row >= 1 && row <= Rows() && col >= 1 && col <= Cols()) {
      machine_.video.at(row - 1, col - 1) = {ch, frame_attr};
    }
  };
  put(frame.top, frame.left, style.upper_left());
  put(frame.bottom, frame.left, style.lower_left());
  put(frame.top, frame.right, style.upper_right());
  put(frame.bottom, frame.right, style.lower_right());
  for (int c = frame.left + 1; c < frame.right; ++c) {
    put(frame.top, c, style.top());
    put(frame.bottom, c, style.bottom());
  }
  for (int r = frame.top + 1; r < frame.bottom; ++r) {
    put(r, frame.left, style.left());
    put(r, frame.right, style.right());
  }
  if (header.empty() || inner <= 0) return;
  const auto shown = header.substr(0, static_cast<size_t>(inner));
  const int first = frame.left + (inner - static_cast<int>(shown.size())) / 2 + 1;
  FastWrite(shown, frame.top, first, header_attr);
}

void Screen::Shadow(const Rect& frame, uint8_t shadow_attr) {
  for (int r = frame.top + 1; r <= frame.bottom + 1; ++r) {
    ChangeAttr(r, frame.right + 1, std::min(2, Cols() - frame.right), shadow_attr);
  }
  const int first = frame.left + 2;
  const int last = std::min(frame.right + 2, Cols());
  if (last >= first) ChangeAttr(frame.bottom + 1, first, last - first + 1, shadow_attr);
}

namespace {
// The slider's cell within a track of length cells.
int SliderOffset(int length, long position, long last) {
  if (length <= 1 || last <= 0) return 0;
  position = std::clamp(position, 0L, last);
  return static_cast<int>((position * (length - 1) + last / 2) / last);
}
}  // namespace

void Screen::VerticalScrollBar(int col, int first_row, int last_row, long position, long last,
                               const ScrollBarLook& look) {
  if (last_row < first_row) return;
  const int slider = first_row + SliderOffset(last_row - first_row + 1, position, last);
  for (int r = first_row; r <= last_row; ++r) {
    const bool on = r == slider;
    FastWrite(std::string(1, static_cast<char>(on ? look.slider_char : look.bar_char)), r, col,
              on ? look.slider_attr : look.bar_attr);
  }
}

void Screen::HorizontalScrollBar(int row, int first_col, int last_col, long position, long last,
                                 const ScrollBarLook& look) {
  if (last_col < first_col) return;
  const int slider = first_col + SliderOffset(last_col - first_col + 1, position, last);
  Fill(row, first_col, last_col - first_col + 1, look.bar_char, look.bar_attr);
  Fill(row, slider, 1, look.slider_char, look.slider_attr);
}

void Screen::SetWindow(const Rect& area) {
  Rect w = area;
  w.left = std::clamp(w.left, 1, Cols());
  w.right = std::clamp(w.right, w.left, Cols());
  w.top = std::clamp(w.top, 1, Rows());
  w.bottom = std::clamp(w.bottom, w.top, Rows());
  window_ = w;
  machine_.video.SetCursor(window_.top - 1, window_.left - 1);
}

void Screen::FullWindow() {
  SetWindow({1, 1, Cols(), Rows()});
}

void Screen::TextColor(uint8_t color) {
  text_attr_ = static_cast<uint8_t>((text_attr_ & 0x70) | (color & 0x8F));
}

void Screen::TextBackground(uint8_t color) {
  text_attr_ = static_cast<uint8_t>((text_attr_ & 0x8F) | ((color & 0x07) << 4));
}

void Screen::ClearWindow() {
  FillRect(window_, ' ', text_attr_);
  machine_.video.SetCursor(window_.top - 1, window_.left - 1);
}

void Screen::ClearScreen() {
  machine_.video.Clear(text_attr_);
  machine_.video.SetCursor(window_.top - 1, window_.left - 1);
}

void Screen::GotoXY(int x, int y) {
  if (x < 1 || y < 1 || x > window_.width() || y > window_.height()) return;
  machine_.video.SetCursor(window_.top + y - 2, window_.left + x - 2);
}

int Screen::WhereX() const {
  return machine_.video.cursor_col() - window_.left + 2;
}
int Screen::WhereY() const {
  return machine_.video.cursor_row() - window_.top + 2;
}

void Screen::ScrollWindowUp() {
  auto& video = machine_.video;
  for (int r = window_.top; r < window_.bottom; ++r) {
    for (int c = window_.left; c <= window_.right; ++c) video.at(r - 1, c - 1) = video.at(r, c - 1);
  }
  FillRect({window_.left, window_.bottom, window_.right, window_.bottom}, ' ', text_attr_);
}

void Screen::NewLine() {
  auto& video = machine_.video;
  int row = video.cursor_row() + 1;  // 0-based
  if (row > window_.bottom - 1) {
    ScrollWindowUp();
    row = window_.bottom - 1;
  }
  video.SetCursor(row, video.cursor_col());
}

void Screen::Write(std::string_view text) {
  auto& video = machine_.video;
  // A window from before a mode change may reach past the screen.
  if (window_.bottom > Rows() || window_.right > Cols()) SetWindow(window_);
  for (char raw : text) {
    const auto ch = static_cast<uint8_t>(raw);
    const int col = video.cursor_col();
    switch (ch) {
      case '\r':
        video.SetCursor(video.cursor_row(), window_.left - 1);
        continue;
      case '\n':
        NewLine();
        continue;
      case 0x08:
        if (col > window_.left - 1) video.SetCursor(video.cursor_row(), col - 1);
        continue;
      case 0x07:
        ShortBeep(machine_);
        continue;
      default:
        break;
    }
    video.at(video.cursor_row(), col) = {ch, text_attr_};
    if (col + 1 > window_.right - 1) {
      video.SetCursor(video.cursor_row(), window_.left - 1);
      NewLine();
    } else {
      video.SetCursor(video.cursor_row(), col + 1);
    }
  }
}

void Screen::WriteLine(std::string_view text) {
  Write(text);
  Write("\r\n");
}

void Screen::ClearToEndOfLine() {
  const auto& video = machine_.video;
  FillRect({video.cursor_col() + 1, video.cursor_row() + 1, window_.right, video.cursor_row() + 1},
           ' ', text_attr_);
}

void Screen::HideCursor() {
  machine_.video.SetCursorVisible(false);
}

void Screen::NormalCursor() {
  machine_.video.SetCursorShape(6, 7);
  machine_.video.SetCursorVisible(true);
}

void Screen::BlockCursor() {
  machine_.video.SetCursorShape(0, 7);
  machine_.video.SetCursorVisible(true);
}

void Screen::SetCursorShape(uint8_t start_line, uint8_t end_line) {
  machine_.video.SetCursorShape(start_line, end_line);
  machine_.video.SetCursorVisible(true);
}

bool Screen::SetFont8x8(bool on) {
  if (!machine_.video.SetFont8x8(on)) return false;
  FullWindow();
  return true;
}

SavedScreen::SavedScreen(Screen& screen)
    : SavedScreen(screen, {1, 1, screen.Cols(), screen.Rows()}) {}

SavedScreen::SavedScreen(Screen& screen, const Rect& area) : screen_(screen), area_(area) {
  area_.left = std::clamp(area_.left, 1, screen.Cols());
  area_.right = std::clamp(area_.right, area_.left, screen.Cols());
  area_.top = std::clamp(area_.top, 1, screen.Rows());
  area_.bottom = std::clamp(area_.bottom, area_.top, screen.Rows());
  const auto count = static_cast<std::size_t>(area_.width() * area_.height());
  if (count * 2 > screen.SaveMemoryFree()) {
    status_ = Screen::kStatusNoMemory;
    return;
  }
  screen.save_used_ += count * 2;
  cells_.reserve(count);
  for (int r = area_.top; r <= area_.bottom; ++r) {
    for (int c = area_.left; c <= area_.right; ++c) cells_.push_back(screen.At(r, c));
  }
}

SavedScreen::~SavedScreen() {
  if (ok()) screen_.save_used_ -= cells_.size() * 2;
}

void SavedScreen::Restore() {
  if (!ok()) return;
  auto& video = screen_.machine().video;
  std::size_t i = 0;
  for (int r = area_.top; r <= area_.bottom; ++r) {
    for (int c = area_.left; c <= area_.right; ++c, ++i) {
      if (video.Contains(r - 1, c - 1)) video.at(r - 1, c - 1) = cells_[i];
    }
  }
}

}  // namespace vz::toolkit
