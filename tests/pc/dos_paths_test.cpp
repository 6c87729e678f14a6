// DOS paths over host folders: resolution, case, climbing out of a drive, current
// directories and drives.
#include <gtest/gtest.h>

#include <filesystem>

#include "pc/dos.h"
#include "support/headless.h"

namespace vz::pc {
namespace {

namespace fs = std::filesystem;

class DosPaths : public testing::Test {
 protected:
  void SetUp() override {
    c_ = tmp_.path() / "c";
    tmp_.Write("c/MIDI/Song.hex", "F0 F7 ");
    tmp_.Write("c/MIDI/SYSEX/a.syx", "");
    tmp_.Write("c/readme.txt", "x");
    tmp_.Write("c/CASE.TXT", "upper");
    tmp_.Write("c/Case.txt", "mixed");
    tmp_.Write("secret.txt", "outside");
    fs::create_directory_symlink(tmp_.path(), c_ / "escape");
    fs::create_symlink(tmp_.path() / "secret.txt", c_ / "outfile");
    fs::create_directory_symlink(c_ / "MIDI", c_ / "inlink");
    ASSERT_EQ(dos_.Mount('C', c_), DosError::kNone);
    dos_.SetCurrentDrive('C');
  }

  test::TempDir tmp_;
  fs::path c_;
  Dos dos_;
};

TEST_F(DosPaths, ResolvesAgainstTheCurrentDirectoryAndNeverLeavesTheDrive) {
  ASSERT_EQ(dos_.ChDir("C:\\midi"), DosError::kNone);
  struct Case {
    const char* path;
    DosError error;
    const char* full;
  } cases[] = {
      {"SONG.HEX", DosError::kNone, "C:\\MIDI\\Song.hex"},
      {"song.hex", DosError::kNone, "C:\\MIDI\\Song.hex"},
      {"..\\readme.txt", DosError::kNone, "C:\\readme.txt"},
      {"..\\..\\..\\README.TXT", DosError::kNone, "C:\\readme.txt"},
      {"C:/MIDI/sysex/A.SYX", DosError::kNone, "C:\\MIDI\\SYSEX\\a.syx"},
      {".\\SYSEX\\.\\a.syx", DosError::kNone, "C:\\MIDI\\SYSEX\\a.syx"},
      {"\\readme.txt", DosError::kNone, "C:\\readme.txt"},
      {"c:\\\\readme.txt", DosError::kNone, "C:\\readme.txt"},
      {"C:", DosError::kNone, "C:\\MIDI"},
      {"C:\\", DosError::kNone, "C:\\"},
      {"C:New.Hex", DosError::kNone, "C:\\MIDI\\New.Hex"},
      {"C:\\inlink\\SONG.HEX", DosError::kNone, "C:\\inlink\\Song.hex"},
      {"C:\\escape\\..\\readme.txt", DosError::kNone, "C:\\readme.txt"},
      {"CASE.TXT", DosError::kNone, "C:\\MIDI\\CASE.TXT"},  // new name: not in MIDI
      {"\\CASE.TXT", DosError::kNone, "C:\\CASE.TXT"},
      {"\\Case.txt", DosError::kNone, "C:\\Case.txt"},
      {"\\case.txt", DosError::kNone, "C:\\CASE.TXT"},
      {"Q:\\x.hex", DosError::kInvalidDrive, ""},
      {"1:\\x.hex", DosError::kInvalidDrive, ""},
      {"C:\\nodir\\x.hex", DosError::kPathNotFound, ""},
      {"\\readme.txt\\x", DosError::kPathNotFound, ""},
      {"C:\\escape\\secret.txt", DosError::kPathNotFound, ""},
      {"C:\\escape", DosError::kPathNotFound, ""},
      {"C:\\outfile", DosError::kPathNotFound, ""},
      {"C:\\a<b.txt", DosError::kPathNotFound, ""},
      {"C:\\MIDI\\...", DosError::kPathNotFound, ""},
      {"", DosError::kPathNotFound, ""},
  };
  for (const auto& c : cases) {
    std::string full;
    EXPECT_EQ(dos_.FullPath(c.path, full), c.error) << c.path;
    if (c.error == DosError::kNone) {
      EXPECT_EQ(full, c.full) << c.path;
    }
  }
}

TEST_F(DosPaths, HostPathOfAnExistingNameIsTheFileOnDisk) {
  fs::path host;
  ASSERT_EQ(dos_.HostPath("c:\\midi\\SONG.HEX", host), DosError::kNone);
  EXPECT_EQ(host, fs::canonical(c_) / "MIDI" / "Song.hex");
  ASSERT_EQ(dos_.HostPath("C:\\midi\\NEW.HEX", host), DosError::kNone);
  EXPECT_EQ(host.filename(), "NEW.HEX");
}

TEST_F(DosPaths, ChDirKeepsOneCurrentDirectoryPerDrive) {
  tmp_.Write("d/TOOLS/t.txt", "");
  ASSERT_EQ(dos_.Mount('D', tmp_.path() / "d"), DosError::kNone);
  EXPECT_EQ(dos_.ChDir("midi\\sysex"), DosError::kNone);
  EXPECT_EQ(dos_.ChDir("D:\\tools"), DosError::kNone);
  EXPECT_EQ(dos_.CurrentDrive(), 'C');  // a change of directory is no change of drive
  EXPECT_EQ(dos_.CurrentPath(), "C:\\MIDI\\SYSEX");
  EXPECT_EQ(dos_.CurrentPath('d'), "D:\\TOOLS");
  std::string dir;
  ASSERT_EQ(dos_.GetCurrentDir('C', dir), DosError::kNone);
  EXPECT_EQ(dir, "MIDI\\SYSEX");
  EXPECT_EQ(dos_.ChDir(".."), DosError::kNone);
  EXPECT_EQ(dos_.CurrentPath(), "C:\\MIDI");
  dos_.SetCurrentDrive('d');
  EXPECT_EQ(dos_.CurrentDrive(), 'D');
  std::string full;
  ASSERT_EQ(dos_.FullPath("t.txt", full), DosError::kNone);
  EXPECT_EQ(full, "D:\\TOOLS\\t.txt");
  // Climbing above D: stays on D:, even though D:'s folder has a parent on the host.
  ASSERT_EQ(dos_.FullPath("..\\..\\..\\tools\\T.TXT", full), DosError::kNone);
  EXPECT_EQ(full, "D:\\TOOLS\\t.txt");
  EXPECT_EQ(dos_.FullPath("..\\..\\c\\readme.txt", full), DosError::kPathNotFound);
  EXPECT_FALSE(dos_.PlainFileExists("..\\..\\c\\readme.txt"));
}

TEST_F(DosPaths, FailedChangesLeaveTheCurrentDirectory) {
  ASSERT_EQ(dos_.ChDir("\\MIDI"), DosError::kNone);
  struct Case {
    const char* path;
    DosError error;
  } cases[] = {{"C:\\nodir", DosError::kPathNotFound},
               {"C:\\readme.txt", DosError::kPathNotFound},
               {"C:\\escape", DosError::kPathNotFound},
               {"Q:\\", DosError::kInvalidDrive},
               {"", DosError::kPathNotFound}};
  for (const auto& c : cases) {
    EXPECT_EQ(dos_.ChDir(c.path), c.error) << c.path;
    EXPECT_EQ(dos_.CurrentPath(), "C:\\MIDI") << c.path;
  }
}

TEST_F(DosPaths, OnlyMountedLettersAreDrives) {
  dos_.SetCurrentDrive('Q');
  EXPECT_EQ(dos_.CurrentDrive(), 'C');
  EXPECT_TRUE(dos_.DriveValid('c'));
  EXPECT_FALSE(dos_.DriveValid('Q'));
  EXPECT_EQ(dos_.CurrentPath('Q'), "");
  EXPECT_EQ(dos_.Mount('Q', tmp_.path() / "missing"), DosError::kPathNotFound);
  EXPECT_EQ(dos_.Mount('!', c_), DosError::kInvalidDrive);
  EXPECT_FALSE(dos_.DriveValid('Q'));
  ASSERT_EQ(dos_.Mount('Q', c_), DosError::kNone);
  EXPECT_TRUE(dos_.DriveValid('q'));
  dos_.Unmount('Q');
  EXPECT_FALSE(dos_.DriveValid('Q'));
}

}  // namespace
}  // namespace vz::pc
