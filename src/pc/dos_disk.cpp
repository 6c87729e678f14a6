// Disk figures of the DOS drives: free space and allocation, the drive parameter block,
// the class of a drive and its volume label.
#include <algorithm>

#include "pc/dos.h"
#include "pc/dos_internal.h"

namespace vz::pc {

namespace fs = std::filesystem;
using namespace dos_detail;

namespace {

constexpr uint16_t kSectorBytes = 512;

struct FloppyFormat {
  uint8_t media;
  uint8_t sectors_per_cluster;
  uint16_t clusters;
  uint16_t sectors_per_fat;
};

// The geometry of the diskette formats; the highest cluster number is clusters + 1.
FloppyFormat FormatOf(DriveMedia media) {
  switch (media) {
    case DriveMedia::kFloppy360:
      return {0xFD, 2, 354, 2};
    case DriveMedia::kFloppy720:
      return {0xF9, 2, 713, 3};
    case DriveMedia::kFloppy1200:
      return {0xF9, 1, 2371, 7};
    case DriveMedia::kFloppy1440:
      return {0xF0, 1, 2847, 9};
    case DriveMedia::kFixed:
      break;
  }
  return {0xF8, 0, 0, 0};
}

// Bytes the files and folders below a drive's folder take on a disk of this cluster size.
// Links take no room of their own and are not followed.
uint64_t UsedBytes(SealedFolder& folder, uint64_t cluster) {
  uint64_t used = 0;
  std::vector<std::string> todo{std::string()};
  std::vector<std::string> names;
  while (!todo.empty()) {
    const std::string dir = std::move(todo.back());
    todo.pop_back();
    if (folder.List(dir, names)) continue;
    for (const std::string& name : names) {
      const std::string rel = dir.empty() ? name : dir + "/" + name;
      HostStat st;
      if (folder.Stat(rel, false, st) || st.is_link) continue;
      if (st.is_dir) todo.push_back(rel);
      const uint64_t size = st.is_dir ? cluster : st.size;
      used += (size + cluster - 1) / cluster * cluster;
    }
  }
  return used;
}

}  // namespace

DosError Dos::GetDiskFreeSpace(char drive_letter, DiskSpace& space) const {
  const Drive* drive = DriveFor(drive_letter);
  if (!drive) return DosError::kInvalidDrive;
  const std::optional<HostDiskFigures> host = host_->DiskFigures(drive->root);
  const uint64_t host_free = host ? host->free_blocks * host->block_size : 0;
  space = {};
  space.bytes_per_sector = kSectorBytes;
  if (drive->media != DriveMedia::kFixed) {
    const FloppyFormat format = FormatOf(drive->media);
    const uint64_t cluster = uint64_t{format.sectors_per_cluster} * kSectorBytes;
    const uint64_t capacity = uint64_t{format.clusters} * cluster;
    const uint64_t used = drive->folder ? std::min(capacity, UsedBytes(*drive->folder, cluster)) : capacity;
    const uint64_t free = std::min(capacity - used, host_free / cluster * cluster);
    space.sectors_per_cluster = format.sectors_per_cluster;
    space.total_clusters = format.clusters;
    space.free_clusters = static_cast<uint16_t>(free / cluster);
    space.total_bytes = capacity;
    space.free_bytes = free;
    return DosError::kNone;
  }
  if (!host || host->block_size == 0) return DosError::kGeneralFailure;
  space.total_bytes = host->total_blocks * host->block_size;
  space.free_bytes = host_free;
  // Clusters of the block size; a disk too big for 16-bit counts takes bigger clusters, up
  // to 64 sectors, and then reports at most 65535 of them, as DOS does on large disks.
  uint64_t sectors = std::clamp<uint64_t>(host->block_size / kSectorBytes, 1, 64);
  while (space.total_bytes / (sectors * kSectorBytes) > 0xFFFF && sectors < 64) sectors *= 2;
  const uint64_t cluster = sectors * kSectorBytes;
  space.sectors_per_cluster = static_cast<uint16_t>(sectors);
  space.total_clusters =
      static_cast<uint16_t>(std::min<uint64_t>(space.total_bytes / cluster, 0xFFFF));
  space.free_clusters =
      static_cast<uint16_t>(std::min<uint64_t>(space.free_bytes / cluster, space.total_clusters));
  return DosError::kNone;
}

DosError Dos::GetDriveParameters(char drive_letter, DriveParameters& dpb) const {
  const char letter = drive_letter == 0 ? current_drive_ : UpperAscii(drive_letter);
  const Drive* drive = DriveFor(letter);
  if (!drive) return DosError::kInvalidDrive;
  DiskSpace space;
  if (DosError e = GetDiskFreeSpace(letter, space); e != DosError::kNone) return e;
  const FloppyFormat format = FormatOf(drive->media);
  dpb = {};
  dpb.drive = letter;
  dpb.media = format.media;
  dpb.fats = host_->InMemory(drive->root) ? 1 : 2;
  dpb.sectors_per_cluster = static_cast<uint8_t>(space.sectors_per_cluster);
  dpb.bytes_per_sector = space.bytes_per_sector;
  dpb.highest_cluster = static_cast<uint16_t>(std::min<int>(space.total_clusters, 0xFFFE) + 1);
  dpb.sectors_per_fat =
      drive->media != DriveMedia::kFixed
          ? format.sectors_per_fat
          : static_cast<uint16_t>(std::min<uint32_t>(
                (uint32_t{space.total_clusters} * 2 + kSectorBytes - 1) / kSectorBytes, 0xFFFF));
  // A drive whose folder lies inside another drive's folder is that drive, substituted.
  // Of two drives on one folder, the later letter is the substitute.
  size_t best_depth = 0;
  for (const auto& [other_letter, other] : drives_) {
    if (other_letter == letter) continue;
    const bool same = other.root == drive->root;
    if (same && other_letter > letter) continue;
    if (!InsideDrive(other, drive->root)) continue;
    const auto depth = static_cast<size_t>(std::distance(other.root.begin(), other.root.end()));
    if (depth > best_depth) {  // of drives on one folder, the first letter
      best_depth = depth;
      dpb.drive = other_letter;
    }
  }
  return DosError::kNone;
}

DriveClass Dos::ClassifyDrive(char drive_letter, char* real_drive) const {
  const char letter = drive_letter == 0 ? current_drive_ : UpperAscii(drive_letter);
  DriveParameters dpb;
  if (letter < 'A' || letter > 'Z' || GetDriveParameters(letter, dpb) != DosError::kNone) {
    return DriveClass::kInvalid;
  }
  if (real_drive) *real_drive = dpb.drive;
  if (dpb.drive != letter) return DriveClass::kSubstituted;
  if (dpb.fats == 1) return DriveClass::kRamDisk;
  switch (DriveFor(letter)->media) {
    case DriveMedia::kFloppy360:
      return DriveClass::kFloppy360;
    case DriveMedia::kFloppy720:
      return DriveClass::kFloppy720;
    case DriveMedia::kFloppy1200:
      return DriveClass::kFloppy1200;
    case DriveMedia::kFloppy1440:
      return DriveClass::kFloppy1440;
    case DriveMedia::kFixed:
      break;
  }
  return DriveClass::kHardDisk;
}

DosError Dos::GetVolumeLabel(char drive_letter, std::string& label) const {
  const Drive* drive = DriveFor(drive_letter);
  if (!drive) return DosError::kInvalidDrive;
  if (drive->label.empty()) return DosError::kFileNotFound;
  label = drive->label;
  return DosError::kNone;
}

}  // namespace vz::pc
