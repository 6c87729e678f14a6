// Which host folders become which DOS drives at start-up, and where the program starts:
// C: is the home folder and the current directory the start folder inside it; started
// outside the home folder, C: is the start folder itself; --drive mounts add or replace.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/settings.h"
#include "pc/dos.h"

namespace vz::host {

struct DrivePlan {
  std::vector<DriveMount> mounts;  // sorted by letter, folders absolute
  char current_drive = 'C';
  std::string current_dir;  // below the current drive's root, "MIDI\SONGS"; empty at the root
};

// The plan for a home folder and a start folder (both absolute; home may be empty when the
// user has none). The current drive is the one whose folder holds the start folder most
// closely (the first letter of equals), else C: at its root.
DrivePlan PlanDrives(const HostSettings& settings, const std::filesystem::path& home,
                     const std::filesystem::path& start);

// The mounts of the plan for this process's home and start folder.
std::vector<DriveMount> DefaultMounts(const HostSettings& settings);

// Mounts the plan's drives and makes its drive and directory current. On failure returns a
// message naming the drive; drives mounted before it stay.
std::optional<std::string> ApplyDrives(const DrivePlan& plan, pc::Dos& dos);

// PlanDrives for this process, then ApplyDrives: what main calls.
std::optional<std::string> MountDrives(const HostSettings& settings, pc::Dos& dos);

}  // namespace vz::host
