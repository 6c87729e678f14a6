// The pull-down menu's run: keys, pick letters, the mouse, user commands and the help key.
#include <cctype>

#include "pc/keys.h"
#include "toolkit/modal_loop.h"
#include "toolkit/pull_down_menu.h"

namespace vz::toolkit {

namespace keys = pc::keys;

void PullDownMenu::Fail(int error, std::string_view message) {
  if (error_) error_(error, message);
}

void PullDownMenu::SetCurrent(int index, int entry) {
  Node& node = nodes_[static_cast<size_t>(index)];
  if (entry == node.current) return;
  DrawEntry(node, node.current, false);
  node.current = entry;
  DrawEntry(node, node.current, true);
}

bool PullDownMenu::Activate() {
  const Node& node = nodes_[static_cast<size_t>(Deepest())];
  const Entry& entry = node.entries[static_cast<size_t>(node.current)];
  if (entry.child >= 0) {
    if (!OpenSubmenu(entry.child)) {
      Fail(kErrorNoMemory, "Not enough memory to open the menu");
      last_command_ = LastCommand::kError;
      return true;
    }
    return false;
  }
  chosen_key_ = entry.key;
  last_command_ = LastCommand::kSelect;
  return true;
}

// Moves the bar's highlight by step (wrapping round). With a submenu open the neighbour's
// submenu opens in its place.
bool PullDownMenu::MoveAlongBar(int step) {
  const bool reopen = open_.size() > 1;
  CloseTo(1);
  const int count = static_cast<int>(nodes_.front().entries.size());
  SetCurrent(0, (nodes_.front().current + step + count) % count);
  const Entry& entry = nodes_.front().entries[static_cast<size_t>(nodes_.front().current)];
  if (reopen && entry.child >= 0) return Activate();
  return false;
}

int PullDownMenu::PickLetterMatch(const Node& node, uint8_t ch) const {
  if (ch < 0x20 || ch == 0x7F) return -1;
  const int wanted = std::toupper(ch);
  for (int i = 0; i < static_cast<int>(node.entries.size()); ++i) {
    const Entry& e = node.entries[static_cast<size_t>(i)];
    if (e.pick_letter < 1) continue;
    const auto letter = static_cast<unsigned char>(e.text[static_cast<size_t>(e.pick_letter - 1)]);
    if (std::toupper(letter) == wanted) return i;
  }
  return -1;
}

bool PullDownMenu::HandleClick(int row, int col) {
  for (int depth = static_cast<int>(open_.size()) - 1; depth >= 0; --depth) {
    const int index = open_[static_cast<size_t>(depth)];
    const Node& node = nodes_[static_cast<size_t>(index)];
    const Rect frame = FrameOf(node);
    if (row < frame.top || row > frame.bottom || col < frame.left || col > frame.right) continue;
    for (int i = 0; i < static_cast<int>(node.entries.size()); ++i) {
      const Entry& e = node.entries[static_cast<size_t>(i)];
      const bool hit =
          node.bar ? row == node.window.top && col >= node.window.left + e.position - 1 &&
                         col < node.window.left + e.position - 1 + static_cast<int>(e.text.size())
                   : row == node.window.top + e.position - 1 && col >= node.window.left &&
                         col <= node.window.right;
      if (!hit) continue;
      CloseTo(depth + 1);
      SetCurrent(index, i);
      return Activate();
    }
    return false;  // on the frame or an empty cell of an open window
  }
  CloseTo(1);
  return false;
}

LastCommand PullDownMenu::Run() {
  last_command_ = LastCommand::kNone;
  chosen_key_ = 0;
  user_command_ = CommandTable::kNone;
  if (status_ != component_status::kOk) return last_command_ = LastCommand::kError;
  if (!open_.empty()) Erase();

  const Node& bar = nodes_.front();
  auto saved = std::make_unique<SavedScreen>(kit_.screen, FrameOf(bar));
  if (!saved->ok()) {
    Fail(kErrorNoMemory, "Not enough memory to open the menu");
    return last_command_ = LastCommand::kError;
  }
  DrawNode(0);
  open_ = {0};
  under_.push_back(std::move(saved));
  // Open again the submenus that were open when the last run ended.
  for (size_t i = 1; i < resume_.size(); ++i) {
    const Node& open = nodes_[static_cast<size_t>(Deepest())];
    if (open.entries[static_cast<size_t>(open.current)].child != resume_[i] || Activate()) break;
  }

  const auto apply = [&](const CommandTable::Result& read) {
    const bool in_submenu = open_.size() > 1;
    const Node& deepest = nodes_[static_cast<size_t>(Deepest())];
    const int count = static_cast<int>(deepest.entries.size());
    switch (static_cast<MenuCommand>(read.command)) {
      case MenuCommand::kLeft:
        if (open_.size() > 2) {
          CloseDeepest();
        } else {
          MoveAlongBar(-1);
        }
        break;
      case MenuCommand::kRight:
        if (in_submenu && deepest.entries[static_cast<size_t>(deepest.current)].child >= 0) {
          Activate();
        } else {
          MoveAlongBar(1);
        }
        break;
      case MenuCommand::kUp:
        if (in_submenu) SetCurrent(Deepest(), (deepest.current + count - 1) % count);
        break;
      case MenuCommand::kDown:
        if (in_submenu) {
          SetCurrent(Deepest(), (deepest.current + 1) % count);
        } else if (deepest.entries[static_cast<size_t>(deepest.current)].child >= 0) {
          Activate();
        }
        break;
      case MenuCommand::kFirst:
        SetCurrent(Deepest(), 0);
        break;
      case MenuCommand::kLast:
        SetCurrent(Deepest(), count - 1);
        break;
      case MenuCommand::kSelect:
        Activate();
        break;
      case MenuCommand::kEscape:
        if (in_submenu) {
          CloseDeepest();
        } else {
          last_command_ = LastCommand::kEscape;
        }
        break;
      case MenuCommand::kHelp:
        if (!help_) {
          Fail(kErrorBadKey, "No help here");
          break;
        }
        help_();
        // What the help routine left on the screen is covered again.
        for (const int node : open_) DrawNode(node);
        break;
      case MenuCommand::kClick:
        HandleClick(kit_.input.click_row(), kit_.input.click_col());
        break;
      case MenuCommand::kNone: {
        const int match = read.prefix == 0 ? PickLetterMatch(deepest, keys::Char(read.key)) : -1;
        if (match < 0) {
          Fail(kErrorBadKey, "Key has no meaning here");
          break;
        }
        SetCurrent(Deepest(), match);
        Activate();
        break;
      }
    }
    return last_command_ == LastCommand::kNone ? LoopStep::kContinue : LoopStep::kStop;
  };
  if (last_command_ == LastCommand::kNone) {
    ModalLoop loop(kit_.input, commands_);
    const CommandTable::Result ended = loop.Run(apply);
    if (loop.EndedByUserCommand()) {
      user_command_ = ended.command;
      last_command_ = LastCommand::kUserCommand;
    }
  }
  resume_ = open_;
  return last_command_;
}

}  // namespace vz::toolkit
