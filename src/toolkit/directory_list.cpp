// The directory list: reading one directory through find first/next, the entry columns,
// and the run that opens subdirectories until a file is chosen.
#include "toolkit/directory_list.h"

#include <algorithm>
#include <cctype>

#include "toolkit/pictures.h"

namespace vz::toolkit {

namespace {

namespace attr = pc::dos_attr;

constexpr char kSubdirMarker = 0x11;
constexpr char kCutMarker = static_cast<char>(0xAF);
constexpr int kSizeWidth = 11;
constexpr int kMinNameWidth = 12;
constexpr int kNoMoreFiles = pc::Code(pc::DosError::kNoMoreFiles);
constexpr int kFileNotFound = pc::Code(pc::DosError::kFileNotFound);

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

bool HasWildcard(std::string_view text) {
  return text.find_first_of("*?") != std::string_view::npos;
}

std::string_view Extension(std::string_view name) {
  const size_t dot = name.rfind('.');
  return dot == std::string_view::npos || dot == 0 ? std::string_view() : name.substr(dot + 1);
}

DateTime MomentOf(const pc::FindEntry& e) {
  DateTime t;
  t.year = 1980 + (e.date >> 9);
  t.month = (e.date >> 5) & 0x0F;
  t.day = e.date & 0x1F;
  t.hour = e.time >> 11;
  t.minute = (e.time >> 5) & 0x3F;
  t.second = (e.time & 0x1F) * 2;
  return t;
}

bool IsDots(const std::string& name) {
  return name == "." || name == "..";
}

// The parent of "C:\MIDI\SYSEX" is "C:\MIDI", of "C:\MIDI" it is "C:\"; a root has none.
std::string ParentOf(const std::string& dir) {
  const size_t cut = dir.find_last_of('\\');
  if (cut == std::string::npos || cut + 1 == dir.size()) return dir;
  if (cut > 0 && dir[cut - 1] == ':') return dir.substr(0, cut + 1);
  return dir.substr(0, cut);
}

}  // namespace

std::string DirectoryPart(std::string_view name) {
  const size_t at = name.find_last_of(":\\");
  if (at == std::string_view::npos) return {};
  if (name[at] == '\\' && !(at > 0 && name[at - 1] == ':')) return std::string(name.substr(0, at));
  return std::string(name.substr(0, at + 1));
}

DirectoryList::DirectoryList(Kit& kit, const Rect& window, const ColorSet& colors,
                             size_t max_entries)
    : kit_(kit), window_(window), colors_(colors), max_entries_(max_entries) {
  const Screen& screen = kit_.screen;
  if (window_.right < window_.left || window_.bottom < window_.top || window_.left < 2 ||
      window_.top < 2 || window_.right + 1 > screen.Cols() || window_.bottom + 1 > screen.Rows()) {
    status_ = component_status::kBadWindow;
    return;
  }
  item_width_ = window_.width();
  if (item_width_ < kMinNameWidth + 1 + kSizeWidth) status_ = component_status::kBadItemWidth;
}

DirectoryList::~DirectoryList() = default;

int DirectoryList::AddUserCommand(uint16_t key) {
  user_keys_.push_back(key);
  return CommandTable::kFirstUserCommand + static_cast<int>(user_keys_.size()) - 1;
}

void DirectoryList::SetMask(std::string_view mask) {
  const std::string m = Upper(mask);
  const size_t at = m.find_last_of(":\\");
  const std::string last = at == std::string::npos ? m : m.substr(at + 1);
  if (!last.empty() && HasWildcard(last)) {
    pattern_ = last;
    directory_ = at == std::string::npos ? std::string() : m.substr(0, at + 1);
  } else {
    pattern_ = "*.*";
    directory_ = m;
  }
  entries_.clear();
  list_.reset();
}

std::string DirectoryList::MaskText() const {
  if (directory_.empty()) return pattern_;
  return directory_.back() == '\\' || directory_.back() == ':' ? directory_ + pattern_
                                                               : directory_ + "\\" + pattern_;
}

std::string DirectoryList::Join(const std::string& name) const {
  if (!directory_.empty() && directory_.back() == '\\') return directory_ + name;
  return directory_ + "\\" + name;
}

int DirectoryList::Load(const std::string& directory) {
  pc::Dos& dos = kit_.machine.dos;
  std::string full;
  if (directory.empty()) {
    full = dos.CurrentPath();
    if (full.empty()) return pc::Code(pc::DosError::kInvalidDrive);
  } else if (pc::DosError e = dos.FullPath(directory, full); e != pc::DosError::kNone) {
    return pc::Code(e);
  }
  // A path with a trailing backslash other than a root's stands for the folder itself.
  while (full.size() > 3 && full.back() == '\\') full.pop_back();
  uint8_t kind = 0;
  if (full.size() > 3 && (dos.GetAttributes(full, kind) != pc::DosError::kNone ||
                          (kind & attr::kDirectory) == 0)) {
    return pc::Code(pc::DosError::kPathNotFound);
  }
  const std::string saved_directory = directory_;
  directory_ = Upper(full.substr(0, 2)) + full.substr(2);
  pc::DosSearch search;
  std::vector<pc::FindEntry> found;
  pc::DosError e = dos.FindFirst(Join(pattern_), attributes_, search);
  const int code = pc::Code(e);
  if (e != pc::DosError::kNone && code != kNoMoreFiles && code != kFileNotFound) {
    directory_ = saved_directory;
    return code;
  }
  while (e == pc::DosError::kNone) {
    if (search.found.name != ".") found.push_back(search.found);
    if (max_entries_ != 0 && found.size() >= max_entries_) break;
    e = dos.FindNext(search);
  }
  // "..", when there is one, stays first; the rest follows the sort order.
  const auto first = std::find_if(found.begin(), found.end(),
                                  [](const pc::FindEntry& f) { return !IsDots(f.name); });
  switch (sort_) {
    case DirectorySort::kName:
    case DirectorySort::kUnsorted:
      break;  // find first/next gives names in order
    case DirectorySort::kExtension:
      std::stable_sort(first, found.end(), [](const pc::FindEntry& a, const pc::FindEntry& b) {
        return Upper(Extension(a.name)) < Upper(Extension(b.name));
      });
      break;
    case DirectorySort::kSize:
      std::stable_sort(first, found.end(), [](const pc::FindEntry& a, const pc::FindEntry& b) {
        return a.size < b.size;
      });
      break;
    case DirectorySort::kTime:
      std::stable_sort(first, found.end(), [](const pc::FindEntry& a, const pc::FindEntry& b) {
        return std::pair(a.date, a.time) < std::pair(b.date, b.time);
      });
      break;
  }
  entries_ = std::move(found);
  return 0;
}

std::string DirectoryList::Spelling(size_t index) const {
  const std::string& name = entries_[index].name;
  const std::string upper = Upper(name);
  // Upper case names the same entry unless another one differs from it only in case.
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (i != index && entries_[i].name != name && Upper(entries_[i].name) == upper) return name;
  }
  return upper;
}

std::string DirectoryList::CurrentName() const {
  if (!list_ || entries_.empty()) return {};
  const size_t index = static_cast<size_t>(list_->current() - 1);
  if (index >= entries_.size()) return {};
  return Join(Spelling(index));
}

std::string DirectoryList::EntryText(const pc::FindEntry& e) const {
  std::string tail(" ");
  std::string size;
  if (e.attr & attr::kDirectory) {
    size = subdir_marker_ ? std::string{kSubdirMarker, ' ', 'D', 'I', 'R'} : std::string();
  } else if (e.attr & attr::kVolumeLabel) {
    size = "VOLUME";
  } else {
    size = FormatNumber(kBigNumberPicture, e.size);
  }
  tail += std::string(static_cast<size_t>(std::max(0, kSizeWidth - static_cast<int>(size.size()))),
                      ' ') +
          size;
  if (!date_picture_.empty()) tail += "  " + FormatDateTime(date_picture_, MomentOf(e));
  if (!time_picture_.empty()) tail += "  " + FormatDateTime(time_picture_, MomentOf(e));
  const int name_width = std::max(1, item_width_ - static_cast<int>(tail.size()));
  std::string name = " " + e.name;
  if (static_cast<int>(name.size()) > name_width) {
    name.resize(static_cast<size_t>(name_width - 1));
    name += kCutMarker;
  }
  name.resize(static_cast<size_t>(name_width), ' ');
  std::string text = name + tail;
  text.resize(static_cast<size_t>(item_width_), ' ');
  return text;
}

void DirectoryList::Rebuild(int current) {
  if (list_) list_->Erase();
  const int count = std::max<int>(1, static_cast<int>(entries_.size()));
  list_ = std::make_unique<PickList>(
      kit_, window_, colors_, item_width_, count, [this](int item) -> std::string {
        if (entries_.empty()) return "  no entries match " + pattern_;
        return EntryText(entries_[static_cast<size_t>(item - 1)]);
      });
  if (mask_header_) list_->SetHeader(" " + MaskText() + " ");
  if (!second_header_.empty()) list_->SetSecondHeader(second_header_);
  list_->SetScrollBar(scroll_bar_);
  list_->SetCurrent(current);
  list_->commands().mouse_enabled = mouse_ < 0 ? kit_.input.mouse().pick_list : mouse_ != 0;
  for (uint16_t key : user_keys_) list_->commands().AddUserCommand(key);
}

LastCommand DirectoryList::Run() {
  last_user_command_ = CommandTable::kNone;
  error_ = 0;
  if (status_ != component_status::kOk) return last_command_ = LastCommand::kError;
  if (!list_) {
    if (int e = Load(directory_); e != 0) {
      error_ = e;
      return last_command_ = LastCommand::kError;
    }
    Rebuild(1);
  }
  for (;;) {
    const LastCommand ended = list_->Run();
    switch (ended) {
      case LastCommand::kSelect: {
        if (entries_.empty()) {
          ErrorBeep(kit_.machine);
          continue;
        }
        const size_t index = static_cast<size_t>(list_->current() - 1);
        const pc::FindEntry& entry = entries_[index];
        if ((entry.attr & attr::kDirectory) == 0) return last_command_ = LastCommand::kSelect;
        const bool up = entry.name == "..";
        const std::string left = directory_;
        const std::string target = up ? ParentOf(directory_) : Join(Spelling(index));
        if (int e = Load(target); e != 0) {
          ErrorBeep(kit_.machine);
          continue;
        }
        // Going up highlights the folder just left.
        int current = 1;
        if (up) {
          const std::string name = Upper(left.substr(left.find_last_of('\\') + 1));
          for (size_t i = 0; i < entries_.size(); ++i) {
            if (Upper(entries_[i].name) == name) current = static_cast<int>(i) + 1;
          }
        }
        Rebuild(current);
        continue;
      }
      case LastCommand::kUserCommand:
        last_user_command_ = list_->last_user_command();
        return last_command_ = ended;
      case LastCommand::kError:
        error_ = pc::Code(pc::DosError::kGeneralFailure);
        return last_command_ = ended;
      default:
        return last_command_ = ended;
    }
  }
}

void DirectoryList::Erase() {
  if (list_) list_->Erase();
}

}  // namespace vz::toolkit
