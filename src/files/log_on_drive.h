// The drive survey and Log on Drive: every letter A-Z with the kind of disk behind it, then
// a letter pressed makes that drive current.
#pragma once

#include <string>
#include <string_view>

#include "console/console.h"

namespace vz::files {

// The kinds of disk the survey tells apart.
enum class DiskClass {
  kFloppy360,
  kFloppy720,
  kFloppy1200,
  kFloppy1440,
  kOtherFloppy,
  kBernoulli,
  kHardDisk,
  kRamDisk,
  kAssigned,  // substituted or assigned: its folder lies inside another drive's folder
  kUnknownDisk,
  kInvalid,
};

// The 26-character text the survey shows for a class.
std::string_view DiskClassText(DiskClass disk_class);

// The class of a drive from what the host tells about its folder: inside another drive's
// folder "assigned"; on a file system in memory a RAM disk; on a removable device of
// 1.44 MB a 1.44M floppy, on another removable device an unknown disk; a diskette mounted
// with a format its own floppy class; anything else a hard disk. A letter with no drive is
// invalid.
DiskClass ClassifyDisk(pc::Dos& dos, char letter);

// True when the letter names a usable drive: made current and read back, the drive current
// before restored.
bool DriveValid(pc::Dos& dos, char letter);

// The survey, then a letter key changes the logged drive: on success logged_drive is the
// letter and current_file its root; a drive that cannot be selected shows an error and
// falls back to the directory that was current. Esc or a key that is no letter changes
// nothing.
void LogOnDrive(console::Console& console, char& logged_drive, std::string& current_file);

}  // namespace vz::files
