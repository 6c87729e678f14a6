// The pull-down menu: building and checking the tree, drawing the bar and the submenus with
// their growing frames and shadows, and putting back the screen under them.
#include "toolkit/pull_down_menu.h"

#include <algorithm>

#include "pc/keys.h"

namespace vz::toolkit {

namespace keys = pc::keys;
namespace st = component_status;

MenuColors MenuColors::From(const ColorSet& colors, const pc::Video& video) {
  const bool c = video.colour();
  MenuColors out{};
  out.frame = colors.Attr(3, c);
  out.item = colors.Attr(5, c);
  out.pick_letter = colors.Attr(14, c);
  out.selected = colors.Attr(21, c);
  out.selected_pick_letter = colors.Attr(25, c);
  out.header = colors.Attr(27, c);
  out.shadow = 0x08;
  return out;
}

PullDownMenu::PullDownMenu(Kit& kit, MenuBar bar, const ColorSet& colors)
    : kit_(kit), colors_(MenuColors::From(colors, kit.machine.video)), header_(bar.header) {
  AddNode(bar.window, bar.frame, 0, true, bar.items, -1);
  status_ = Check();
  commands_.Bind(keys::kLeft, MenuCommand::kLeft);
  commands_.Bind(keys::kRight, MenuCommand::kRight);
  commands_.Bind(keys::kUp, MenuCommand::kUp);
  commands_.Bind(keys::kDown, MenuCommand::kDown);
  commands_.Bind(keys::kHome, MenuCommand::kFirst);
  commands_.Bind(keys::kEnd, MenuCommand::kLast);
  commands_.Bind(keys::kEnter, MenuCommand::kSelect);
  commands_.Bind(keys::kEsc, MenuCommand::kEscape);
  commands_.Bind(keys::kF1, MenuCommand::kHelp);
  commands_.Bind(keys::kMouseLeft, MenuCommand::kClick);
  commands_.Bind(keys::kMouseRight, MenuCommand::kEscape);
  commands_.mouse_enabled = kit_.input.mouse().menu;
  error_ = [this](int, std::string_view) { ErrorBeep(kit_.machine); };
  resume_ = {0};
}

PullDownMenu::~PullDownMenu() = default;

int PullDownMenu::AddNode(const Rect& window, const FrameStyle& frame, int stage_delay_ms, bool bar,
                          const std::vector<MenuItem>& items, int parent) {
  const int index = static_cast<int>(nodes_.size());
  nodes_.push_back({window, frame, std::max(stage_delay_ms, 0), bar, {}, 0, parent});
  // Keys and arrows walk the items in the order they are shown.
  std::vector<const MenuItem*> sorted;
  for (const MenuItem& item : items) sorted.push_back(&item);
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const MenuItem* a, const MenuItem* b) { return a->position < b->position; });
  std::vector<Entry> entries;
  for (const MenuItem* item : sorted) {
    const int child = item->items.empty() ? -1
                                          : AddNode(item->window, item->frame, item->stage_delay_ms,
                                                    false, item->items, index);
    entries.push_back({item->text, item->position, item->pick_letter, item->key, child});
  }
  nodes_[static_cast<size_t>(index)].entries = std::move(entries);
  return index;
}

int PullDownMenu::CheckNode(const Node& node) const {
  const Rect& w = node.window;
  const Screen& screen = kit_.screen;
  if (w.right < w.left || w.bottom < w.top || w.left < 2 || w.top < 2 ||
      w.right + 1 > screen.Cols() || w.bottom + 1 > screen.Rows()) {
    return st::kBadWindow;
  }
  if (node.entries.empty()) return st::kNoItems;
  // A submenu's frame may join the bar's frame but never cover the bar's items.
  const Rect& bar = nodes_.front().window;
  const Rect f = FrameOf(node);
  if (!node.bar && f.left <= bar.right && f.right >= bar.left && f.top <= bar.bottom &&
      f.bottom >= bar.top) {
    return st::kWindowOverlap;
  }
  for (const Entry& e : node.entries) {
    const int length = static_cast<int>(e.text.size());
    const bool inside = node.bar
                            ? e.position >= 1 && e.position + length - 1 <= w.width()
                            : e.position >= 1 && e.position <= w.height() && length <= w.width();
    if (!inside || length == 0) return st::kItemOutside;
    if (e.pick_letter < 0 || e.pick_letter > length) return st::kBadPickLetter;
  }
  // Entries are sorted by position: neighbours tell whether any two share cells.
  for (size_t i = 1; i < node.entries.size(); ++i) {
    const Entry& a = node.entries[i - 1];
    const Entry& b = node.entries[i];
    const bool overlap = node.bar ? a.position + static_cast<int>(a.text.size()) > b.position
                                  : a.position == b.position;
    if (overlap) return st::kItemsOverlap;
  }
  return st::kOk;
}

int PullDownMenu::Check() const {
  for (const Node& node : nodes_) {
    if (const int s = CheckNode(node); s != st::kOk) return s;
  }
  return st::kOk;
}

Rect PullDownMenu::FrameOf(const Node& node) const {
  const Rect& w = node.window;
  return {w.left - 1, w.top - 1, w.right + 1, w.bottom + 1};
}

void PullDownMenu::DrawEntry(const Node& node, int index, bool highlighted) const {
  Screen& screen = kit_.screen;
  const Entry& e = node.entries[static_cast<size_t>(index)];
  const uint8_t attr = highlighted ? colors_.selected : colors_.item;
  int row = node.window.top;
  int col = node.window.left;
  if (node.bar) {
    col += e.position - 1;
  } else {
    row += e.position - 1;
    screen.Fill(row, node.window.left, node.window.width(), ' ', attr);
  }
  screen.FastWrite(e.text, row, col, attr);
  if (e.pick_letter > 0) {
    screen.ChangeAttr(row, col + e.pick_letter - 1, 1,
                      highlighted ? colors_.selected_pick_letter : colors_.pick_letter);
  }
}

void PullDownMenu::DrawNode(int index) const {
  Screen& screen = kit_.screen;
  const Node& node = nodes_[static_cast<size_t>(index)];
  const Rect frame = FrameOf(node);
  screen.Box(frame, node.frame, colors_.frame, node.bar ? header_ : std::string_view{},
             colors_.header);
  screen.FillRect(node.window, ' ', colors_.item);
  for (int i = 0; i < static_cast<int>(node.entries.size()); ++i) {
    DrawEntry(node, i, i == node.current);
  }
  if (!node.bar) screen.Shadow(frame, colors_.shadow);
}

std::vector<Rect> PullDownMenu::GrowingStages(const Rect& frame) {
  const int cx = (frame.left + frame.right) / 2;
  const int cy = (frame.top + frame.bottom) / 2;
  const int to_left = cx - frame.left, to_right = frame.right - cx;
  const int to_top = cy - frame.top, to_bottom = frame.bottom - cy;
  const int stages = std::max({1, to_left, to_right, to_top, to_bottom});
  const auto part = [stages](int distance, int k) { return (distance * k + stages - 1) / stages; };
  std::vector<Rect> out;
  for (int k = 1; k <= stages; ++k) {
    out.push_back({cx - part(to_left, k), cy - part(to_top, k), cx + part(to_right, k),
                   cy + part(to_bottom, k)});
  }
  return out;
}

bool PullDownMenu::OpenSubmenu(int index) {
  Screen& screen = kit_.screen;
  const Node& node = nodes_[static_cast<size_t>(index)];
  const Rect frame = FrameOf(node);
  // The shadow reaches two columns right of the frame and one row below it.
  auto saved = std::make_unique<SavedScreen>(
      screen, Rect{frame.left, frame.top, frame.right + 2, frame.bottom + 1});
  if (!saved->ok()) return false;
  const std::vector<Rect> stages = GrowingStages(frame);
  for (size_t i = 0; i + 1 < stages.size(); ++i) {
    const Rect& s = stages[i];
    screen.Box(s, node.frame, colors_.frame);
    if (s.width() > 2 && s.height() > 2) {
      screen.FillRect({s.left + 1, s.top + 1, s.right - 1, s.bottom - 1}, ' ', colors_.item);
    }
    if (node.stage_delay_ms > 0) kit_.machine.DelayMs(static_cast<uint32_t>(node.stage_delay_ms));
  }
  DrawNode(index);
  open_.push_back(index);
  under_.push_back(std::move(saved));
  return true;
}

void PullDownMenu::CloseDeepest() {
  if (open_.size() <= 1) return;
  under_.back()->Restore();
  under_.pop_back();
  open_.pop_back();
}

void PullDownMenu::CloseTo(int depth) {
  while (static_cast<int>(open_.size()) > std::max(depth, 1)) CloseDeepest();
}

void PullDownMenu::Erase() {
  for (size_t i = under_.size(); i-- > 0;) under_[i]->Restore();
  under_.clear();
  open_.clear();
}

std::vector<int> PullDownMenu::CurrentPath() const {
  std::vector<int> path;
  for (const int node : open_.empty() ? resume_ : open_) {
    path.push_back(nodes_[static_cast<size_t>(node)].current);
  }
  return path;
}

}  // namespace vz::toolkit
