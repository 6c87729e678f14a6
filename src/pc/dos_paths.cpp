// The mount table, current drive and directories, and the resolution of DOS paths to host
// paths that never leave their drive's folder.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>

#include "pc/dos.h"
#include "pc/dos_internal.h"
#include "pc/dos_names.h"

namespace vz::pc {

namespace fs = std::filesystem;
using namespace dos_detail;

namespace dos_detail {

// Folds ASCII letters only; bytes 0x80 and up pass unchanged, so those characters compare
// case-sensitively.
char UpperAscii(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpperAscii(c);
  return out;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  }
  return true;
}

bool HasWildcard(std::string_view name) {
  return name.find_first_of("*?") != name.npos;
}

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

// Only the generic and system categories carry errno values; any other category, or an errno not
// listed, yields the caller's fallback.
DosError FromErrorCode(const std::error_code& ec, DosError fallback) {
  if (ec.category() != std::generic_category() && ec.category() != std::system_category()) {
    return fallback;
  }
  switch (ec.value()) {
    case ENOENT:
      return DosError::kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return DosError::kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EEXIST:
    case ENOTEMPTY:
    case EBUSY:
    case EINVAL:
      return DosError::kAccessDenied;
    case EMFILE:
    case ENFILE:
      return DosError::kTooManyOpenFiles;
    case EXDEV:
      return DosError::kNotSameDevice;
    default:
      return fallback;
  }
}

DosDateTime ToDosStamp(fs::file_time_type t) {
  const auto sys = std::chrono::file_clock::to_sys(t);
  const std::time_t secs = std::chrono::system_clock::to_time_t(
      std::chrono::time_point_cast<std::chrono::system_clock::duration>(sys));
  std::tm parts{};
  // The reentrant form: the plain one looks at the host's zone file again on every call,
  // which in a folder of 50,000 entries costs as much as looking at the entries.
  if (!::localtime_r(&secs, &parts)) parts = std::tm{};
  const int year = parts.tm_year + 1900;
  // DOS stamps hold only the years 1980 to 2107, so earlier times become the first stamp of 1980
  // and later ones the last of 2107; the seconds stop at 58 because the time field counts
  // two-second steps.
  if (year < 1980) return {PackDosDate(1980, 1, 1), 0};
  if (year > 2107) return {PackDosDate(2107, 12, 31), PackDosTime(23, 59, 58)};
  return {PackDosDate(year, parts.tm_mon + 1, parts.tm_mday),
          PackDosTime(parts.tm_hour, parts.tm_min, parts.tm_sec)};
}

fs::file_time_type FromDosStamp(DosDateTime stamp) {
  std::tm parts{};
  // Date bits 9 and up are years after 1980, bits 5 to 8 the month, bits 0 to 4 the day; time bits
  // 11 and up the hour, 5 to 10 the minute, 0 to 4 half the seconds. Time 26791 gives 26791 >> 11
  // = 13, (26791 >> 5) & 63 = 5, 26791 & 31 = 7, so 13:05:14.
  parts.tm_year = (stamp.date >> 9) + 1980 - 1900;
  // A zero month or day would fall outside std::tm's ranges, so each is raised to 1 first; month 0
  // becomes January.
  parts.tm_mon = std::max(1, (stamp.date >> 5) & 0x0F) - 1;
  parts.tm_mday = std::max(1, stamp.date & 0x1F);
  parts.tm_hour = stamp.time >> 11;
  parts.tm_min = (stamp.time >> 5) & 0x3F;
  parts.tm_sec = (stamp.time & 0x1F) * 2;
  parts.tm_isdst = -1;
  const std::time_t secs = std::mktime(&parts);
  const auto sys = std::chrono::system_clock::from_time_t(secs);
  return std::chrono::file_clock::from_sys(sys);
}

bool IsDeviceName(std::string_view name) {
  // Only the part before the first dot counts, with trailing spaces dropped, so "con.txt" and "NUL
  // .x" match while "COM5" and "CONX" do not.
  std::string base = UpperAscii(name.substr(0, name.find('.')));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  static constexpr std::string_view kDevices[] = {"CON",  "NUL",  "PRN",  "AUX",  "COM1",
                                                  "COM2", "COM3", "COM4", "LPT1", "LPT2",
                                                  "LPT3", "CLOCK$"};
  for (std::string_view device : kDevices) {
    if (base == device) return true;
  }
  return false;
}

DosError FromHostError(const std::error_code& ec, DosError fallback) {
  // The sealed folder returns these for a link or '..' leading out of the drive and for too long a
  // chain of links; DOS sees both as a missing path, where FromErrorCode would give
  // not-same-device for EXDEV.
  if (ec.value() == EXDEV || ec.value() == ELOOP) return DosError::kPathNotFound;
  return FromErrorCode(ec, fallback);
}

}  // namespace dos_detail

std::optional<HostDiskFigures> PlainHostFiles::DiskFigures(const fs::path& folder) {
  std::error_code ec;
  const fs::space_info info = fs::space(folder, ec);
  if (ec) return std::nullopt;
  // Figures come in fixed 4096-byte blocks rounded down: 10,000,000 free bytes show as 2441
  // blocks.
  constexpr uint64_t kBlock = 4096;
  return HostDiskFigures{kBlock, info.capacity / kBlock, info.available / kBlock};
}

Dos::Dos(HostFiles* host) {
  SetHost(host);
}

Dos::~Dos() = default;  // open files close with their handles

void Dos::SetHost(HostFiles* host) {
  if (host) {
    host_ = host;
  } else {
    // A null host means the built-in plain host, created once and owned here so host_ stays valid
    // while this Dos lives.
    if (!plain_host_) plain_host_ = std::make_unique<PlainHostFiles>();
    host_ = plain_host_.get();
  }
  // Every mounted drive is sealed again through the new host, so no drive keeps a folder from the
  // previous one.
  for (auto& [letter, drive] : drives_) drive.folder = host_->Seal(drive.root);
}

namespace {

// A label derived from a folder's name: the characters DOS allows in a label, upper case,
// at most 11 of them.
std::string LabelFromFolder(const fs::path& root) {
  std::string label;
  for (char c : root.filename().string()) {
    // Stops at eleven characters; a folder named "my.disk" gives "MY_DISK", and a root with no
    // name gives an empty label.
    if (label.size() == 11) break;
    const char u = UpperAscii(c);
    const bool allowed = (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                         std::string_view("_-!#$%&'()@^{}~ ").find(u) != std::string_view::npos;
    label += allowed ? u : '_';
  }
  while (!label.empty() && label.back() == ' ') label.pop_back();
  return label;
}

}  // namespace

DosError Dos::Mount(char letter, const fs::path& folder, DriveMedia media,
                    std::optional<std::string> label) {
  letter = UpperAscii(letter);
  if (letter < 'A' || letter > 'Z') return DosError::kInvalidDrive;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return DosError::kPathNotFound;
  Drive drive;
  // The root is kept canonical, so InsideDrive and the sealed folder compare resolved paths, not
  // one spelling of them.
  drive.root = fs::canonical(folder, ec);
  if (ec) return DosError::kPathNotFound;
  drive.folder = host_->Seal(drive.root);
  if (!drive.folder) return DosError::kPathNotFound;
  drive.media = media;
  // An explicit label is upper-cased and cut to 11 characters but not filtered, unlike one taken
  // from the folder name.
  drive.label = label ? UpperAscii(label->substr(0, 11)) : LabelFromFolder(drive.root);
  // Mounting a letter already in use replaces the whole entry, current directory included.
  drives_[letter] = std::move(drive);
  return DosError::kNone;
}

void Dos::Unmount(char letter) {
  drives_.erase(UpperAscii(letter));
}

bool Dos::DriveValid(char letter) const {
  return DriveFor(letter) != nullptr;
}

std::optional<fs::path> Dos::MountFolder(char letter) const {
  const Drive* drive = DriveFor(letter);
  if (!drive) return std::nullopt;
  return drive->root;
}

const Dos::Drive* Dos::DriveFor(char letter) const {
  // Letter 0 stands for the current drive, and letters are upper-cased, so 'c' and 'C' find the
  // same entry.
  if (letter == 0) letter = current_drive_;
  const auto it = drives_.find(UpperAscii(letter));
  return it == drives_.end() ? nullptr : &it->second;
}

Dos::Drive* Dos::DriveFor(char letter) {
  return const_cast<Drive*>(static_cast<const Dos*>(this)->DriveFor(letter));
}

void Dos::SetCurrentDrive(char letter) {
  if (letter != 0 && DriveValid(letter)) current_drive_ = UpperAscii(letter);
}

DosError Dos::GetCurrentDir(char drive_letter, std::string& path) const {
  const Drive* drive = DriveFor(drive_letter);
  if (!drive) return DosError::kInvalidDrive;
  path.clear();
  // cwd holds host names as found on disk, turned back into code page form here; there is no
  // leading backslash, and the root gives an empty string.
  for (const std::string& part : drive->cwd) {
    if (!path.empty()) path += '\\';
    path += HostNameToDos(part);
  }
  return DosError::kNone;
}

std::string Dos::CurrentPath(char drive_letter) const {
  std::string dir;
  if (GetCurrentDir(drive_letter, dir) != DosError::kNone) return {};
  const char letter = drive_letter == 0 ? current_drive_ : UpperAscii(drive_letter);
  // With current drive C and cwd {"GAMES", "DOOM"} this gives "C:\GAMES\DOOM".
  return std::string(1, letter) + ":\\" + dir;
}

DosError Dos::ChDir(std::string_view path) {
  Parsed parsed;
  if (DosError e = Parse(path, parsed); e != DosError::kNone) return e;
  Target target;
  // Any failure to locate, such as a missing middle folder or a device name, reports path not
  // found; only Parse's errors pass through as they are.
  if (Locate(parsed, target) != DosError::kNone) return DosError::kPathNotFound;
  if (!target.exists || !target.stat.is_dir) return DosError::kPathNotFound;
  // Stores the names as found on disk, so later relative paths start from the host spelling; Parse
  // already checked that the drive is mounted.
  DriveFor(parsed.drive)->cwd = std::move(target.names);
  return DosError::kNone;
}

DosError Dos::Parse(std::string_view dos_path, Parsed& parsed) const {
  if (dos_path.empty()) return DosError::kPathNotFound;
  std::string_view rest = dos_path;
  parsed.drive = current_drive_;
  // Any byte followed by ':' is a drive prefix; it must be a letter, and whether it is mounted is
  // checked next.
  if (dos_path.size() >= 2 && dos_path[1] == ':') {
    const char letter = UpperAscii(dos_path[0]);
    if (letter < 'A' || letter > 'Z') return DosError::kInvalidDrive;
    parsed.drive = letter;
    rest.remove_prefix(2);
  }
  const Drive* drive = DriveFor(parsed.drive);
  if (!drive) return DosError::kInvalidDrive;
  parsed.parts.clear();
  // Without a leading separator the path continues from the drive's current directory; "C:" alone
  // stays there.
  if (rest.empty() || !IsSeparator(rest.front())) parsed.parts = drive->cwd;
  size_t start = 0;
  // Runs through rest.size() inclusive so the part after the last separator is taken too; empty
  // parts from doubled or trailing separators are skipped. With cwd {"A", "B"}, "..\C\.\D" gives
  // {"A", "C", "D"}.
  while (start <= rest.size()) {
    size_t end = start;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    const std::string_view part = rest.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // '..' at the root stays at the root instead of failing.
      if (!parsed.parts.empty()) parsed.parts.pop_back();
      continue;
    }
    if (part.find_first_not_of('.') == part.npos) return DosError::kPathNotFound;
    for (char c : part) {
      const auto u = static_cast<unsigned char>(c);
      // Control bytes and <>|": are refused; '*' and '?' pass here.
      if (u < 0x20 || std::string_view("<>|\":").find(c) != std::string_view::npos) {
        return DosError::kPathNotFound;
      }
    }
    // Parts stay in code page bytes as typed; Locate converts them to host names.
    parsed.parts.emplace_back(part);
  }
  return DosError::kNone;
}

bool Dos::InsideDrive(const Drive& drive, const fs::path& host) const {
  std::error_code ec;
  // weakly_canonical resolves links in the existing part of the path, then every component of the
  // root must match in order; the root itself counts as inside.
  const fs::path real = fs::weakly_canonical(host, ec);
  if (ec) return false;
  auto r = drive.root.begin();
  auto h = real.begin();
  for (; r != drive.root.end(); ++r, ++h) {
    if (h == real.end() || *r != *h) return false;
  }
  return true;
}

namespace {

// The host name of the entry in a folder that stands for a DOS name (code page 437): the
// exact name wins, else the first name, in sorted order, whose DOS form differs only in
// case. Empty when there is none.
std::string FindName(SealedFolder& folder, const std::string& dir, const std::string& name) {
  // The exact host spelling is tried first with one stat that does not follow links, so an exactly
  // named link is found even when it dangles.
  const std::string host = DosNameToHost(name);
  const std::string rel = dir.empty() ? host : dir + "/" + host;
  HostStat st;
  if (!folder.Stat(rel, false, st)) return host;
  std::vector<std::string> names;
  // A folder that cannot be listed yields empty, which Locate treats as a missing name.
  if (folder.List(dir, names)) return {};
  std::string best;
  for (const std::string& candidate : names) {
    if (EqualNoCase(HostNameToDos(candidate), name) && (best.empty() || candidate < best)) {
      best = candidate;
    }
  }
  return best;
}

}  // namespace

DosError Dos::Locate(const Parsed& parsed, Target& target) const {
  const Drive* drive = DriveFor(parsed.drive);
  if (!drive) return DosError::kInvalidDrive;
  if (!drive->folder) return DosError::kPathNotFound;
  target = Target{};
  target.drive = parsed.drive;
  target.folder = drive->folder.get();
  SealedFolder& folder = *drive->folder;
  // Most paths name entries exactly as the host spells them: one sealed look at the whole
  // path settles those. Anything else (another case, a new name, a device, a link that
  // leads out) takes the walk name by name below.
  if (!parsed.parts.empty()) {
    std::string rel;
    std::vector<std::string> names;
    names.reserve(parsed.parts.size());
    bool plain = true;
    for (const std::string& part : parsed.parts) {
      if (IsDeviceName(part)) {
        plain = false;
        break;
      }
      names.push_back(DosNameToHost(part));
      if (!rel.empty()) rel += '/';
      rel += names.back();
    }
    // Stat returns an error code, so false means success; it follows links, and the sealed folder
    // fails the path when a link leads out.
    if (plain && !folder.Stat(rel, true, target.stat)) {
      target.rel = std::move(rel);
      target.names = std::move(names);
      target.exists = true;
      return DosError::kNone;
    }
    target.stat = HostStat{};
  }
  // With no parts this loop does nothing and the final stat of "" looks at the drive's folder
  // itself, so the root exists as a folder.
  for (size_t i = 0; i < parsed.parts.size(); ++i) {
    const bool last = i + 1 == parsed.parts.size();
    const std::string& part = parsed.parts[i];
    // A device is no host file: no folder of that name is reached, no file made.
    if (IsDeviceName(part)) return last ? DosError::kAccessDenied : DosError::kPathNotFound;
    const std::string found = FindName(folder, target.rel, part);
    // A new name is taken as typed, in the host's characters.
    const std::string name = found.empty() ? DosNameToHost(part) : found;
    target.rel = target.rel.empty() ? name : target.rel + "/" + name;
    target.names.push_back(name);
    if (found.empty()) {
      // A missing middle folder is an error, while a missing last name is a new entry in an
      // existing folder, as file creation needs.
      if (!last) return DosError::kPathNotFound;
      target.exists = false;
      return DosError::kNone;
    }
    if (!last) {
      HostStat st;
      // Each middle name must be a folder after following links, or later names would be looked up
      // beneath a file.
      if (folder.Stat(target.rel, true, st) || !st.is_dir) return DosError::kPathNotFound;
    }
  }
  // Links are followed only while they stay inside the drive's folder; one that leads out,
  // dangling or not, is no path. A dangling one that stays inside is a new name.
  const std::error_code ec = folder.Stat(target.rel, true, target.stat);
  if (ec && ec.value() != ENOENT) return DosError::kPathNotFound;
  target.exists = !ec;
  return DosError::kNone;
}

DosError Dos::Resolve(std::string_view dos_path, Target& target) const {
  Parsed parsed;
  if (DosError e = Parse(dos_path, parsed); e != DosError::kNone) return e;
  return Locate(parsed, target);
}

DosError Dos::HostPath(std::string_view dos_path, fs::path& host) const {
  Target target;
  if (DosError e = Resolve(dos_path, target); e != DosError::kNone) return e;
  // The result uses the spelling Locate found on disk, with a new last name as typed.
  host = DriveFor(target.drive)->root;
  for (const std::string& name : target.names) host /= name;
  return DosError::kNone;
}

DosError Dos::FullPath(std::string_view dos_path, std::string& full) const {
  Target target;
  if (DosError e = Resolve(dos_path, target); e != DosError::kNone) return e;
  // Typing "c:games" when the host folder is "Games" yields "C:\Games".
  full = std::string(1, target.drive) + ":\\";
  for (size_t i = 0; i < target.names.size(); ++i) {
    if (i > 0) full += '\\';
    full += HostNameToDos(target.names[i]);
  }
  return DosError::kNone;
}

}  // namespace vz::pc
