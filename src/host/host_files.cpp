// statvfs and statfs behind the DOS services' host interface.
#include "host/host_files.h"

#include <linux/magic.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>

#include "host/sealed_folder.h"

namespace vz::host {

std::optional<pc::HostDiskFigures> HostFileSystem::DiskFigures(
    const std::filesystem::path& folder) {
  struct statvfs st {};
  if (statvfs(folder.c_str(), &st) != 0) return std::nullopt;
  const uint64_t block = st.f_frsize ? st.f_frsize : st.f_bsize;
  return pc::HostDiskFigures{block, static_cast<uint64_t>(st.f_blocks),
                             static_cast<uint64_t>(st.f_bavail)};
}

bool HostFileSystem::InMemory(const std::filesystem::path& folder) {
  struct statfs st {};
  if (statfs(folder.c_str(), &st) != 0) return false;
  return st.f_type == TMPFS_MAGIC || st.f_type == RAMFS_MAGIC;
}

std::unique_ptr<pc::SealedFolder> HostFileSystem::Seal(const std::filesystem::path& folder) {
  return OpenSealedFolder(folder);
}

}  // namespace vz::host
