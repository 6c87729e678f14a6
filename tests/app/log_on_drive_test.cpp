// The drive survey and Log on Drive on the headless machine: the classes from host facts,
// the survey lines and clicks, the change of drive, Esc, and a drive that cannot be selected.
#include "files/log_on_drive.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "pc/keys.h"
#include "support/headless.h"

namespace vz::files {
namespace {

namespace keys = pc::keys;

// Host facts by folder name: "ram" folders are in memory, "stick"/"floppy" removable.
class FakeHostFiles : public pc::HostFiles {
 public:
  std::optional<pc::HostDiskFigures> DiskFigures(const std::filesystem::path&) override {
    return pc::HostDiskFigures{4096, 1000, 500};
  }
  bool InMemory(const std::filesystem::path& folder) override {
    return folder.filename() == "ram";
  }
  std::optional<uint64_t> RemovableBytes(const std::filesystem::path& folder) override {
    if (folder.filename() == "floppy") return 1'474'560;
    if (folder.filename() == "stick") return 8'000'000'000;
    return std::nullopt;
  }
};

class LogOnDriveTest : public ::testing::Test {
 protected:
  LogOnDriveTest() {
    h.machine.dos.SetHost(&files);
    for (const char* name : {"ram", "floppy", "stick", "disk"}) {
      std::filesystem::create_directories(outside.path() / name);
    }
    std::filesystem::create_directories(h.drive_c.path() / "SUB");
    Mount('D', outside.path() / "disk");
    Mount('E', outside.path() / "ram");
    Mount('F', outside.path() / "floppy");
    Mount('G', outside.path() / "stick");
    Mount('S', h.drive_c.path() / "SUB");  // inside C:
  }
  void Mount(char letter, const std::filesystem::path& folder) {
    ASSERT_EQ(h.machine.dos.Mount(letter, folder), pc::DosError::kNone);
  }
  std::string Centered(const std::string& text, int row) const {
    return h.Text(row, 41 - static_cast<int>(text.size()) / 2, static_cast<int>(text.size()));
  }

  test::Headless h;
  test::TempDir outside;
  FakeHostFiles files;
  console::Console console{h.machine};
  char drive = 'C';
  std::string current = "C:\\SONG.HEX";
};

TEST_F(LogOnDriveTest, ClassesComeFromTheHostFacts) {
  struct Case {
    char letter;
    DiskClass expected;
  } cases[] = {{'C', DiskClass::kHardDisk},   {'D', DiskClass::kHardDisk},
               {'E', DiskClass::kRamDisk},    {'F', DiskClass::kFloppy1440},
               {'G', DiskClass::kUnknownDisk}, {'S', DiskClass::kAssigned},
               {'Q', DiskClass::kInvalid},     {'1', DiskClass::kInvalid}};
  for (const Case& c : cases) {
    EXPECT_EQ(ClassifyDisk(h.machine.dos, c.letter), c.expected) << c.letter;
  }
  EXPECT_TRUE(DriveValid(h.machine.dos, 'E'));
  EXPECT_FALSE(DriveValid(h.machine.dos, 'Q'));
  EXPECT_EQ(h.machine.dos.CurrentDrive(), 'C');
  EXPECT_EQ(DiskClassText(DiskClass::kAssigned), "Logical drive assigned use");
  for (DiskClass k : {DiskClass::kFloppy360, DiskClass::kHardDisk, DiskClass::kInvalid}) {
    EXPECT_EQ(DiskClassText(k).size(), 26u);
  }
}

TEST_F(LogOnDriveTest, TheSurveyListsEachDriveOnItsRowAndClicksForEveryLetter) {
  ASSERT_TRUE(h.machine.video.SetFont8x8(true));  // 50 rows: every letter has its row
  h.Key(keys::kEsc);
  LogOnDrive(console, drive, current);
  SCOPED_TRACE(h.Screen());
  struct Line {
    char letter;
    std::string text;
  } lines[] = {{'C', "HardDisk in use           "},  {'D', "HardDisk in use           "},
               {'E', "Ram Disk in use           "},  {'F', "1.44M Floppy in use       "},
               {'G', "Unknown use               "},  {'S', "Logical drive assigned use"}};
  for (const Line& l : lines) {
    const int row = 6 + (l.letter - 'A');
    const std::string text = std::string(" ") + l.letter + "   \x11\xC4 Drive " + l.text;
    const int col = 41 - static_cast<int>(text.size()) / 2;
    EXPECT_EQ(h.Char(row, col + 1), static_cast<uint8_t>(l.letter)) << l.letter;
    EXPECT_EQ(h.Char(row, col + 5), 0x11);
    EXPECT_EQ(h.Text(row, col + 7, static_cast<int>(l.text.size()) + 7), " Drive " + l.text);
    EXPECT_EQ(h.Attr(row, col + 1), 0x0E);
  }
  // Letters without a drive leave the shade; so does the row of Z below the last drive.
  EXPECT_EQ(h.Char(6, 40), 0xB0);
  EXPECT_EQ(h.Char(31, 40), 0xB0);
  EXPECT_EQ(h.Attr(31, 40), 0x07);
  EXPECT_EQ(Centered(" Enter New Drive, press letter to select... ", 1),
            " Enter New Drive, press letter to select... ");
  EXPECT_EQ(h.Attr(1, 41), 0x2F);
  EXPECT_EQ(h.tones.CountOn(4000), 26);
  // Esc changed nothing.
  EXPECT_EQ(drive, 'C');
  EXPECT_EQ(current, "C:\\SONG.HEX");
}

TEST_F(LogOnDriveTest, ALetterMakesItsDriveCurrentOrFallsBack) {
  ASSERT_EQ(h.machine.dos.ChDir("C:\\SUB"), pc::DosError::kNone);
  struct Case {
    uint16_t key;
    char drive;
    std::string current;
    bool error_screen;
  } cases[] = {
      {keys::ForChar('e'), 'E', "E:\\", false},
      {keys::ForChar('C'), 'C', "C:\\", false},
      {keys::ForChar('7'), 'C', "C:\\", false},  // not a letter: nothing changes
      {keys::ForChar('q'), 'C', "C:\\", true},   // no drive Q: back to C:\ (current since)
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<char>(c.key & 0xFF));
    h.Key(c.key);
    if (c.error_screen) h.Key(keys::kEnter);
    const int beeps = h.tones.CountOn(4000);
    LogOnDrive(console, drive, current);
    EXPECT_EQ(drive, c.drive);
    EXPECT_EQ(current, c.current);
    EXPECT_EQ(h.machine.dos.CurrentDrive(), c.drive);
    EXPECT_EQ(h.tones.CountOn(4000) - beeps, c.error_screen ? 26 + 4 : 26);
    if (c.error_screen) {
      EXPECT_EQ(Centered(" Error selecting Q:\\ ", 12), " Error selecting Q:\\ ");
      EXPECT_EQ(h.Attr(12, 41), 0xCE);
    }
  }
}

TEST_F(LogOnDriveTest, AFailedChangeFallsBackToTheDirectoryThatWasCurrent) {
  ASSERT_EQ(h.machine.dos.ChDir("C:\\SUB"), pc::DosError::kNone);
  h.Key(keys::ForChar('x')).Key(keys::kEnter);
  LogOnDrive(console, drive, current);
  EXPECT_EQ(drive, 'C');
  EXPECT_EQ(current, "C:\\SUB");
  EXPECT_EQ(h.machine.dos.CurrentPath(), "C:\\SUB");
}

}  // namespace
}  // namespace vz::files
