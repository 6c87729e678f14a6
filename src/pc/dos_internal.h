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

// True when the owner may write to the file or folder.
bool OwnerWritable(const std::filesystem::path& host);

}  // namespace dos_detail
}  // namespace vz::pc
