// Whether a drive's folder lies on a removable device, and its size: a host fact the drive
// survey needs to tell a diskette from a hard disk.
#include "pc/dos.h"
#include "pc/dos_internal.h"

namespace vz::pc {

std::optional<uint64_t> Dos::RemovableBytes(char drive_letter) const {
  const Drive* drive = DriveFor(drive_letter == 0 ? current_drive_ : drive_letter);
  if (!drive) return std::nullopt;
  return host_->RemovableBytes(drive->root);
}

}  // namespace vz::pc
