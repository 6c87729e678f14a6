// What the DOS services need from the host file system beyond std::filesystem: block
// figures of a folder's file system and whether it lives in memory. host/ implements it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace vz::pc {

// Figures of the file system holding a folder, as statvfs gives them.
struct HostDiskFigures {
  uint64_t block_size = 0;    // bytes per allocation block (fragment size)
  uint64_t total_blocks = 0;  // blocks of the whole file system
  uint64_t free_blocks = 0;   // blocks an unprivileged program may still use
};

class HostFiles {
 public:
  virtual ~HostFiles() = default;
  // Figures of the file system holding the folder; nullopt when they cannot be read.
  virtual std::optional<HostDiskFigures> DiskFigures(const std::filesystem::path& folder) = 0;
  // True when the folder lies on a file system kept in memory (tmpfs, ramfs).
  virtual bool InMemory(const std::filesystem::path& folder) = 0;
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
