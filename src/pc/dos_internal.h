// Helpers shared by the DOS service files: the parsed form of a DOS path, name comparison,
// host errors as DOS errors, and host file times as DOS stamps.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "pc/dos.h"

namespace vz::pc {

// A DOS path after its drive, '.' and '..' were taken apart: the names below the drive's
// root, as typed.
struct Dos::Parsed {
  char drive = 0;
  std::vector<std::string> parts;
};

// Where a DOS path leads on its drive: the host names below the drive's folder, whether the
// entry is there and, when it is, its facts (links that stay inside followed).
struct Dos::Target {
  char drive = 0;
  SealedFolder* folder = nullptr;
  std::vector<std::string> names;  // as on disk; the last one as typed when it is new
  std::string rel;                 // names joined by '/'
  bool exists = false;
  HostStat stat;
  // The relative path of the entry's folder.
  std::string ParentRel() const {
    const size_t slash = rel.rfind('/');
    return slash == rel.npos ? std::string() : rel.substr(0, slash);
  }
  std::string Name() const { return names.empty() ? std::string() : names.back(); }
};

namespace dos_detail {

char UpperAscii(char c);
std::string UpperAscii(std::string_view text);
bool EqualNoCase(std::string_view a, std::string_view b);
bool HasWildcard(std::string_view name);
bool IsSeparator(char c);

// The DOS error for a failed host call.
DosError FromErrorCode(const std::error_code& ec, DosError fallback);

// The stamp of a host file time in local time, clamped to the years DOS can show.
DosDateTime ToDosStamp(std::filesystem::file_time_type t);
std::filesystem::file_time_type FromDosStamp(DosDateTime stamp);

// True for the names DOS keeps for its devices (CON, NUL, PRN, AUX, COM1-4, LPT1-3,
// CLOCK$), with or without an extension.
bool IsDeviceName(std::string_view name);

// A DOS error for a failed host call of the sealed folder: a link that leads out is no path.
DosError FromHostError(const std::error_code& ec, DosError fallback);

}  // namespace dos_detail
}  // namespace vz::pc
