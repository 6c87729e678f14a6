// The start-up drives: home-folder rule, --drive mounts, current drive and directory; and
// the host figures behind the DOS disk services and the system panel.
#include "host/drives.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/host_facts.h"
#include "host/host_files.h"
#include "support/headless.h"

namespace vz::host {
namespace {

namespace fs = std::filesystem;

// Each case gives PlanDrives the --drive mounts, a home folder and a start folder, then checks the
// planned mounts in order, the current drive and the directory below that drive's root. With home
// at home and the start at home/music/songs, C: is home and the directory is music\songs. Adding
// D: on home/music makes the test expect D: with songs, and with C: given elsewhere and home as D:
// it expects D: with music.
TEST(Drives, PlanFollowsTheHomeFolderRule) {
  test::TempDir tmp;
  // fs::canonical resolves symbolic links, so the expected folders are spelled the same way as the
  // folders the plan reports.
  const fs::path t = fs::canonical(tmp.path());
  for (const char* dir : {"home/music/songs", "other/x"}) fs::create_directories(t / dir);
  // Expected mounts are letter and folder pairs in the plan's order; dir uses backslashes and is
  // empty at the drive's root.
  struct Case {
    const char* what;
    std::vector<DriveMount> given;
    fs::path home, start;
    std::vector<std::pair<char, fs::path>> mounts;
    char drive;
    const char* dir;
  } cases[] = {
      {"inside home",
       {},
       t / "home",
       t / "home/music/songs",
       {{'C', t / "home"}},
       'C',
       "music\\songs"},
      {"at home", {}, t / "home", t / "home", {{'C', t / "home"}}, 'C', ""},
      {"outside home", {}, t / "home", t / "other/x", {{'C', t / "other/x"}}, 'C', ""},
      {"no home", {}, "", t / "other", {{'C', t / "other"}}, 'C', ""},
      {"a drive inside C:",
       {{'D', (t / "home/music").string()}},
       t / "home",
       t / "home/music/songs",
       {{'C', t / "home"}, {'D', t / "home/music"}},
       'D',
       "songs"},
      {"another C:",
       {{'C', (t / "other").string()}},
       t / "home",
       t / "home/music",
       {{'C', t / "other"}},
       'C',
       ""},
      {"another C: and home as D:",
       {{'D', (t / "home").string()}, {'C', (t / "other").string()}},
       t / "home",
       t / "home/music",
       {{'C', t / "other"}, {'D', t / "home"}},
       'D',
       "music"},
  };
  for (const auto& c : cases) {
    HostSettings settings;
    settings.drives = c.given;
    const DrivePlan plan = PlanDrives(settings, c.home, c.start);
    // ASSERT leaves the whole test on a size mismatch, so the indexed loop below never reads past
    // either list, and later cases go unchecked.
    ASSERT_EQ(plan.mounts.size(), c.mounts.size()) << c.what;
    for (size_t i = 0; i < plan.mounts.size(); ++i) {
      EXPECT_EQ(plan.mounts[i].letter, c.mounts[i].first) << c.what;
      EXPECT_EQ(fs::path(plan.mounts[i].folder), c.mounts[i].second) << c.what;
    }
    EXPECT_EQ(plan.current_drive, c.drive) << c.what;
    EXPECT_EQ(plan.current_dir, c.dir) << c.what;
  }
}

// Applies a plan with no --drive mounts to a fresh Dos, then checks that a mount that cannot be
// made is reported.
TEST(Drives, AppliedPlanMakesTheStartFolderCurrent) {
  test::TempDir tmp;
  fs::create_directories(tmp.path() / "home/Music/Songs");
  pc::Dos dos;
  const DrivePlan plan = PlanDrives({}, tmp.path() / "home", tmp.path() / "home/Music/Songs");
  // No value means every mount was made; a failure comes back as text.
  ASSERT_EQ(ApplyDrives(plan, dos), std::nullopt);
  EXPECT_EQ(dos.CurrentDrive(), 'C');
  EXPECT_EQ(dos.CurrentPath(), "C:\\Music\\Songs");
  // The file is created on the host after the mounts are applied and still shows on C:, so the
  // drive reads its host folder rather than a snapshot.
  tmp.Write("home/MOX_IME.CFG", "0330\r\n2\r\n");
  EXPECT_TRUE(dos.PlainFileExists("C:\\MOX_IME.CFG"));

  DrivePlan broken = plan;
  // This mounts a folder that does not exist, and the error must name the drive that failed.
  broken.mounts.push_back({'E', (tmp.path() / "gone").string()});
  const auto error = ApplyDrives(broken, dos);
  ASSERT_TRUE(error.has_value());
  EXPECT_NE(error->find("drive E:"), std::string::npos);
}

// An existing folder's figures must be positive, with the free blocks within the total. A missing
// folder gives none, and /proc is not taken for in-memory storage.
TEST(HostFiles, FiguresOfTheTemporaryFolder) {
  test::TempDir tmp;
  HostFileSystem host;
  const auto figures = host.DiskFigures(tmp.path());
  ASSERT_TRUE(figures.has_value());
  EXPECT_GT(figures->block_size, 0u);
  EXPECT_GT(figures->total_blocks, 0u);
  EXPECT_LE(figures->free_blocks, figures->total_blocks);
  EXPECT_FALSE(host.DiskFigures(tmp.path() / "missing").has_value());
  EXPECT_FALSE(host.InMemory("/proc"));
}

TEST(HostFiles, TmpfsIsInMemory) {
  // This picks the first tmpfs mount point that is a directory, reading the device, mount point
  // and type fields of /proc/mounts.
  std::ifstream mounts("/proc/mounts");
  std::string line;
  fs::path tmpfs;
  while (std::getline(mounts, line)) {
    std::istringstream fields(line);
    std::string device, point, type;
    if (fields >> device >> point >> type && type == "tmpfs" && fs::is_directory(point)) {
      tmpfs = point;
      break;
    }
  }
  if (tmpfs.empty()) GTEST_SKIP() << "no tmpfs mounted here";
  HostFileSystem host;
  EXPECT_TRUE(host.InMemory(tmpfs)) << tmpfs;
  // A Dos built over the host file system classifies a drive mounted on in-memory storage as a RAM
  // disk.
  pc::Dos dos(&host);
  ASSERT_EQ(dos.Mount('R', tmpfs), pc::DosError::kNone);
  EXPECT_EQ(dos.ClassifyDrive('R'), pc::DriveClass::kRamDisk);
}

// This checks the host's memory totals and the DOS-side figures MachineFacts derives from them:
// free extended memory within extended memory, EMS present, and free EMS pages within the total.
TEST(HostMachineFacts, MemoryFiguresAreConsistent) {
  HostMachineFacts host;
  const auto memory = host.Memory();
  ASSERT_TRUE(memory.has_value());
  EXPECT_GT(memory->total_bytes, 0u);
  EXPECT_LE(memory->available_bytes, memory->total_bytes);
  pc::MachineFacts facts(&host);
  EXPECT_LE(facts.FreeExtendedKb(), facts.ExtendedMemoryKb());
  EXPECT_TRUE(facts.EmsPresent());
  EXPECT_LE(facts.EmsPageCounts().free, facts.EmsPageCounts().total);
}

TEST(HostFiles, RemovableFollowsTheBlockDeviceFlag) {
  HostFileSystem host;
  // Folders without a block device are never removable.
  test::TempDir tmp;
  // Neither a pseudo file system nor a missing path yields removable bytes.
  EXPECT_FALSE(host.RemovableBytes("/proc").has_value());
  EXPECT_FALSE(host.RemovableBytes(tmp.path() / "missing").has_value());
  // Each mounted whole disk or partition (/dev/NAME) against its flag in /sys/block.
  std::ifstream mounts("/proc/mounts");
  std::string line;
  int checked = 0;
  while (std::getline(mounts, line)) {
    std::istringstream fields(line);
    std::string device, point, type;
    if (!(fields >> device >> point >> type) || device.rfind("/dev/", 0) != 0) continue;
    const std::string name = fs::path(device).filename().string();
    // A whole disk has its own removable flag; a partition has none, so the flag of its parent
    // disk, one folder up, is read instead.
    fs::path flag = fs::path("/sys/class/block") / name / "removable";
    std::error_code ec;
    if (!fs::exists(flag, ec)) flag = fs::path("/sys/class/block") / name / ".." / "removable";
    std::ifstream in(flag);
    int removable = -1;
    // Mounts whose flag cannot be read, or whose mount point is not a directory, are left out of
    // the count.
    if (!(in >> removable) || !fs::is_directory(point, ec)) continue;
    EXPECT_EQ(host.RemovableBytes(point).has_value(), removable == 1) << device << " on " << point;
    ++checked;
  }
  if (checked == 0) GTEST_SKIP() << "no block device mounted here";
}

}  // namespace
}  // namespace vz::host
