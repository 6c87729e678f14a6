// The host file system figures the DOS services need: statvfs block counts and whether a
// folder lies on a file system kept in memory.
#pragma once

#include "pc/dos_host.h"

namespace vz::host {

class HostFileSystem : public pc::HostFiles {
 public:
  std::optional<pc::HostDiskFigures> DiskFigures(const std::filesystem::path& folder) override;
  bool InMemory(const std::filesystem::path& folder) override;
  // Descriptor-relative and race-free (host/sealed_folder.h).
  std::unique_ptr<pc::SealedFolder> Seal(const std::filesystem::path& folder) override;
  // From the block device of the folder's file system: its "removable" flag and its size.
  std::optional<uint64_t> RemovableBytes(const std::filesystem::path& folder) override;
};

}  // namespace vz::host
