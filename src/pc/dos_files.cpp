// DOS file handles over host files (create, open, read, write, seek, close, date and time)
// and the name services (rename, erase, make and remove directory).
#include <cerrno>

#include "pc/dos.h"
#include "pc/dos_internal.h"

namespace vz::pc {

namespace fs = std::filesystem;
using namespace dos_detail;

namespace {

DosError FromErrno(int error, DosError fallback) {
  return FromErrorCode(std::error_code(error, std::generic_category()), fallback);
}

bool IsDirectory(const fs::path& host) {
  std::error_code ec;
  return fs::is_directory(host, ec);
}

bool ReadOnly(const fs::path& host) {
  return !OwnerWritable(host);
}

}  // namespace

Dos::OpenFile* Dos::FileFor(uint16_t handle) {
  const auto it = files_.find(handle);
  return it == files_.end() ? nullptr : &it->second;
}

DosError Dos::OpenHost(const fs::path& host, const char* fmode, OpenMode mode, uint16_t& handle) {
  uint16_t number = kFirstHandle;
  while (number < kMaxHandles && files_.contains(number)) ++number;
  if (number >= kMaxHandles) return DosError::kTooManyOpenFiles;
  errno = 0;
  std::FILE* file = std::fopen(host.c_str(), fmode);
  if (!file) return FromErrno(errno, DosError::kAccessDenied);
  // Unbuffered: a write reaches the disk at once, so a full disk shows in its count.
  std::setvbuf(file, nullptr, _IONBF, 0);
  OpenFile& open = files_[number];
  open.file = file;
  open.host = host;
  open.mode = mode;
  handle = number;
  return DosError::kNone;
}

DosError Dos::Create(std::string_view path, uint16_t& handle, uint8_t attributes) {
  fs::path host;
  bool exists = false;
  if (DosError e = Resolve(path, host, exists); e != DosError::kNone) return e;
  if (HasWildcard(host.filename().string())) return DosError::kPathNotFound;
  if (exists && (IsDirectory(host) || ReadOnly(host))) return DosError::kAccessDenied;
  if (ReadOnly(host.parent_path())) return DosError::kAccessDenied;
  if (DosError e = OpenHost(host, "w+b", OpenMode::kReadWrite, handle); e != DosError::kNone) {
    return e;
  }
  std::error_code ec;
  archive_cleared_.erase(fs::weakly_canonical(host, ec));
  if (attributes & dos_attr::kReadOnly) {
    // The handle stays writable; the file is read-only for later opens.
    fs::permissions(host, fs::perms::owner_write, fs::perm_options::remove, ec);
  }
  return DosError::kNone;
}

DosError Dos::CreateNew(std::string_view path, uint16_t& handle) {
  fs::path host;
  bool exists = false;
  if (DosError e = Resolve(path, host, exists); e != DosError::kNone) return e;
  if (exists) return DosError::kFileExists;
  return Create(path, handle);
}

DosError Dos::Open(std::string_view path, OpenMode mode, uint16_t& handle) {
  fs::path host;
  bool exists = false;
  if (DosError e = Resolve(path, host, exists); e != DosError::kNone) return e;
  if (!exists) return DosError::kFileNotFound;
  if (IsDirectory(host)) return DosError::kAccessDenied;
  if (mode != OpenMode::kRead && ReadOnly(host)) return DosError::kAccessDenied;
  return OpenHost(host, mode == OpenMode::kRead ? "rb" : "r+b", mode, handle);
}

DosError Dos::Read(uint16_t handle, void* buffer, size_t count, size_t& done) {
  done = 0;
  OpenFile* open = FileFor(handle);
  if (!open) return DosError::kInvalidHandle;
  if (open->mode == OpenMode::kWrite) return DosError::kAccessDenied;
  if (open->last_op == 2) std::fseek(open->file, 0, SEEK_CUR);
  open->last_op = 1;
  done = std::fread(buffer, 1, count, open->file);
  if (done < count && std::ferror(open->file)) {
    std::clearerr(open->file);
    return DosError::kReadFault;
  }
  return DosError::kNone;
}

DosError Dos::Write(uint16_t handle, const void* buffer, size_t count, size_t& done) {
  done = 0;
  OpenFile* open = FileFor(handle);
  if (!open) return DosError::kInvalidHandle;
  if (open->mode == OpenMode::kRead) return DosError::kAccessDenied;
  if (open->last_op == 1) std::fseek(open->file, 0, SEEK_CUR);
  open->last_op = 2;
  open->written = true;
  std::error_code ec;
  archive_cleared_.erase(fs::weakly_canonical(open->host, ec));
  if (count == 0) {
    const long position = std::ftell(open->file);
    if (position < 0) return DosError::kWriteFault;
    fs::resize_file(open->host, static_cast<uintmax_t>(position), ec);
    return ec ? FromErrorCode(ec, DosError::kWriteFault) : DosError::kNone;
  }
  errno = 0;
  done = std::fwrite(buffer, 1, count, open->file);
  if (done < count) {
    const int error = errno;
    std::clearerr(open->file);
    // A full disk is no error to DOS: the caller sees fewer bytes written.
    if (error == ENOSPC || error == EFBIG) return DosError::kNone;
    return FromErrno(error, DosError::kWriteFault);
  }
  return DosError::kNone;
}

DosError Dos::Seek(uint16_t handle, int64_t offset, SeekFrom from, uint64_t& position) {
  OpenFile* open = FileFor(handle);
  if (!open) return DosError::kInvalidHandle;
  const int whence = from == SeekFrom::kStart     ? SEEK_SET
                     : from == SeekFrom::kCurrent ? SEEK_CUR
                                                  : SEEK_END;
  if (std::fseek(open->file, static_cast<long>(offset), whence) != 0) {
    return DosError::kInvalidFunction;
  }
  open->last_op = 0;
  const long now = std::ftell(open->file);
  if (now < 0) return DosError::kInvalidFunction;
  position = static_cast<uint64_t>(now);
  return DosError::kNone;
}

DosError Dos::Close(uint16_t handle) {
  OpenFile* open = FileFor(handle);
  if (!open) return DosError::kInvalidHandle;
  const int closed = std::fclose(open->file);
  const int error = errno;
  DosError result = closed == 0 ? DosError::kNone : FromErrno(error, DosError::kWriteFault);
  if (open->stamp && result == DosError::kNone) {
    std::error_code ec;
    fs::last_write_time(open->host, FromDosStamp(*open->stamp), ec);
    if (ec) result = FromErrorCode(ec, DosError::kAccessDenied);
  }
  files_.erase(handle);
  return result;
}

DosError Dos::GetFileTime(uint16_t handle, DosDateTime& stamp) {
  OpenFile* open = FileFor(handle);
  if (!open) return DosError::kInvalidHandle;
  if (open->stamp) {
    stamp = *open->stamp;
    return DosError::kNone;
  }
  std::error_code ec;
  const auto t = fs::last_write_time(open->host, ec);
  if (ec) return FromErrorCode(ec, DosError::kAccessDenied);
  stamp = ToDosStamp(t);
  return DosError::kNone;
}

DosError Dos::SetFileTime(uint16_t handle, DosDateTime stamp) {
  OpenFile* open = FileFor(handle);
  if (!open) return DosError::kInvalidHandle;
  open->stamp = stamp;
  return DosError::kNone;
}

DosError Dos::Rename(std::string_view from, std::string_view to) {
  fs::path old_host, new_host;
  bool old_exists = false, new_exists = false;
  char old_drive = 0, new_drive = 0;
  if (DosError e = Resolve(from, old_host, old_exists, &old_drive); e != DosError::kNone) {
    return e;
  }
  if (DosError e = Resolve(to, new_host, new_exists, &new_drive); e != DosError::kNone) {
    return e;
  }
  if (HasWildcard(old_host.filename().string()) || HasWildcard(new_host.filename().string())) {
    return DosError::kPathNotFound;
  }
  if (!old_exists) return DosError::kFileNotFound;
  if (old_drive != new_drive) return DosError::kNotSameDevice;
  std::error_code ec;
  if (new_exists) {
    // Only a change of case of the same name may land on an existing entry.
    if (!fs::equivalent(old_host, new_host, ec) ||
        old_host.parent_path() != new_host.parent_path()) {
      return DosError::kAccessDenied;
    }
    const std::string typed(to.substr(to.find_last_of("\\/:") + 1));
    new_host = new_host.parent_path() / typed;
  }
  if (ReadOnly(old_host.parent_path()) || ReadOnly(new_host.parent_path())) {
    return DosError::kAccessDenied;
  }
  const bool cleared = archive_cleared_.erase(fs::weakly_canonical(old_host, ec)) > 0;
  fs::rename(old_host, new_host, ec);
  if (ec) return FromErrorCode(ec, DosError::kAccessDenied);
  if (cleared) archive_cleared_.insert(fs::weakly_canonical(new_host, ec));
  return DosError::kNone;
}

DosError Dos::Erase(std::string_view path) {
  fs::path host;
  bool exists = false;
  if (DosError e = Resolve(path, host, exists); e != DosError::kNone) return e;
  if (!exists) return DosError::kFileNotFound;
  if (IsDirectory(host) || ReadOnly(host) || ReadOnly(host.parent_path())) {
    return DosError::kAccessDenied;
  }
  std::error_code ec;
  archive_cleared_.erase(fs::weakly_canonical(host, ec));
  fs::remove(host, ec);
  return ec ? FromErrorCode(ec, DosError::kAccessDenied) : DosError::kNone;
}

DosError Dos::MkDir(std::string_view path) {
  fs::path host;
  bool exists = false;
  if (DosError e = Resolve(path, host, exists); e != DosError::kNone) return e;
  if (HasWildcard(host.filename().string())) return DosError::kPathNotFound;
  if (exists || ReadOnly(host.parent_path())) return DosError::kAccessDenied;
  std::error_code ec;
  fs::create_directory(host, ec);
  return ec ? FromErrorCode(ec, DosError::kAccessDenied) : DosError::kNone;
}

DosError Dos::RmDir(std::string_view path) {
  Parsed parsed;
  if (DosError e = Parse(path, parsed); e != DosError::kNone) return e;
  fs::path host;
  bool exists = false;
  std::vector<std::string> names;
  if (DosError e = Locate(parsed, host, exists, &names); e != DosError::kNone) return e;
  if (!exists || !IsDirectory(host)) return DosError::kPathNotFound;
  if (names.empty()) return DosError::kAccessDenied;  // a drive's root
  if (DriveFor(parsed.drive)->cwd == names) return DosError::kRemoveCurrentDirectory;
  std::error_code ec;
  if (!fs::is_empty(host, ec) || ReadOnly(host.parent_path())) return DosError::kAccessDenied;
  fs::remove(host, ec);
  return ec ? FromErrorCode(ec, DosError::kAccessDenied) : DosError::kNone;
}

bool Dos::PlainFileExists(std::string_view path) const {
  fs::path host;
  bool exists = false;
  if (Resolve(path, host, exists) != DosError::kNone || !exists) return false;
  return !IsDirectory(host);
}

}  // namespace vz::pc
