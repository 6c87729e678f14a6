// The pick list: drawing, scrolling, keys and the mouse.
#include "toolkit/pick_list.h"

#include <algorithm>
#include <cctype>

#include "pc/keys.h"
#include "toolkit/modal_loop.h"

namespace vz::toolkit {

namespace keys = pc::keys;

namespace {
constexpr uint8_t kArrowUp = 0x18;
constexpr uint8_t kArrowDown = 0x19;
}  // namespace

PickListColors PickListColors::From(const ColorSet& colors, const pc::Video& video) {
  const bool c = video.colour();
  return {colors.Attr(3, c),  colors.Attr(5, c),  colors.Attr(21, c), colors.Attr(24, c),
          colors.Attr(26, c), colors.Attr(15, c), colors.Attr(23, c), colors.Attr(13, c)};
}

PickList::PickList(Kit& kit, const Rect& window, const ColorSet& colors, int item_width, int count,
                   ItemText text, const FrameStyle& frame)
    : kit_(kit),
      window_(window),
      colors_(PickListColors::From(colors, kit.machine.video)),
      frame_(frame),
      item_width_(item_width),
      count_(count),
      text_(std::move(text)) {
  namespace st = component_status;
  const Screen& screen = kit_.screen;
  if (window_.right < window_.left || window_.bottom < window_.top || window_.left < 2 ||
      window_.top < 2 || window_.right + 1 > screen.Cols() || window_.bottom + 1 > screen.Rows()) {
    status_ = st::kBadWindow;
  } else if (item_width_ < 1 || item_width_ > window_.width()) {
    status_ = st::kBadItemWidth;
  } else if (count_ < 1 || !text_) {
    status_ = st::kNoItems;
  }
  commands_.Bind(keys::kUp, PickCommand::kUp);
  commands_.Bind(keys::kDown, PickCommand::kDown);
  commands_.Bind(keys::kPgUp, PickCommand::kPageUp);
  commands_.Bind(keys::kPgDn, PickCommand::kPageDown);
  commands_.Bind(keys::kHome, PickCommand::kFirst);
  commands_.Bind(keys::kCtrlPgUp, PickCommand::kFirst);
  commands_.Bind(keys::kEnd, PickCommand::kLast);
  commands_.Bind(keys::kCtrlPgDn, PickCommand::kLast);
  commands_.Bind(keys::kEnter, PickCommand::kSelect);
  commands_.Bind(keys::kEsc, PickCommand::kEscape);
  commands_.Bind(keys::kMouseLeft, PickCommand::kClick);
  commands_.Bind(keys::kMouseRight, PickCommand::kEscape);
  commands_.mouse_enabled = kit_.input.mouse().pick_list;
}

PickList::~PickList() = default;

void PickList::SetCurrent(int item) {
  current_ = std::clamp(item, 1, std::max(count_, 1));
}

std::string PickList::CurrentText() const {
  return status_ == component_status::kOk ? text_(current_) : std::string();
}

void PickList::MoveTo(int item) {
  current_ = std::clamp(item, 1, count_);
  const int rows = window_.height();
  if (current_ < top_) top_ = current_;
  if (current_ > top_ + rows - 1) top_ = current_ - rows + 1;
  top_ = std::clamp(top_, 1, std::max(1, count_ - rows + 1));
  DrawItems();
  DrawScrollBar();
}

void PickList::DrawItems() {
  Screen& screen = kit_.screen;
  const int rows = window_.height();
  for (int r = 0; r < rows; ++r) {
    const int row = window_.top + r;
    const int item = top_ + r;
    screen.Fill(row, window_.left, window_.width(), ' ', colors_.item);
    if (item > count_) continue;
    std::string text = text_(item);
    text.resize(static_cast<size_t>(item_width_), ' ');
    screen.FastWrite(text, row, window_.left, item == current_ ? colors_.selected : colors_.item);
  }
}

void PickList::DrawScrollBar() {
  if (!scroll_bar_ || window_.height() < 2) return;
  Screen& screen = kit_.screen;
  const int col = window_.right + 1;
  screen.FastWrite(std::string(1, static_cast<char>(kArrowUp)), window_.top, col, colors_.arrows);
  screen.FastWrite(std::string(1, static_cast<char>(kArrowDown)), window_.bottom, col,
                   colors_.arrows);
  Screen::ScrollBarLook look;
  look.bar_attr = colors_.scroll_bar;
  look.slider_attr = colors_.slider;
  screen.VerticalScrollBar(col, window_.top + 1, window_.bottom - 1, current_ - 1, count_ - 1,
                           look);
}

void PickList::Draw() {
  Screen& screen = kit_.screen;
  const Rect f = FrameRect();
  const bool both_on_top =
      !header_.empty() && !second_header_.empty() && second_edge_ == FrameEdge::kTop;
  const int inner = f.width() - 2;
  const auto cut = [inner](const std::string& s) {
    return s.substr(0, static_cast<size_t>(std::max(inner, 0)));
  };
  if (both_on_top) {
    screen.Box(f, frame_, colors_.frame);
    const std::string second = cut(second_header_);
    screen.FastWrite(cut(header_), f.top, f.left + 1, colors_.header);
    screen.FastWrite(second, f.top, f.right - static_cast<int>(second.size()),
                     colors_.second_header);
  } else {
    screen.Box(f, frame_, colors_.frame, header_, colors_.header);
    if (!second_header_.empty()) {
      const std::string second = cut(second_header_);
      const int row = second_edge_ == FrameEdge::kTop ? f.top : f.bottom;
      screen.FastWrite(second, row, f.left + (inner - static_cast<int>(second.size())) / 2 + 1,
                       colors_.second_header);
    }
  }
  MoveTo(current_);
}

bool PickList::JumpToLetter(uint8_t ch) {
  const int wanted = std::toupper(ch);
  for (int step = 1; step <= count_; ++step) {
    const int item = (current_ - 1 + step) % count_ + 1;
    const std::string text = text_(item);
    const auto first = text.find_first_not_of(' ');
    if (first != std::string::npos &&
        std::toupper(static_cast<unsigned char>(text[first])) == wanted) {
      MoveTo(item);
      return true;
    }
  }
  return false;
}

bool PickList::Click(int row, int col) {
  const int rows = window_.height();
  if (row >= window_.top && row <= window_.bottom && col >= window_.left && col <= window_.right) {
    const int item = top_ + row - window_.top;
    if (item > count_) return false;
    if (item == current_) return true;
    MoveTo(item);
    return false;
  }
  if (!scroll_bar_ || rows < 2 || col != window_.right + 1 || row < window_.top ||
      row > window_.bottom) {
    return false;
  }
  if (row == window_.top) {
    MoveTo(current_ - 1);
  } else if (row == window_.bottom) {
    MoveTo(current_ + 1);
  } else {
    // The slider's row, as the scroll bar placed it.
    const int track = rows - 2;
    const int last = count_ - 1;
    const int slider =
        window_.top + 1 +
        (track <= 1 || last <= 0 ? 0 : ((current_ - 1) * (track - 1) + last / 2) / last);
    if (row < slider) MoveTo(current_ - rows);
    if (row > slider) MoveTo(current_ + rows);
  }
  return false;
}

LastCommand PickList::Run() {
  last_user_command_ = CommandTable::kNone;
  if (status_ != component_status::kOk) return last_command_ = LastCommand::kError;
  if (!under_) {
    under_ = std::make_unique<SavedScreen>(kit_.screen, FrameRect());
    if (!under_->ok()) {
      under_.reset();
      return last_command_ = LastCommand::kError;
    }
  }
  Draw();
  const int rows = window_.height();
  ModalLoop loop(kit_.input, commands_);
  const CommandTable::Result ended = loop.Run([&](const CommandTable::Result& read) {
    switch (static_cast<PickCommand>(read.command)) {
      case PickCommand::kUp:
        MoveTo(current_ - 1);
        break;
      case PickCommand::kDown:
        MoveTo(current_ + 1);
        break;
      case PickCommand::kPageUp:
        top_ = std::max(1, top_ - rows);
        MoveTo(current_ - rows);
        break;
      case PickCommand::kPageDown:
        top_ += rows;
        MoveTo(current_ + rows);
        break;
      case PickCommand::kFirst:
        MoveTo(1);
        break;
      case PickCommand::kLast:
        MoveTo(count_);
        break;
      case PickCommand::kSelect:
        last_command_ = LastCommand::kSelect;
        return LoopStep::kStop;
      case PickCommand::kEscape:
        last_command_ = LastCommand::kEscape;
        return LoopStep::kStop;
      case PickCommand::kClick:
        if (Click(kit_.input.click_row(), kit_.input.click_col())) {
          last_command_ = LastCommand::kSelect;
          return LoopStep::kStop;
        }
        break;
      case PickCommand::kNone: {
        const uint8_t ch = keys::Char(read.key);
        if (read.prefix == 0 && std::isalnum(ch) && JumpToLetter(ch)) break;
        ErrorBeep(kit_.machine);
        break;
      }
    }
    return LoopStep::kContinue;
  });
  if (loop.EndedByUserCommand()) {
    last_user_command_ = ended.command;
    last_command_ = LastCommand::kUserCommand;
  }
  return last_command_;
}

void PickList::Erase() {
  if (!under_) return;
  under_->Restore();
  under_.reset();
}

}  // namespace vz::toolkit
