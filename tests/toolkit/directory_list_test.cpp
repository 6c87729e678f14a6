// The directory list on the headless machine: the entry columns, the mask and the filter,
// opening subdirectories and going up, the names it hands back, odd names, many entries,
// the mouse and the errors.
#include "toolkit/directory_list.h"

#include <gtest/gtest.h>

#include <string>

#include "console/standard_colors.h"
#include "pc/keys.h"
#include "support/headless.h"

namespace vz::toolkit {
namespace {

namespace keys = pc::keys;
using console::StandardColors;

constexpr Rect kWindow{4, 3, 76, 22};  // the window QuickPick uses
constexpr unsigned kErrorBeepHz = 1000;

class DirectoryListTest : public ::testing::Test {
 protected:
  DirectoryListTest() {
    kit.input.mouse().events = true;
    kit.input.mouse().pick_list = true;
  }
  // Writes a file and stamps it through DOS. The host name is the DOS name unless given (a
  // host name in UTF-8 has its code page form as the DOS name).
  void File(const std::string& dos_name, const std::string& bytes, pc::DosDateTime stamp,
            std::string host = "") {
    if (host.empty()) host = dos_name;
    for (char& c : host) c = c == '\\' ? '/' : c;
    h.drive_c.Write(host, bytes);
    uint16_t handle = 0;
    ASSERT_EQ(h.machine.dos.Open("C:\\" + dos_name, pc::OpenMode::kReadWrite, handle),
              pc::DosError::kNone);
    ASSERT_EQ(h.machine.dos.SetFileTime(handle, stamp), pc::DosError::kNone);
    ASSERT_EQ(h.machine.dos.Close(handle), pc::DosError::kNone);
  }
  void Folder(const std::string& relative) {
    std::filesystem::create_directories(h.drive_c.path() / relative);
  }
  std::string Item(int row) const { return h.Text(row, 4, 73); }
  // The row (3..22) whose item starts with " " + name, 0 when none.
  int RowOf(const std::string& name) const {
    for (int row = 3; row <= 22; ++row) {
      if (Item(row).rfind(" " + name + " ", 0) == 0) return row;
    }
    return 0;
  }

  test::Headless h;
  Kit kit{h.machine};
};

TEST_F(DirectoryListTest, ShowsNameSizeDateAndTimeOfEachEntry) {
  File("SONG.HEX", std::string(1234, 'x'), {pc::PackDosDate(1992, 1, 5), pc::PackDosTime(9, 7, 0)});
  File("BIG.SYX", std::string(5, 'x'), {pc::PackDosDate(1991, 8, 20), pc::PackDosTime(14, 5, 0)});
  File("NIGHT.TXT", "", {pc::PackDosDate(2024, 12, 31), pc::PackDosTime(0, 30, 0)});
  Folder("MIDI");
  DirectoryList list(kit, kWindow, StandardColors);
  ASSERT_EQ(list.status(), component_status::kOk);
  list.SetMask("C:\\");
  h.Key(keys::kEsc);
  EXPECT_EQ(list.Run(), LastCommand::kEscape);
  SCOPED_TRACE(h.Screen());
  struct Row {
    const char* name;
    std::string tail;  // size, date and time columns
  } rows[] = {
      {"SONG.HEX", "      1,234   1/05/1992   9:07 am"},
      {"BIG.SYX", "          5   8/20/1991   2:05 pm"},
      {"NIGHT.TXT", "          0  12/31/2024  12:30 am"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const int row = RowOf(r.name);
    ASSERT_NE(row, 0);
    EXPECT_EQ(Item(row).substr(73 - r.tail.size()), r.tail);
  }
  const int midi = RowOf("MIDI");
  ASSERT_NE(midi, 0);
  EXPECT_EQ(h.Char(midi, 4 + 46), 0x11);  // the subdirectory marker instead of a size
  EXPECT_EQ(h.Text(midi, 4 + 40, 6), "      ");
  EXPECT_EQ(h.Text(midi, 4 + 47, 4), " DIR");
  // Sorted by name, the volume label of the root among them; the mask as the header.
  EXPECT_LT(RowOf("BIG.SYX"), RowOf("MIDI"));
  EXPECT_LT(RowOf("MIDI"), RowOf("NIGHT.TXT"));
  EXPECT_LT(RowOf("NIGHT.TXT"), RowOf("SONG.HEX"));
  EXPECT_NE(h.Row(2).find(" C:\\*.* "), std::string::npos);
  // The scroll bar's arrows on the frame's right edge.
  EXPECT_EQ(h.Char(3, 77), 0x18);
  EXPECT_EQ(h.Char(22, 77), 0x19);
}

TEST_F(DirectoryListTest, MasksAndFiltersChooseTheEntriesShown) {
  const pc::DosDateTime stamp{pc::PackDosDate(2000, 1, 1), 0};
  File("MIDI\\A.HEX", "", stamp);
  File("MIDI\\B.TXT", "", stamp);
  File("MIDI\\.hidden", "", stamp);
  Folder("MIDI/SUB");
  struct Case {
    const char* mask;
    uint8_t attributes;
    std::vector<std::string> names;
    std::string header;
  } cases[] = {
      {"C:\\MIDI", pc::dos_attr::kAll, {"..", ".hidden", "A.HEX", "B.TXT", "SUB"}, "C:\\MIDI\\*.*"},
      {"c:\\midi\\*.hex", pc::dos_attr::kAll, {"A.HEX"}, "C:\\MIDI\\*.HEX"},
      {"C:\\MIDI", 0, {"A.HEX", "B.TXT"}, "C:\\MIDI\\*.*"},
      {"C:\\MIDI", pc::dos_attr::kDirectory, {"..", "A.HEX", "B.TXT", "SUB"}, "C:\\MIDI\\*.*"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    DirectoryList list(kit, kWindow, StandardColors);
    list.SetMask(c.mask);
    list.SetAttributes(c.attributes);
    h.Key(keys::kEsc);
    EXPECT_EQ(list.Run(), LastCommand::kEscape);
    std::vector<std::string> names;
    for (const auto& e : list.entries()) names.push_back(e.name);
    EXPECT_EQ(names, c.names);
    EXPECT_EQ(list.MaskText(), c.header);
    list.Erase();
  }
}

TEST_F(DirectoryListTest, ASubdirectoryOpensAndDotDotGoesUpToTheFolderLeft) {
  const pc::DosDateTime stamp{pc::PackDosDate(2000, 1, 1), 0};
  File("A.HEX", "", stamp);
  File("MIDI\\SYSEX\\DUMP.SYX", "12", stamp);
  DirectoryList list(kit, kWindow, StandardColors);
  list.SetMask("C:\\");
  list.SetAttributes(pc::dos_attr::kDirectory);
  // Root: A.HEX, MIDI. Open MIDI, then SYSEX, choose DUMP.SYX.
  h.Key(keys::kDown).Key(keys::kEnter);       // MIDI
  h.Key(keys::kDown).Key(keys::kEnter);       // past "..", SYSEX
  h.Key(keys::kDown).Key(keys::kEnter);       // past "..", DUMP.SYX
  EXPECT_EQ(list.Run(), LastCommand::kSelect);
  EXPECT_EQ(list.CurrentName(), "C:\\MIDI\\SYSEX\\DUMP.SYX");
  EXPECT_EQ(list.directory(), "C:\\MIDI\\SYSEX");
  EXPECT_NE(h.Row(2).find(" C:\\MIDI\\SYSEX\\*.* "), std::string::npos) << h.Screen();
  // Up twice with "..": back at the root with MIDI highlighted.
  h.Key(keys::kHome).Key(keys::kEnter).Key(keys::kHome).Key(keys::kEnter).Key(keys::kEsc);
  EXPECT_EQ(list.Run(), LastCommand::kEscape);
  EXPECT_EQ(list.directory(), "C:\\");
  EXPECT_EQ(list.CurrentName(), "C:\\MIDI");
}

TEST_F(DirectoryListTest, NamesComeBackInUpperCaseUnlessThatNamesAnotherEntry) {
  const pc::DosDateTime stamp{pc::PackDosDate(2000, 1, 1), 0};
  File("song.hex", "", stamp);
  File("Twin.hex", "", stamp);
  File("TWIN.HEX", "", stamp);
  struct Case {
    const char* jump;  // letters typed to reach the entry
    int downs;
    std::string name;
  } cases[] = {{"S", 0, "C:\\SONG.HEX"}, {"T", 0, "C:\\TWIN.HEX"}, {"T", 1, "C:\\Twin.hex"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DirectoryList list(kit, kWindow, StandardColors);
    list.SetMask("C:\\");
    list.SetAttributes(0);
    h.Type(c.jump);
    for (int i = 0; i < c.downs; ++i) h.Key(keys::kDown);
    h.Key(keys::kEnter);
    EXPECT_EQ(list.Run(), LastCommand::kSelect);
    EXPECT_EQ(list.CurrentName(), c.name);
    list.Erase();
  }
}

TEST_F(DirectoryListTest, OddNamesAreShownAndHandedBackAsTheyAre) {
  const pc::DosDateTime stamp{pc::PackDosDate(2000, 1, 1), 0};
  const std::string long_name(60, 'L');
  File(long_name + ".HEX", "", stamp);
  File("WITH SPACE.HEX", "", stamp);
  File("caf\x82.hex", "", stamp, "caf\xC3\xA9.hex");  // é is 82h in the code page
  DirectoryList list(kit, kWindow, StandardColors);
  list.SetMask("C:\\");
  list.SetAttributes(0);
  h.Key(keys::kDown).Key(keys::kEnter);  // the names sort as CAF..., LLL..., WITH SPACE
  EXPECT_EQ(list.Run(), LastCommand::kSelect);
  // The long name is cut at its column with a marker; the size column stays in place.
  SCOPED_TRACE(h.Screen());
  const std::string first = Item(4);
  EXPECT_EQ(first.substr(0, 38), " " + std::string(37, 'L'));
  EXPECT_EQ(h.Char(4, 4 + 38), 0xAF);
  EXPECT_EQ(h.Text(4, 4 + 40, 11), "          0");
  EXPECT_EQ(list.CurrentName(), "C:\\" + long_name + ".HEX");
  EXPECT_TRUE(h.machine.dos.PlainFileExists(list.CurrentName()));
  EXPECT_NE(RowOf("WITH SPACE.HEX"), 0);
}

TEST_F(DirectoryListTest, AFolderOfManyEntriesScrollsToItsEnd) {
  for (int i = 0; i < 3000; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%05d.HEX", i);
    h.drive_c.Write(std::string("MANY/") + name, "");
  }
  DirectoryList list(kit, kWindow, StandardColors);
  list.SetMask("C:\\MANY\\");
  h.Key(keys::kEnd).Key(keys::kEnter);
  EXPECT_EQ(list.Run(), LastCommand::kSelect);
  EXPECT_EQ(list.entries().size(), 3001u);  // and ".."
  EXPECT_EQ(list.CurrentName(), "C:\\MANY\\F02999.HEX");
  EXPECT_EQ(Item(22).substr(0, 11), " F02999.HEX");
}

TEST_F(DirectoryListTest, AClickHighlightsAndASecondClickChooses) {
  const pc::DosDateTime stamp{pc::PackDosDate(2000, 1, 1), 0};
  File("A.HEX", "", stamp);
  File("B.HEX", "", stamp);
  DirectoryList list(kit, kWindow, StandardColors);
  list.SetMask("C:\\*.HEX");
  h.Click(4, 10).Click(4, 10);
  EXPECT_EQ(list.Run(), LastCommand::kSelect);
  EXPECT_EQ(list.CurrentName(), "C:\\B.HEX");
}

TEST_F(DirectoryListTest, ErrorsEmptyListsAndUserCommands) {
  {
    DirectoryList list(kit, kWindow, StandardColors);
    list.SetMask("C:\\NOPE");
    EXPECT_EQ(list.Run(), LastCommand::kError);
    EXPECT_EQ(list.error(), 3);
    EXPECT_EQ(list.CurrentName(), "");
  }
  {
    DirectoryList list(kit, kWindow, StandardColors);
    list.SetMask("Q:\\");
    EXPECT_EQ(list.Run(), LastCommand::kError);
    EXPECT_EQ(list.error(), 15);
  }
  {
    // Nothing matches: a line says so, Enter only beeps.
    DirectoryList list(kit, kWindow, StandardColors);
    list.SetMask("C:\\*.XYZ");
    const int f2 = list.AddUserCommand(keys::kF2);
    const int beeps = h.tones.CountOn(kErrorBeepHz);
    h.Key(keys::kEnter).Key(keys::kF2);
    EXPECT_EQ(list.Run(), LastCommand::kUserCommand);
    EXPECT_EQ(list.last_user_command(), f2);
    EXPECT_GT(h.tones.CountOn(kErrorBeepHz), beeps) << "no error beep";
    EXPECT_NE(Item(3).find("no entries match *.XYZ"), std::string::npos) << h.Screen();
    EXPECT_EQ(list.CurrentName(), "");
  }
  {
    DirectoryList narrow(kit, {4, 3, 20, 22}, StandardColors);
    EXPECT_EQ(narrow.status(), component_status::kBadItemWidth);
    DirectoryList off(kit, {4, 3, 80, 22}, StandardColors);
    EXPECT_EQ(off.status(), component_status::kBadWindow);
  }
}

TEST(DirectoryPart, EndsAtTheLastColonOrBackslash) {
  struct Case {
    const char* name;
    const char* part;
  } cases[] = {{"C:\\MIDI\\SONG.HEX*.*", "C:\\MIDI"}, {"C:\\*.*", "C:\\"}, {"A:*.*", "A:"},
               {"*.**.*", ""},  {"C:\\\\*.*", "C:\\"},  {"C:\\MIDI\\*.*", "C:\\MIDI"}};
  for (const Case& c : cases) EXPECT_EQ(DirectoryPart(c.name), c.part) << c.name;
}

}  // namespace
}  // namespace vz::toolkit
