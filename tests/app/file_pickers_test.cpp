// QuickPick and TreePick on the headless machine: which directory a name lists, what a
// choice and Esc leave in the name, the gathering's count, its stop key and its notice.
#include "files/file_pickers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/keys.h"
#include "support/headless.h"

namespace vz::files {
namespace {

namespace keys = pc::keys;

class FilePickersTest : public ::testing::Test {
 protected:
  FilePickersTest() {
    h.drive_c.Write("ROOT.HEX", "");
    h.drive_c.Write("MIDI/SONG.HEX", "");
    h.drive_c.Write("MIDI/OTHER.HEX", "");
    h.drive_c.Write("MIDI/SYSEX/DUMP.SYX", "");
    // The mouse set up as at start-up: keys are read by looking first.
    console.input().mouse().events = true;
    console.input().mouse().pick_list = true;
    // Time passes at every look for a key, so each look presents the screen.
    h.machine.AddSafePointHook([this] { h.clock.AdvanceUs(20'000); });
  }
  bool ScreenHas(const std::string& text) const {
    return h.Screen().find(text) != std::string::npos;
  }

  test::Headless h;
  console::Console console{h.machine};
  char drive = 'C';
};

TEST_F(FilePickersTest, QuickPickListsTheDirectoryOfTheName) {
  struct Case {
    std::string name;
    std::string header;  // the mask on the frame
  } cases[] = {
      {"C:\\MIDI\\SONG.HEX", " C:\\MIDI\\*.* "},
      {"C:\\", " C:\\*.* "},
      {"*.*", " C:\\*.* "},  // the current directory
      {"C:\\MIDI\\", " C:\\MIDI\\*.* "},
      {"C:\\\\", " C:\\*.* "},  // the root chosen in the tree
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string name = c.name;
    h.Key(keys::kEsc);
    // Seen while the list waits for the Esc.
    h.display.keep_all = true;
    h.display.all.clear();
    QuickPick(console, drive, name);
    EXPECT_EQ(name, c.name) << "Esc leaves the name as it was";
    bool shown = false;
    for (const auto& picture : h.display.all) {
      std::string row2;
      for (int col = 0; col < 80; ++col) row2 += static_cast<char>(picture[80 + col].ch);
      shown = shown || row2.find(c.header) != std::string::npos;
    }
    EXPECT_TRUE(shown) << c.header;
  }
}

TEST_F(FilePickersTest, QuickPickLeavesTheChosenFullNameAndClearsTheScreen) {
  std::string name = "C:\\MIDI\\SONG.HEX";
  // "..", OTHER.HEX, SONG.HEX, SYSEX: open SYSEX and choose DUMP.SYX.
  h.Key(keys::kEnd).Key(keys::kEnter).Key(keys::kDown).Key(keys::kEnter);
  QuickPick(console, drive, name);
  EXPECT_EQ(name, "C:\\MIDI\\SYSEX\\DUMP.SYX");
  EXPECT_TRUE(h.Row(3).find_first_not_of(' ') == std::string::npos) << h.Screen();
}

TEST_F(FilePickersTest, QuickPickOnAMissingDirectorySaysSoAndKeepsTheName) {
  std::string name = "C:\\NOPE\\X.HEX";
  h.display.keep_all = true;
  h.Key(keys::kEnter);  // the key that ends the message
  QuickPick(console, drive, name);
  EXPECT_EQ(name, "C:\\NOPE\\X.HEX");
  bool shown = false;
  for (const auto& picture : h.display.all) {
    std::string last;
    for (int col = 0; col < 80; ++col) last += static_cast<char>(picture[24 * 80 + col].ch);
    shown = shown || last.rfind("Error 3: path not found", 0) == 0;
  }
  EXPECT_TRUE(shown);
}

TEST_F(FilePickersTest, TreePickChoosesAFolderThenAFileInIt) {
  struct Case {
    const char* name;
    std::vector<uint16_t> keys;
    std::string picked;
  } cases[] = {
      // Tree: C:\, MIDI, SYSEX. List of C:\MIDI: "..", OTHER.HEX, SONG.HEX, SYSEX.
      {"a file in a folder", {keys::kDown, keys::kEnter, keys::kDown, keys::kEnter}, "C:\\MIDI\\OTHER.HEX"},
      {"a file in the root", {keys::kEnter, keys::kEnd, keys::kEnter}, "C:\\ROOT.HEX"},
      {"Esc in the tree", {keys::kEsc}, "C:\\WAS.HEX"},
      {"Esc in the list", {keys::kDown, keys::kEnter, keys::kEsc}, "C:\\WAS.HEX"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string name = "C:\\WAS.HEX";
    for (uint16_t k : c.keys) h.Key(k);
    TreePick(console, drive, name);
    EXPECT_EQ(name, c.picked);
    EXPECT_EQ(h.machine.dos.CurrentPath('C'), "C:\\");
  }
}

TEST_F(FilePickersTest, EscWhileGatheringOffersTheFoldersFoundSoFar) {
  for (int i = 0; i < 200; ++i) h.drive_c.Write("MANY/D" + std::to_string(1000 + i) + "/F.HEX", "");
  std::string name = "C:\\WAS.HEX";
  h.display.keep_all = true;
  // Esc is seen at the first look (the 64th folder); the tree then waits for its own keys:
  // the last folder found, then F.HEX after ".." in its list.
  h.Key(keys::kEsc).Key(keys::kEnd).Key(keys::kEnter).Key(keys::kDown).Key(keys::kEnter);
  TreePick(console, drive, name);
  bool counted = false, noticed = false;
  for (const auto& picture : h.display.all) {
    std::string row4, last;
    for (int col = 0; col < 80; ++col) {
      row4 += static_cast<char>(picture[3 * 80 + col].ch);
      last += static_cast<char>(picture[24 * 80 + col].ch);
    }
    counted = counted || row4.find("64 folders  (Esc stops)") != std::string::npos;
    noticed = noticed || last.find(" Gathering stopped: 64 folders found ") != std::string::npos;
  }
  EXPECT_TRUE(counted);
  EXPECT_TRUE(noticed);
  // MANY, then D1000 to D1062: 64 folders; the last of them chosen, its F.HEX picked.
  EXPECT_EQ(name, "C:\\MANY\\D1062\\F.HEX");
}

TEST_F(FilePickersTest, TreePickOnADriveThatIsNotThereSaysSo) {
  std::string name = "C:\\WAS.HEX";
  char other = 'Q';
  h.display.keep_all = true;
  h.Key(keys::kEnter);
  TreePick(console, other, name);
  EXPECT_EQ(name, "C:\\WAS.HEX");
  bool shown = false;
  for (const auto& picture : h.display.all) {
    std::string last;
    for (int col = 0; col < 80; ++col) last += static_cast<char>(picture[24 * 80 + col].ch);
    shown = shown || last.find(" Drive Q:\\ cannot be read, press any key ") != std::string::npos;
  }
  EXPECT_TRUE(shown);
}

TEST_F(FilePickersTest, PickFileRunsThePickerOfItsKind) {
  std::string name = "C:\\MIDI\\SONG.HEX";
  h.Key(keys::kEnd).Key(keys::kUp).Key(keys::kEnter);  // SONG.HEX in the list of C:\MIDI
  PickFile(console, PickerKind::kQuick, drive, name);
  EXPECT_EQ(name, "C:\\MIDI\\SONG.HEX");
  // The root in the tree; its list: the volume label, MIDI, ROOT.HEX.
  h.Key(keys::kEnter).Key(keys::kHome).Key(keys::kDown).Key(keys::kDown).Key(keys::kEnter);
  PickFile(console, PickerKind::kTree, drive, name);
  EXPECT_EQ(name, "C:\\ROOT.HEX");
}

}  // namespace
}  // namespace vz::files
