// The directory tree: gathering the folders of a drive through find first/next, the tree
// lines, and the run.
#include "toolkit/directory_tree.h"

#include <algorithm>

#include "pc/dos.h"
#include "pc/keys.h"

namespace vz::toolkit {

namespace {

namespace attr = pc::dos_attr;

// Tree lines in code page 437: "├─", "└─" and "│ ".
constexpr char kTee[] = "\xC3\xC4";
constexpr char kCorner[] = "\xC0\xC4";
constexpr char kBar[] = "\xB3 ";

char UpperLetter(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

DirectoryTree::DirectoryTree(Kit& kit, const Rect& window, const ColorSet& colors,
                             size_t max_folders)
    : kit_(kit), window_(window), colors_(colors), max_folders_(std::max<size_t>(1, max_folders)) {
  const Screen& screen = kit_.screen;
  if (window_.right < window_.left || window_.bottom < window_.top || window_.left < 2 ||
      window_.top < 2 || window_.right + 1 > screen.Cols() || window_.bottom + 1 > screen.Rows()) {
    status_ = component_status::kBadWindow;
  }
  drive_ = kit_.machine.dos.CurrentDrive();
}

DirectoryTree::~DirectoryTree() = default;

void DirectoryTree::SetDrive(char letter) {
  drive_ = UpperLetter(letter);
  nodes_.clear();
  gathered_ = false;
  list_.reset();
}

int DirectoryTree::AddUserCommand(uint16_t key) {
  user_keys_.push_back(key);
  return CommandTable::kFirstUserCommand + static_cast<int>(user_keys_.size()) - 1;
}

std::string DirectoryTree::PathOf(size_t index) const {
  const std::string root = std::string(1, drive_) + ":\\";
  if (index == 0 || index >= nodes_.size()) return root;
  std::vector<const std::string*> names;
  for (int32_t at = static_cast<int32_t>(index); at > 0; at = nodes_[static_cast<size_t>(at)].parent) {
    names.push_back(&nodes_[static_cast<size_t>(at)].name);
  }
  std::string path = root;
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    if (path.back() != '\\') path += '\\';
    path += **it;
  }
  return path;
}

std::string DirectoryTree::LineOf(size_t index) const {
  if (index == 0 || index >= nodes_.size()) return std::string(1, drive_) + ":\\";
  const Node& node = nodes_[index];
  // From the folder up: the line's own branch, then for each ancestor below the root a bar
  // when more of its siblings follow.
  std::vector<const char*> parts;
  parts.push_back(node.last ? kCorner : kTee);
  for (int32_t at = node.parent; at > 0; at = nodes_[static_cast<size_t>(at)].parent) {
    parts.push_back(nodes_[static_cast<size_t>(at)].last ? "  " : kBar);
  }
  std::string line;
  for (auto it = parts.rbegin(); it != parts.rend(); ++it) line += *it;
  return line + node.name;
}

GatherEnd DirectoryTree::Gather(const Progress& progress) {
  pc::Dos& dos = kit_.machine.dos;
  nodes_.clear();
  list_.reset();
  error_ = 0;
  gathered_ = true;
  nodes_.push_back({std::string(1, drive_) + ":\\", -1, 0, true});
  struct Pending {
    std::string name;
    int32_t parent;
    int32_t depth;
    bool last;
  };
  std::vector<Pending> stack;
  std::vector<std::string> children;
  // Reads the folders below node index onto the stack, the first to come out on top.
  const auto read = [&](size_t index) -> pc::DosError {
    const pc::DosError first = dos.FindFolders(PathOf(index), children);
    const auto depth = nodes_[index].depth + 1;
    for (size_t i = children.size(); i-- > 0;) {
      stack.push_back({std::move(children[i]), static_cast<int32_t>(index), depth,
                       i + 1 == children.size()});
    }
    return first;
  };
  const pc::DosError root = read(0);
  if (root != pc::DosError::kNone && root != pc::DosError::kNoMoreFiles &&
      root != pc::DosError::kFileNotFound) {
    error_ = pc::Code(root);
    return GatherEnd::kError;
  }
  while (!stack.empty()) {
    if (nodes_.size() >= max_folders_) return GatherEnd::kLimit;
    Pending next = std::move(stack.back());
    stack.pop_back();
    nodes_.push_back({std::move(next.name), next.parent, next.depth, next.last});
    if (progress && !progress(nodes_.size() - 1)) return GatherEnd::kStopped;
    read(nodes_.size() - 1);  // a folder that cannot be read stays a leaf
  }
  return GatherEnd::kComplete;
}

std::string DirectoryTree::CurrentPath() const {
  if (!list_) return PathOf(0);
  return PathOf(static_cast<size_t>(list_->current() - 1));
}

LastCommand DirectoryTree::Run() {
  last_user_command_ = CommandTable::kNone;
  if (status_ != component_status::kOk) return last_command_ = LastCommand::kError;
  if (!gathered_) Gather();
  if (error_ != 0) return last_command_ = LastCommand::kError;
  if (!list_) {
    list_ = std::make_unique<PickList>(
        kit_, window_, colors_, window_.width(), static_cast<int>(nodes_.size()),
        [this](int item) { return LineOf(static_cast<size_t>(item - 1)); });
    if (!header_.empty()) list_->SetHeader(header_);
    if (!second_header_.empty()) list_->SetSecondHeader(second_header_);
    list_->SetScrollBar(scroll_bar_);
    list_->commands().mouse_enabled = mouse_ < 0 ? kit_.input.mouse().pick_list : mouse_ != 0;
    for (uint16_t key : user_keys_) list_->commands().AddUserCommand(key);
    // Letters and digits jump to the next folder whose name starts with them (the lines
    // start with tree glyphs, so the list's own jump cannot see the names).
    for (char c : std::string_view("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789")) {
      const uint16_t key = pc::keys::ForChar(c);
      jump_keys_.emplace(list_->commands().AddUserCommand(key), UpperLetter(c));
    }
  }
  for (;;) {
    last_command_ = list_->Run();
    if (last_command_ != LastCommand::kUserCommand) break;
    const auto jump = jump_keys_.find(list_->last_user_command());
    if (jump == jump_keys_.end()) {
      last_user_command_ = list_->last_user_command();
      break;
    }
    const size_t count = nodes_.size();
    const size_t from = static_cast<size_t>(list_->current() - 1);
    for (size_t step = 1; step <= count; ++step) {
      const size_t at = (from + step) % count;
      if (at != 0 && !nodes_[at].name.empty() && UpperLetter(nodes_[at].name[0]) == jump->second) {
        list_->SetCurrent(static_cast<int>(at) + 1);
        break;
      }
    }
  }
  if (last_command_ == LastCommand::kError && error_ == 0) {
    error_ = pc::Code(pc::DosError::kGeneralFailure);
  }
  return last_command_;
}

void DirectoryTree::Erase() {
  if (list_) list_->Erase();
}

}  // namespace vz::toolkit
