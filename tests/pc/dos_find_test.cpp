// Find first/next over a host folder: masks, attribute filters, the volume label, and the
// names, sizes, dates and attributes of what is found.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pc/dos.h"
#include "support/headless.h"

namespace vz::pc {
namespace {

namespace fs = std::filesystem;

TEST(DosMask, MatchesTheWayDosDoes) {
  struct Case {
    const char* name;
    const char* mask;
    bool match;
  } cases[] = {
      {"SONG.HEX", "*.*", true},
      {"NOEXT", "*.*", true},
      {"long name.backup", "*.*", true},
      {"song.hex", "*.HEX", true},
      {"song.hexa", "*.HEX", false},
      {"x.hex", "x.hex*", true},
      {"x.hexa", "x.hex*", true},
      {"y.hex", "x.hex*", false},
      {"A.HEX", "?.hex", true},
      {"AB.HEX", "?.hex", false},
      {"AB.HEX", "??????.HEX", true},
      {"NOEXT", "*.", true},
      {"A.B", "*.", false},
      {"NOEXT", "NOEXT.*", true},
      {"NOEXTRA", "NOEXT.*", false},
      {"midi.syx", "M*.S?X", true},
      {"midi.sx", "M*.S?X", false},
      {"a.tar.gz", "*.gz", true},
      {"Report", "report", true},
      {"Report", "rep", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MatchesDosMask(c.name, c.mask), c.match) << c.name << " ~ " << c.mask;
  }
}

class DosFind : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* name :
         {"A.HEX", "b.hex", "x.hex", "x.hexa", "NOEXT", ".profile", "SUB/one.txt", ".git/config"}) {
      tmp_.Write(std::string("c/") + name, "12345");
    }
    ASSERT_EQ(dos_.Mount('C', tmp_.path() / "c", DriveMedia::kFixed, "FINDTESTDSK"),
              DosError::kNone);
  }

  // Names found, in order, or the error of the search when it fails at once.
  std::string Names(const char* pattern, uint8_t attr) {
    DosSearch search;
    DosError e = dos_.FindFirst(pattern, attr, search);
    if (e != DosError::kNone) return "error " + std::to_string(Code(e));
    std::string out;
    while (e == DosError::kNone) {
      out += (out.empty() ? "" : " ") + search.found.name;
      e = dos_.FindNext(search);
    }
    EXPECT_EQ(e, DosError::kNoMoreFiles);
    EXPECT_EQ(dos_.FindNext(search), DosError::kNoMoreFiles);  // and stays so
    return out;
  }

  test::TempDir tmp_;
  Dos dos_;
};

TEST_F(DosFind, MasksAndAttributesChooseTheEntries) {
  struct Case {
    const char* pattern;
    uint8_t attr;
    const char* names;
  } cases[] = {
      {"*.*", 0x00, "A.HEX b.hex NOEXT x.hex x.hexa"},
      {"C:\\*.*", 0x10, "A.HEX b.hex NOEXT SUB x.hex x.hexa"},
      {"*.*", 0x02, ".profile A.HEX b.hex NOEXT x.hex x.hexa"},
      {"*.*", 0x12, ".git .profile A.HEX b.hex NOEXT SUB x.hex x.hexa"},
      {"*.*", 0x04, "A.HEX b.hex NOEXT x.hex x.hexa"},
      {"*.HEX", 0x00, "A.HEX b.hex x.hex"},
      {"x.hex*", 0x00, "x.hex x.hexa"},
      {"?.hex", 0x00, "A.HEX b.hex x.hex"},
      {"*.", 0x10, "NOEXT SUB"},
      {"noext.*", 0x00, "NOEXT"},
      {"*.*", 0x08, "FINDTEST.DSK"},
      {"c:/*.*", 0x3F, "FINDTEST.DSK .git .profile A.HEX b.hex NOEXT SUB x.hex x.hexa"},
      {"SUB\\*.*", 0x10, ". .. one.txt"},
      {"sub\\*.*", 0x00, "one.txt"},
      {"SUB\\*.*", 0x08, "error 18"},
      {"sub", 0x10, "SUB"},
      {"sub", 0x00, "error 2"},
      {"*.mid", 0x3F, "error 18"},
      {"nothing.txt", 0x00, "error 2"},
      {"NOPE\\*.*", 0x00, "error 3"},
      {"A.HEX\\*.*", 0x00, "error 3"},
      {"C:\\", 0x10, "error 3"},
      {"Q:\\*.*", 0x00, "error 15"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Names(c.pattern, c.attr), c.names) << c.pattern << " attr " << int{c.attr};
  }
}

TEST_F(DosFind, EntriesCarryAttributesSizeDateAndTime) {
  const fs::path root = tmp_.path() / "c";
  tmp_.Write("c/big.hex", std::string(70000, 'x'));
  fs::permissions(root / "b.hex",
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  uint16_t handle = 0;
  ASSERT_EQ(dos_.Open("C:\\A.HEX", OpenMode::kRead, handle), DosError::kNone);
  const DosDateTime stamp{PackDosDate(1992, 1, 5), PackDosTime(9, 7, 30)};
  ASSERT_EQ(dos_.SetFileTime(handle, stamp), DosError::kNone);
  ASSERT_EQ(dos_.Close(handle), DosError::kNone);

  struct Case {
    const char* pattern;
    uint8_t attr;
    uint32_t size;
  } cases[] = {
      {"A.HEX", dos_attr::kArchive, 5},
      {"B.HEX", dos_attr::kArchive | dos_attr::kReadOnly, 5},
      {"big.hex", dos_attr::kArchive, 70000},
      {".profile", dos_attr::kArchive | dos_attr::kHidden, 5},
      {"SUB", dos_attr::kDirectory, 0},
      {".git", dos_attr::kDirectory | dos_attr::kHidden, 0},
  };
  for (const auto& c : cases) {
    DosSearch search;
    ASSERT_EQ(dos_.FindFirst(c.pattern, dos_attr::kAll, search), DosError::kNone) << c.pattern;
    EXPECT_EQ(search.found.attr, c.attr) << c.pattern;
    EXPECT_EQ(search.found.size, c.size) << c.pattern;
    uint8_t attr = 0;
    ASSERT_EQ(dos_.GetAttributes(c.pattern, attr), DosError::kNone);
    EXPECT_EQ(attr, c.attr) << c.pattern;
  }
  DosSearch search;
  ASSERT_EQ(dos_.FindFirst("a.hex", 0, search), DosError::kNone);
  EXPECT_EQ(search.found.date, stamp.date);
  EXPECT_EQ(search.found.time, stamp.time);
}

TEST_F(DosFind, LinksLeadingOutOfTheDriveAreNotListed) {
  tmp_.Write("outside.hex", "");
  fs::create_symlink(tmp_.path() / "outside.hex", tmp_.path() / "c" / "out.hex");
  fs::create_symlink(tmp_.path() / "c" / "A.HEX", tmp_.path() / "c" / "in.hex");
  fs::create_symlink(tmp_.path() / "c" / "gone", tmp_.path() / "c" / "dangling.hex");
  EXPECT_EQ(Names("*.HEX", 0), "A.HEX b.hex in.hex x.hex");
}

TEST_F(DosFind, VolumeLabelIsThereForEveryDrive) {
  tmp_.Write("Music Box/x", "");
  ASSERT_EQ(dos_.Mount('D', tmp_.path() / "Music Box"), DosError::kNone);
  ASSERT_EQ(dos_.Mount('E', tmp_.path() / "Music Box", DriveMedia::kFloppy720, ""),
            DosError::kNone);
  struct Case {
    char drive;
    DosError error;
    const char* label;
  } cases[] = {{'C', DosError::kNone, "FINDTESTDSK"},
               {'D', DosError::kNone, "MUSIC BOX"},
               {'E', DosError::kFileNotFound, ""},
               {'Q', DosError::kInvalidDrive, ""}};
  for (const auto& c : cases) {
    std::string label;
    EXPECT_EQ(dos_.GetVolumeLabel(c.drive, label), c.error) << c.drive;
    if (c.error == DosError::kNone) {
      EXPECT_EQ(label, c.label);
    }
  }
  DosSearch search;
  ASSERT_EQ(dos_.FindFirst("D:\\*.*", dos_attr::kVolumeLabel, search), DosError::kNone);
  EXPECT_EQ(search.found.name, "MUSIC BO.X");
  EXPECT_EQ(search.found.attr, dos_attr::kVolumeLabel);
  EXPECT_EQ(dos_.FindFirst("E:\\*.*", dos_attr::kVolumeLabel, search), DosError::kNoMoreFiles);
}

}  // namespace
}  // namespace vz::pc
