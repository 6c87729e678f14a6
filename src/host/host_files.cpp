// statvfs and statfs behind the DOS services' host interface.
#include "host/host_files.h"

#include <linux/magic.h>
#include <sys/statfs.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

#include <fstream>
#include <string>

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

namespace {

// The first number in a small sysfs file, or nullopt.
std::optional<uint64_t> ReadNumber(const std::filesystem::path& file) {
  std::ifstream in(file);
  uint64_t value = 0;
  if (!(in >> value)) return std::nullopt;
  return value;
}

}  // namespace

std::optional<uint64_t> HostFileSystem::RemovableBytes(const std::filesystem::path& folder) {
  struct stat st {};
  if (stat(folder.c_str(), &st) != 0) return std::nullopt;
  // The block device of the file system: /sys/dev/block/MAJOR:MINOR, a partition's flags
  // belonging to the whole device one folder up.
  std::error_code ec;
  const std::filesystem::path link = "/sys/dev/block/" + std::to_string(major(st.st_dev)) + ":" +
                                     std::to_string(minor(st.st_dev));
  std::filesystem::path device = std::filesystem::canonical(link, ec);
  if (ec) return std::nullopt;
  std::filesystem::path whole = device;
  if (std::filesystem::exists(device / "partition", ec)) whole = device.parent_path();
  const std::optional<uint64_t> removable = ReadNumber(whole / "removable");
  if (!removable || *removable == 0) return std::nullopt;
  const std::optional<uint64_t> sectors = ReadNumber(device / "size");
  if (!sectors) return std::nullopt;
  return *sectors * 512;  // sysfs counts 512-byte sectors whatever the device's own
}

}  // namespace vz::host
