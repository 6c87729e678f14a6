// DOS wildcards, find first/next over a host folder, and the attributes of its entries.
#include <algorithm>

#include "pc/dos.h"
#include "pc/dos_internal.h"
#include "pc/dos_names.h"

namespace vz::pc {

namespace fs = std::filesystem;
using namespace dos_detail;

namespace {

// '*' any run, '?' one character other than '.', or none at the end of a name part.
class Glob {
 public:
  // One memo cell for each pair of name position and mask position: -1 unknown, 0 no, 1 yes. This
  // keeps runs of '*' from trying the same split again and again.
  Glob(std::string_view name, std::string_view mask)
      : name_(name), mask_(mask), memo_((name.size() + 1) * (mask.size() + 1), -1) {}
  bool Match(size_t i, size_t j) {
    int8_t& memo = memo_[i * (mask_.size() + 1) + j];
    if (memo < 0) memo = Compute(i, j) ? 1 : 0;
    return memo == 1;
  }

 private:
  bool Compute(size_t i, size_t j) {
    const size_t n = name_.size();
    // The mask is used up: a match only when the name is used up too.
    if (j == mask_.size()) return i == n;
    const char m = mask_[j];
    // '*' first matches nothing, then takes one character and stays at the same mask position.
    if (m == '*') return Match(i, j + 1) || (i < n && Match(i + 1, j));
    // '?' takes one character that is not a dot, or none where the name ends or a dot follows:
    // "AB?" matches "AB" and "ABC", and "A?.C" matches "A.C".
    if (m == '?') {
      if (i < n && name_[i] != '.' && Match(i + 1, j + 1)) return true;
      return (i == n || name_[i] == '.') && Match(i, j + 1);
    }
    // Any other mask character must equal the name's character exactly; MatchesDosMask upper-cases
    // both sides first.
    return i < n && name_[i] == m && Match(i + 1, j + 1);
  }

  std::string_view name_;
  std::string_view mask_;
  std::vector<int8_t> memo_;
};

bool GlobMatch(std::string_view name, std::string_view mask) {
  return Glob(name, mask).Match(0, 0);
}

bool IsDotName(std::string_view name) {
  return name == "." || name == "..";
}

// An 11-character label as DOS returns it from a search: eight characters, a dot, the rest.
std::string LabelAsName(const std::string& label) {
  // "MYDISK" stays as it is; "MYDISKLABEL" becomes "MYDISKLA.BEL".
  if (label.size() <= 8) return label;
  return label.substr(0, 8) + "." + label.substr(8);
}

}  // namespace

bool MatchesDosMask(std::string_view name, std::string_view mask) {
  const std::string n = UpperAscii(name);
  const std::string m = UpperAscii(mask);
  if (m == "*.*" || m == "*") return true;
  // A ".*" mask also lets a name without a dot match what comes before it: "README" fails
  // "READ*.*" as a whole but matches "READ*".
  if (m.size() >= 2 && m.ends_with(".*")) {
    if (GlobMatch(n, m)) return true;
    return n.find('.') == n.npos && GlobMatch(n, std::string_view(m).substr(0, m.size() - 2));
  }
  // A mask ending in a dot asks for names without an extension: "FOO." matches "FOO" but not
  // "FOO.TXT". Masks of dots alone, such as "." or "..", skip this and match literally.
  if (!m.empty() && m.back() == '.' && m.find_first_not_of('.') != m.npos) {
    return n.find('.') == n.npos && GlobMatch(n, std::string_view(m).substr(0, m.size() - 1));
  }
  return GlobMatch(n, m);
}

uint8_t Dos::AttributesOf(const std::string& name, const HostStat& st) const {
  uint8_t attr = st.is_dir ? dos_attr::kDirectory : 0;
  // Host names that start with a dot are hidden, except the "." and ".." entries.
  if (!name.empty() && name[0] == '.' && !IsDotName(name)) attr |= dos_attr::kHidden;
  if (!st.owner_writable) attr |= dos_attr::kReadOnly;
  // Archive is set unless SetAttributes cleared it for this device and inode; folders never carry
  // it.
  if (!st.is_dir && !archive_cleared_.contains({st.device, st.inode})) attr |= dos_attr::kArchive;
  return attr;
}

DosError Dos::FindFirst(std::string_view pattern, uint8_t attributes, DosSearch& search) const {
  // The search is reset first, so after a failed FindFirst, FindNext has nothing to return.
  search.entries_.clear();
  search.next_ = 0;
  search.found = {};
  // The directory part ends at the last separator (or after "X:"); the rest is the mask.
  size_t split = pattern.find_last_of("\\/");
  std::string dir_part;
  std::string_view mask;
  // "C:\DOS\*.EXE" splits after the last backslash into "C:\DOS\" and "*.EXE"; "A:*.*" gives "A:"
  // and "*.*".
  if (split != pattern.npos) {
    dir_part = std::string(pattern.substr(0, split + 1));
    mask = pattern.substr(split + 1);
  } else if (pattern.size() >= 2 && pattern[1] == ':') {
    dir_part = std::string(pattern.substr(0, 2));
    mask = pattern.substr(2);
  } else {
    dir_part = "";
    mask = pattern;
  }
  // A pattern that ends in a separator has no mask and is refused.
  if (mask.empty()) return DosError::kPathNotFound;
  Parsed parsed;
  if (dir_part.empty()) {
    if (DosError e = Parse(".", parsed); e != DosError::kNone) return e;
  } else if (DosError e = Parse(dir_part, parsed); e != DosError::kNone) {
    return e;
  }
  Target target;
  // Every failure to locate the folder reads as kPathNotFound.
  if (Locate(parsed, target) != DosError::kNone) return DosError::kPathNotFound;
  if (!target.exists || !target.stat.is_dir) return DosError::kPathNotFound;
  const Drive& drive = *DriveFor(parsed.drive);
  const bool root = parsed.parts.empty();
  SealedFolder& folder = *target.folder;

  std::vector<FindEntry>& out = search.entries_;
  // The label is a candidate only in a drive's root and only when the caller asks for
  // kVolumeLabel. It goes first, stamped with the root folder's time.
  if ((attributes & dos_attr::kVolumeLabel) && root && !drive.label.empty()) {
    const std::string label = LabelAsName(drive.label);
    if (MatchesDosMask(label, mask)) {
      const DosDateTime stamp = ToDosStamp(target.stat.modified);
      out.push_back({label, dos_attr::kVolumeLabel, 0, stamp.date, stamp.time});
    }
  }
  // A request of kVolumeLabel alone looks for the label only.
  if (attributes != dos_attr::kVolumeLabel) {
    std::vector<FindEntry> found;
    const auto add = [&](std::vector<FindEntry>& to, const std::string& name,
                         const HostStat& st) {
      uint8_t attr = AttributesOf(name, st);
      if (!MatchesDosMask(name, mask)) return;
      if (IsDotName(name)) attr &= static_cast<uint8_t>(~dos_attr::kHidden);
      const uint8_t special = attr & (dos_attr::kHidden | dos_attr::kSystem | dos_attr::kDirectory);
      // Hidden, system and directory entries pass only when the caller's attributes include those
      // bits; read-only and archive never exclude an entry. With attributes 0, folders and
      // dot-named host files are left out.
      if ((special & ~attributes) != 0) return;
      FindEntry entry{name, attr, 0, 0, 0};
      if (!st.is_dir) {
        // Sizes above 0xFFFFFFFF are capped; folders report 0.
        entry.size = static_cast<uint32_t>(std::min<uint64_t>(st.size, 0xFFFFFFFFu));
      }
      const DosDateTime stamp = ToDosStamp(st.modified);
      entry.date = stamp.date;
      entry.time = stamp.time;
      to.push_back(std::move(entry));
    };
    // A subdirectory starts with its "." and ".." entries, as on a DOS disk.
    if (!root) {
      // These two go straight into out, ahead of the sorted entries, and must still match the
      // mask. ".." is left out when the parent cannot be looked at.
      add(out, ".", target.stat);
      HostStat parent;
      if (!folder.Stat(target.ParentRel(), true, parent)) add(out, "..", parent);
    }
    // Links that lead out of the drive, dangling links and devices are no entries; names
    // outside the mask are passed over before the host looks at them.
    std::vector<HostEntry> entries;
    const auto want = [mask](const std::string& name) {
      // The filter gets host names and tests their DOS form, the same form add tests again later.
      return !IsDeviceName(name) && MatchesDosMask(HostNameToDos(name), mask);
    };
    if (folder.ListEntries(target.rel, ListDetail::kFull, want, entries)) {
      return DosError::kPathNotFound;
    }
    found.reserve(entries.size());
    for (const HostEntry& entry : entries) add(found, HostNameToDos(entry.name), entry.stat);
    // Upper-case keys made once, not at every comparison.
    std::vector<std::pair<std::string, size_t>> order;
    order.reserve(found.size());
    for (size_t i = 0; i < found.size(); ++i) order.emplace_back(UpperAscii(found[i].name), i);
    // The order ignores case, and the exact name breaks ties, so two names that differ only in
    // case always come in the same order.
    std::sort(order.begin(), order.end(), [&found](const auto& a, const auto& b) {
      return a.first != b.first ? a.first < b.first : found[a.second].name < found[b.second].name;
    });
    out.reserve(out.size() + found.size());
    for (const auto& [key, i] : order) out.push_back(std::move(found[i]));
  }
  // When nothing is found, a wildcard mask reports kNoMoreFiles and a plain name kFileNotFound.
  if (out.empty()) return HasWildcard(mask) ? DosError::kNoMoreFiles : DosError::kFileNotFound;
  // The first entry is handed out now; FindNext goes on from the second.
  search.found = out[0];
  search.next_ = 1;
  return DosError::kNone;
}

DosError Dos::FindFolders(std::string_view directory, std::vector<std::string>& names) const {
  names.clear();
  Target target;
  if (DosError e = Resolve(directory, target); e != DosError::kNone) return e;
  if (!target.exists || !target.stat.is_dir) return DosError::kPathNotFound;
  std::vector<HostEntry> entries;
  const auto want = [](const std::string& name) { return !IsDeviceName(name); };
  // kKind is enough here: only whether each entry is a folder is used.
  if (target.folder->ListEntries(target.rel, ListDetail::kKind, want, entries)) {
    return DosError::kPathNotFound;
  }
  std::vector<std::pair<std::string, std::string>> order;  // upper-case key, DOS name
  for (const HostEntry& entry : entries) {
    if (!entry.stat.is_dir) continue;
    std::string dos_name = HostNameToDos(entry.name);
    order.emplace_back(UpperAscii(dos_name), std::move(dos_name));
  }
  // The pairs sort by the upper-case key first, then by the DOS name.
  std::sort(order.begin(), order.end());
  names.reserve(order.size());
  for (auto& [key, name] : order) names.push_back(std::move(name));
  return DosError::kNone;
}

DosError Dos::FindNext(DosSearch& search) const {
  // The entries were collected by FindFirst, so changes to the folder since then are not seen.
  if (search.next_ >= search.entries_.size()) return DosError::kNoMoreFiles;
  search.found = search.entries_[search.next_++];
  return DosError::kNone;
}

DosError Dos::GetAttributes(std::string_view path, uint8_t& attributes) const {
  Target target;
  if (DosError e = Resolve(path, target); e != DosError::kNone) return e;
  if (!target.exists) return DosError::kFileNotFound;
  // Hidden is judged from the DOS form of the last name.
  attributes = AttributesOf(HostNameToDos(target.Name()), target.stat);
  return DosError::kNone;
}

DosError Dos::SetAttributes(std::string_view path, uint8_t attributes) {
  Target target;
  if (DosError e = Resolve(path, target); e != DosError::kNone) return e;
  if (!target.exists) return DosError::kFileNotFound;
  // Volume label and directory cannot be set through this call.
  if (attributes & (dos_attr::kVolumeLabel | dos_attr::kDirectory)) return DosError::kAccessDenied;
  const uint8_t now = AttributesOf(HostNameToDos(target.Name()), target.stat);
  // Hidden follows the name and system does not exist here: neither can be changed.
  constexpr uint8_t kFixed = dos_attr::kHidden | dos_attr::kSystem;
  // The request must repeat the current hidden and system bits exactly, so reading the attributes
  // and writing them back with one bit changed passes.
  if ((attributes & kFixed) != (now & kFixed)) return DosError::kAccessDenied;
  // The host permission is touched only when read-only actually changes.
  if ((attributes ^ now) & dos_attr::kReadOnly) {
    const bool writable = (attributes & dos_attr::kReadOnly) == 0;
    if (std::error_code ec = target.folder->SetOwnerWritable(target.rel, writable)) {
      return FromHostError(ec, DosError::kAccessDenied);
    }
  }
  // Archive lives only in archive_cleared_, keyed by device and inode. For folders the bit is
  // ignored. Writing 0x00 to a file clears it, and 0x20 sets it again.
  if (!target.stat.is_dir) {
    const FileId id{target.stat.device, target.stat.inode};
    if (attributes & dos_attr::kArchive) {
      archive_cleared_.erase(id);
    } else {
      archive_cleared_.insert(id);
    }
  }
  return DosError::kNone;
}

}  // namespace vz::pc
