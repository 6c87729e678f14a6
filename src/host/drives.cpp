// The start-up drives: the home-folder rule, --drive mounts, the current drive and folder.
#include "host/drives.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace vz::host {

namespace fs = std::filesystem;

namespace {

fs::path Normal(const fs::path& p) {
  std::error_code ec;
  fs::path real = fs::weakly_canonical(p, ec);
  return ec ? p.lexically_normal() : real;
}

// The names of path below folder, or nullopt when path is not inside it.
std::optional<std::vector<std::string>> Below(const fs::path& folder, const fs::path& path) {
  auto f = folder.begin();
  auto p = path.begin();
  for (; f != folder.end(); ++f, ++p) {
    if (f->empty() && std::next(f) == folder.end()) break;  // a trailing separator
    if (p == path.end() || *f != *p) return std::nullopt;
  }
  std::vector<std::string> names;
  for (; p != path.end(); ++p) {
    if (!p->empty()) names.push_back(p->string());
  }
  return names;
}

fs::path HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return {};
}

fs::path StartFolder() {
  std::error_code ec;
  fs::path cwd = fs::current_path(ec);
  return ec ? fs::path("/") : cwd;
}

}  // namespace

DrivePlan PlanDrives(const HostSettings& settings, const fs::path& home, const fs::path& start) {
  DrivePlan plan;
  const fs::path start_real = Normal(start);
  bool has_c = false;
  for (const DriveMount& mount : settings.drives) {
    plan.mounts.push_back({mount.letter, Normal(mount.folder).string()});
    has_c = has_c || mount.letter == 'C';
  }
  if (!has_c) {
    const fs::path home_real = home.empty() ? fs::path() : Normal(home);
    const bool inside_home = !home_real.empty() && Below(home_real, start_real).has_value();
    plan.mounts.push_back({'C', (inside_home ? home_real : start_real).string()});
  }
  std::sort(plan.mounts.begin(), plan.mounts.end(),
            [](const DriveMount& a, const DriveMount& b) { return a.letter < b.letter; });
  size_t best_depth = 0;
  plan.current_drive = 'C';
  for (const DriveMount& mount : plan.mounts) {
    const fs::path folder(mount.folder);
    const auto names = Below(folder, start_real);
    if (!names) continue;
    const auto depth = static_cast<size_t>(std::distance(folder.begin(), folder.end()));
    if (depth <= best_depth) continue;
    best_depth = depth;
    plan.current_drive = mount.letter;
    plan.current_dir.clear();
    for (const std::string& name : *names) {
      plan.current_dir += (plan.current_dir.empty() ? "" : "\\") + name;
    }
  }
  return plan;
}

std::vector<DriveMount> DefaultMounts(const HostSettings& settings) {
  return PlanDrives(settings, HomeFolder(), StartFolder()).mounts;
}

std::optional<std::string> ApplyDrives(const DrivePlan& plan, pc::Dos& dos) {
  for (const DriveMount& mount : plan.mounts) {
    if (dos.Mount(mount.letter, mount.folder) != pc::DosError::kNone) {
      return "drive " + std::string(1, mount.letter) + ": '" + mount.folder +
             "' is not a folder that exists";
    }
  }
  dos.SetCurrentDrive(plan.current_drive);
  // A start folder whose names DOS cannot spell leaves the drive at its root.
  if (!plan.current_dir.empty()) {
    dos.ChDir(std::string(1, plan.current_drive) + ":\\" + plan.current_dir);
  }
  return std::nullopt;
}

std::optional<std::string> MountDrives(const HostSettings& settings, pc::Dos& dos) {
  return ApplyDrives(PlanDrives(settings, HomeFolder(), StartFolder()), dos);
}

}  // namespace vz::host
