// What the DOS services need from the host file system: every access to the entries of a
// drive goes through a SealedFolder, which never reaches outside the drive's folder (links
// included), plus block figures of a folder's file system and whether it lives in memory.
// host/ implements it race-free over the folder's descriptor; PlainHostFiles is a fallback
// for machines without a host wired in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace vz::pc {

// Figures of the file system holding a folder, as statvfs gives them.
struct HostDiskFigures {
  uint64_t block_size = 0;    // bytes per allocation block (fragment size)
  uint64_t total_blocks = 0;  // blocks of the whole file system
  uint64_t free_blocks = 0;   // blocks an unprivileged program may still use
};

// Facts of one host entry.
struct HostStat {
  bool is_dir = false;
  bool is_link = false;  // only when asked not to follow a link
  bool owner_writable = false;
  uint64_t size = 0;
  std::filesystem::file_time_type modified{};
  uint64_t device = 0;
  uint64_t inode = 0;
};

// An open host file. Errors are errno values in the generic category.
class HostFile {
 public:
  virtual ~HostFile() = default;
  // Reads up to count bytes; fewer only at the end of the file.
  virtual size_t Read(void* buffer, size_t count, std::error_code& ec) = 0;
  // Writes count bytes; fewer when the disk is full (ec holds ENOSPC then).
  virtual size_t Write(const void* buffer, size_t count, std::error_code& ec) = 0;
  // whence: 0 start, 1 current, 2 end. Returns the new position.
  virtual std::optional<uint64_t> Seek(int64_t offset, int whence) = 0;
  virtual std::error_code Truncate(uint64_t size) = 0;
  virtual std::error_code Stat(HostStat& st) = 0;
  virtual std::error_code SetModified(std::filesystem::file_time_type t) = 0;
  virtual std::error_code Close() = 0;
  // Copies up to count bytes from this file's position to the other's inside the host,
  // without passing them through the program; 0 at the end of this file. ENOTSUP (nothing
  // moved) where the host cannot; any failure leaves both positions after what was copied.
  virtual size_t CopyTo(HostFile& /*to*/, size_t /*count*/, std::error_code& ec) {
    ec = std::make_error_code(std::errc::not_supported);
    return 0;
  }
};

// One entry of a folder listing with its facts.
struct HostEntry {
  std::string name;
  HostStat stat;
};

// How much a listing has to tell of each entry: kKind only whether it is a folder (the host
// may take that from the folder's own records without looking at the entry), kFull all.
enum class ListDetail : uint8_t { kKind, kFull };

enum class HostAccess : uint8_t { kRead, kWrite, kReadWrite };

struct HostOpen {
  HostAccess access = HostAccess::kRead;
  bool create = false;     // make the file when it is missing
  bool exclusive = false;  // with create: fail with EEXIST when it is there
  bool truncate = false;
};

// The entries below one host folder. Paths are relative to the folder: host names joined by
// '/', without "." or ".." and without a leading '/'; empty is the folder itself. A link is
// followed only while it stays inside the folder; one that leads out (or is too deep a
// chain) gives EXDEV or ELOOP, and a dangling one that stays inside ENOENT. The check and
// the use are one step: an entry swapped for an outside link meanwhile is refused too.
// Errors are errno values in the generic category.
class SealedFolder {
 public:
  virtual ~SealedFolder() = default;
  // follow false: the entry itself, a link included (is_link set).
  virtual std::error_code Stat(const std::string& rel, bool follow, HostStat& st) = 0;
  // The names in a folder (without "." and ".."), in the host's order.
  virtual std::error_code List(const std::string& rel, std::vector<std::string>& names) = 0;
  // The entries of a folder (without "." and "..") that want accepts by name, with their
  // facts, links followed as Stat follows them; an entry that cannot be looked at (a link
  // that leads out or dangles, one gone meanwhile) is left out. The default lists and looks
  // at each entry by name; the host's folder looks relative to the open folder.
  virtual std::error_code ListEntries(const std::string& rel, ListDetail detail,
                                      const std::function<bool(const std::string&)>& want,
                                      std::vector<HostEntry>& entries);
  virtual std::error_code Open(const std::string& rel, HostOpen how,
                               std::unique_ptr<HostFile>& file) = 0;
  // The names themselves move or go; a link is never followed at the last name.
  virtual std::error_code Rename(const std::string& from, const std::string& to) = 0;
  virtual std::error_code Remove(const std::string& rel) = 0;
  virtual std::error_code MakeDir(const std::string& rel) = 0;
  virtual std::error_code RemoveDir(const std::string& rel) = 0;
  // Gives or takes the owner's write permission of the entry a name stands for.
  virtual std::error_code SetOwnerWritable(const std::string& rel, bool writable) = 0;
};

class HostFiles {
 public:
  virtual ~HostFiles() = default;
  // Figures of the file system holding the folder; nullopt when they cannot be read.
  virtual std::optional<HostDiskFigures> DiskFigures(const std::filesystem::path& folder) = 0;
  // True when the folder lies on a file system kept in memory (tmpfs, ramfs).
  virtual bool InMemory(const std::filesystem::path& folder) = 0;
  // The sealed access to a folder (canonical, absolute); nullptr when it cannot be opened.
  // The default walks names with std::filesystem: sealed against links, not against a
  // name swapped between the check and the use.
  virtual std::unique_ptr<SealedFolder> Seal(const std::filesystem::path& folder);
  // The size in bytes of the removable device (a diskette, a memory stick) holding the
  // folder; nullopt when the folder is on a fixed device or the host cannot tell.
  virtual std::optional<uint64_t> RemovableBytes(const std::filesystem::path&) {
    return std::nullopt;
  }
};

// Figures from std::filesystem::space alone: 4096-byte blocks, nothing counts as in memory.
// Serves where no host is wired in (the headless test machine).
class PlainHostFiles : public HostFiles {
 public:
  std::optional<HostDiskFigures> DiskFigures(const std::filesystem::path& folder) override;
  bool InMemory(const std::filesystem::path&) override { return false; }
};

}  // namespace vz::pc
