// The directory tree on the headless machine: the tree lines, the chosen path, stopping the
// gathering, the folder limit, and a drive that cannot be read.
#include "toolkit/directory_tree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/standard_colors.h"
#include "pc/keys.h"
#include "support/headless.h"

namespace vz::toolkit {
namespace {

namespace keys = pc::keys;
using console::StandardColors;

// Line() reads the 41 cells from column 20 to column 60, which is this window's full width, so
// each expected tree line is compared against everything the window drew on its row.
constexpr Rect kWindow{20, 3, 60, 22};  // the window TreePick uses

class DirectoryTreeTest : public ::testing::Test {
 protected:
  // Every test turns on mouse events and pick-list mouse handling in the kit's input before it
  // builds a tree.
  DirectoryTreeTest() {
    kit.input.mouse().events = true;
    kit.input.mouse().pick_list = true;
  }
  void Folders(const std::vector<std::string>& relatives) {
    for (const auto& r : relatives) std::filesystem::create_directories(h.drive_c.path() / r);
  }
  std::string Line(int row) const {
    std::string text = h.Text(row, 20, 41);
    // find_last_not_of finds the last non-space cell and the rest is dropped. On an all-blank row
    // it returns npos, npos + 1 wraps to 0, and the whole text is erased, so a blank row compares
    // as "".
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }

  test::Headless h;
  Kit kit{h.machine};
};

TEST_F(DirectoryTreeTest, DrawsEveryFolderOfTheDriveAsATree) {
  // create_directories also makes each missing parent, so these four paths make six folders: MIDI,
  // SYSEX, SONGS, OLD, TOOLS and .cache.
  Folders({"MIDI/SYSEX", "MIDI/SONGS/OLD", "TOOLS", ".cache"});
  h.drive_c.Write("MIDI/FILE.HEX", "");  // files are no part of the tree
  DirectoryTree tree(kit, kWindow, StandardColors);
  tree.SetHeader(" Drive: C ");
  EXPECT_EQ(tree.Gather(), GatherEnd::kComplete);
  // The count includes the root, so six folders on disk give 7.
  EXPECT_EQ(tree.folders(), 7u);  // the root and six folders
  h.Key(keys::kEsc);
  EXPECT_EQ(tree.Run(), LastCommand::kEscape);
  SCOPED_TRACE(h.Screen());
  // Children sort by name, with .cache before MIDI. Each level is indented two more columns. "│ "
  // carries on the branch of a parent that still has later siblings, and "└─" marks the last
  // child, as with SYSEX under MIDI.
  const std::vector<std::string> lines = {
      "C:\\",
      "├─.cache",
      "├─MIDI",
      "│ ├─SONGS",
      "│ │ └─OLD",
      "│ └─SYSEX",
      "└─TOOLS",
  };
  // The tree's first line is drawn on row 3, the window's top row.
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(Line(3 + static_cast<int>(i)), lines[i]);
  EXPECT_NE(h.Row(2).find(" Drive: C "), std::string::npos);
}

TEST_F(DirectoryTreeTest, TheChosenFolderComesBackAsAFullPath) {
  Folders({"MIDI/SYSEX", "TOOLS"});
  struct Case {
    std::vector<uint16_t> keys;
    LastCommand ended;
    std::string path;
  } cases[] = {
      {{keys::kEnter}, LastCommand::kSelect, "C:\\"},
      {{keys::kDown, keys::kDown, keys::kEnter}, LastCommand::kSelect, "C:\\MIDI\\SYSEX"},
      {{keys::kEnd, keys::kEsc}, LastCommand::kEscape, "C:\\TOOLS"},
      {{keys::ForChar('s'), keys::kEnter}, LastCommand::kSelect, "C:\\MIDI\\SYSEX"},
      {{keys::ForChar('T'), keys::ForChar('m'), keys::kEnter}, LastCommand::kSelect, "C:\\MIDI"},
      {{keys::kF2}, LastCommand::kUserCommand, "C:\\"},
  };
  // Each case builds a fresh tree and queues its keys before Run, which gathers the folders first.
  // Typed letters jump to a matching folder. Escape still leaves the highlighted folder as
  // CurrentPath, and F2 at once leaves the root.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    DirectoryTree tree(kit, kWindow, StandardColors);
    // AddUserCommand returns an id, and last_user_command reports that id when its key ends the
    // run.
    const int f2 = tree.AddUserCommand(keys::kF2);
    for (uint16_t k : c.keys) h.Key(k);
    EXPECT_EQ(tree.Run(), c.ended);  // gathers first
    if (c.ended == LastCommand::kUserCommand) {
      EXPECT_EQ(tree.last_user_command(), f2);
    }
    EXPECT_EQ(tree.CurrentPath(), c.path);
    tree.Erase();
  }
}

// There are 300 top folders, each holding SUB, which makes 600 folders plus the root.
TEST_F(DirectoryTreeTest, GatheringStopsWhenAskedOrAtTheLimitAndKeepsWhatItFound) {
  std::vector<std::string> many;
  for (int i = 0; i < 300; ++i) many.push_back("D" + std::to_string(1000 + i) + "/SUB");
  Folders(many);
  {
    DirectoryTree tree(kit, kWindow, StandardColors);
    std::vector<size_t> seen;
    // The callback gets the number of folders found so far, not counting the root, and gathering
    // stops when it returns false. Here n runs from 1 to 100 and stops at 100, which leaves the
    // root plus 100 folders.
    EXPECT_EQ(tree.Gather([&](size_t n) {
      seen.push_back(n);
      return n < 100;
    }),
              GatherEnd::kStopped);
    EXPECT_EQ(tree.folders(), 101u);
    ASSERT_EQ(seen.size(), 100u);
    EXPECT_EQ(seen.front(), 1u);
    EXPECT_EQ(seen.back(), 100u);
    // What was found is a tree that runs.
    h.Key(keys::kEnd).Key(keys::kEnter);
    // The 100 folders gathered are D1000 to D1049, each followed by its SUB, so End reaches the
    // last one, C:\D1049\SUB.
    EXPECT_EQ(tree.Run(), LastCommand::kSelect);
    EXPECT_EQ(tree.CurrentPath(), "C:\\D1049\\SUB");
    tree.Erase();
  }
  {
    // The fourth argument caps the folder count, and the root is one of the 250.
    DirectoryTree tree(kit, kWindow, StandardColors, 250);
    EXPECT_EQ(tree.Gather(), GatherEnd::kLimit);
    EXPECT_EQ(tree.folders(), 250u);
    EXPECT_EQ(tree.max_folders(), 250u);
  }
  {
    DirectoryTree tree(kit, kWindow, StandardColors);
    EXPECT_EQ(tree.Gather(), GatherEnd::kComplete);
    EXPECT_EQ(tree.folders(), 601u);
  }
}

TEST_F(DirectoryTreeTest, ADriveThatCannotBeReadIsAnError) {
  DirectoryTree tree(kit, kWindow, StandardColors);
  // The drive letter is given in lower case. Error 15 is the DOS code for an invalid drive.
  tree.SetDrive('q');
  EXPECT_EQ(tree.Gather(), GatherEnd::kError);
  EXPECT_EQ(tree.error(), 15);
  EXPECT_EQ(tree.Run(), LastCommand::kError);
  // A right edge of 80 makes the window bad, while kWindow's right edge of 60 is accepted.
  DirectoryTree off(kit, {20, 3, 80, 22}, StandardColors);
  EXPECT_EQ(off.status(), component_status::kBadWindow);
}

}  // namespace
}  // namespace vz::toolkit
