// The mount table, current drive and directories, and the resolution of DOS paths to host
// paths that never leave their drive's folder.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>

#include "pc/dos.h"
#include "pc/dos_internal.h"

namespace vz::pc {

namespace fs = std::filesystem;
using namespace dos_detail;

namespace dos_detail {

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
  if (const std::tm* local = std::localtime(&secs)) parts = *local;
  const int year = parts.tm_year + 1900;
  if (year < 1980) return {PackDosDate(1980, 1, 1), 0};
  if (year > 2107) return {PackDosDate(2107, 12, 31), PackDosTime(23, 59, 58)};
  return {PackDosDate(year, parts.tm_mon + 1, parts.tm_mday),
          PackDosTime(parts.tm_hour, parts.tm_min, parts.tm_sec)};
}

fs::file_time_type FromDosStamp(DosDateTime stamp) {
  std::tm parts{};
  parts.tm_year = (stamp.date >> 9) + 1980 - 1900;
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

bool OwnerWritable(const fs::path& host) {
  std::error_code ec;
  const fs::file_status st = fs::status(host, ec);
  if (ec) return false;
  return (st.permissions() & fs::perms::owner_write) != fs::perms::none;
}

}  // namespace dos_detail

std::optional<HostDiskFigures> PlainHostFiles::DiskFigures(const fs::path& folder) {
  std::error_code ec;
  const fs::space_info info = fs::space(folder, ec);
  if (ec) return std::nullopt;
  constexpr uint64_t kBlock = 4096;
  return HostDiskFigures{kBlock, info.capacity / kBlock, info.available / kBlock};
}

Dos::Dos(HostFiles* host) {
  SetHost(host);
}

Dos::~Dos() {
  for (auto& [handle, file] : files_) {
    if (file.file) std::fclose(file.file);
  }
}

void Dos::SetHost(HostFiles* host) {
  if (host) {
    host_ = host;
    return;
  }
  if (!plain_host_) plain_host_ = std::make_unique<PlainHostFiles>();
  host_ = plain_host_.get();
}

namespace {

// A label derived from a folder's name: the characters DOS allows in a label, upper case,
// at most 11 of them.
std::string LabelFromFolder(const fs::path& root) {
  std::string label;
  for (char c : root.filename().string()) {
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
  drive.root = fs::canonical(folder, ec);
  if (ec) return DosError::kPathNotFound;
  drive.media = media;
  drive.label = label ? UpperAscii(label->substr(0, 11)) : LabelFromFolder(drive.root);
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
  for (const std::string& part : drive->cwd) {
    if (!path.empty()) path += '\\';
    path += part;
  }
  return DosError::kNone;
}

std::string Dos::CurrentPath(char drive_letter) const {
  std::string dir;
  if (GetCurrentDir(drive_letter, dir) != DosError::kNone) return {};
  const char letter = drive_letter == 0 ? current_drive_ : UpperAscii(drive_letter);
  return std::string(1, letter) + ":\\" + dir;
}

DosError Dos::ChDir(std::string_view path) {
  Parsed parsed;
  if (DosError e = Parse(path, parsed); e != DosError::kNone) return e;
  fs::path host;
  bool exists = false;
  std::vector<std::string> names;
  if (Locate(parsed, host, exists, &names) != DosError::kNone) return DosError::kPathNotFound;
  std::error_code ec;
  if (!exists || !fs::is_directory(host, ec)) return DosError::kPathNotFound;
  DriveFor(parsed.drive)->cwd = std::move(names);
  return DosError::kNone;
}

DosError Dos::Parse(std::string_view dos_path, Parsed& parsed) const {
  if (dos_path.empty()) return DosError::kPathNotFound;
  std::string_view rest = dos_path;
  parsed.drive = current_drive_;
  if (dos_path.size() >= 2 && dos_path[1] == ':') {
    const char letter = UpperAscii(dos_path[0]);
    if (letter < 'A' || letter > 'Z') return DosError::kInvalidDrive;
    parsed.drive = letter;
    rest.remove_prefix(2);
  }
  const Drive* drive = DriveFor(parsed.drive);
  if (!drive) return DosError::kInvalidDrive;
  parsed.parts.clear();
  if (rest.empty() || !IsSeparator(rest.front())) parsed.parts = drive->cwd;
  size_t start = 0;
  while (start <= rest.size()) {
    size_t end = start;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    const std::string_view part = rest.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parsed.parts.empty()) parsed.parts.pop_back();
      continue;
    }
    if (part.find_first_not_of('.') == part.npos) return DosError::kPathNotFound;
    for (char c : part) {
      const auto u = static_cast<unsigned char>(c);
      if (u < 0x20 || std::string_view("<>|\":").find(c) != std::string_view::npos) {
        return DosError::kPathNotFound;
      }
    }
    parsed.parts.emplace_back(part);
  }
  return DosError::kNone;
}

bool Dos::InsideDrive(const Drive& drive, const fs::path& host) const {
  std::error_code ec;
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

// The name of the entry in folder that stands for a DOS name: an exact match wins, else the
// first name, in sorted order, that differs only in case. Empty when there is none.
std::string FindName(const fs::path& folder, const std::string& name) {
  std::error_code ec;
  if (fs::exists(fs::symlink_status(folder / name, ec))) return name;
  std::string best;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string candidate = it->path().filename().string();
    if (EqualNoCase(candidate, name) && (best.empty() || candidate < best)) best = candidate;
  }
  return best;
}

}  // namespace

DosError Dos::Locate(const Parsed& parsed, fs::path& host, bool& exists,
                     std::vector<std::string>* names) const {
  const Drive* drive = DriveFor(parsed.drive);
  if (!drive) return DosError::kInvalidDrive;
  host = drive->root;
  exists = true;
  if (names) names->clear();
  std::error_code ec;
  for (size_t i = 0; i < parsed.parts.size(); ++i) {
    const bool last = i + 1 == parsed.parts.size();
    const std::string found = FindName(host, parsed.parts[i]);
    if (found.empty()) {
      if (!last) return DosError::kPathNotFound;
      // A new name is taken as given.
      host /= parsed.parts[i];
      exists = false;
      if (names) names->push_back(parsed.parts[i]);
      break;
    }
    host /= found;
    if (names) names->push_back(found);
    if (!last && !fs::is_directory(host, ec)) return DosError::kPathNotFound;
  }
  // Anything that leads outside the drive's folder, a symbolic link included, is no path.
  if (!InsideDrive(*drive, host)) return DosError::kPathNotFound;
  if (exists && !fs::exists(host, ec)) exists = false;  // a dangling link
  return DosError::kNone;
}

DosError Dos::Resolve(std::string_view dos_path, fs::path& host, bool& exists, char* drive) const {
  Parsed parsed;
  if (DosError e = Parse(dos_path, parsed); e != DosError::kNone) return e;
  if (drive) *drive = parsed.drive;
  return Locate(parsed, host, exists, nullptr);
}

DosError Dos::HostPath(std::string_view dos_path, fs::path& host) const {
  bool exists = false;
  return Resolve(dos_path, host, exists);
}

DosError Dos::FullPath(std::string_view dos_path, std::string& full) const {
  Parsed parsed;
  if (DosError e = Parse(dos_path, parsed); e != DosError::kNone) return e;
  fs::path host;
  bool exists = false;
  std::vector<std::string> names;
  if (DosError e = Locate(parsed, host, exists, &names); e != DosError::kNone) return e;
  full = std::string(1, parsed.drive) + ":\\";
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) full += '\\';
    full += names[i];
  }
  return DosError::kNone;
}

}  // namespace vz::pc
