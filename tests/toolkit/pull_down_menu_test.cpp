// The pull-down menu on the program's own menu tree: drawing at the tabled places, keys, pick
// letters, the mouse, user commands, help and error routines, the growing frame, the shadow,
// the current item kept between runs, erasing, and trees that cannot be built.
#include "toolkit/pull_down_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "console/standard_colors.h"
#include "pc/keys.h"
#include "shell/main_menu_tree.h"
#include "support/headless.h"

namespace vz::toolkit {
namespace {

namespace keys = pc::keys;
namespace st = component_status;
using console::StandardColors;

// The program's main menu tree, as the shell builds it.
MenuBar MainTree() {
  return shell::MainMenuTree();
}

// A pattern under the menu, so that restoring and the shadow can be seen.
void FillPattern(test::Headless& h) {
  for (int r = 0; r < h.machine.video.rows(); ++r) {
    for (int c = 0; c < 80; ++c) {
      h.machine.video.at(r, c) = {static_cast<uint8_t>('a' + (r * 7 + c) % 26),
                                  static_cast<uint8_t>(0x10 + (r + c) % 0x60)};
    }
  }
}

// A fresh main menu given keys ends its run choosing the item whose key is chosen_key, and
// every key is taken.
void ExpectKeysChoose(const std::vector<uint16_t>& keys, int chosen_key) {
  test::Headless fresh;
  Kit k(fresh.machine);
  PullDownMenu m(k, MainTree(), StandardColors);
  for (uint16_t key : keys) fresh.Key(key);
  EXPECT_EQ(m.Run(), LastCommand::kSelect);
  EXPECT_EQ(m.chosen_key(), chosen_key);
  EXPECT_TRUE(fresh.input.Exhausted());
}

class MenuTest : public ::testing::Test {
 protected:
  MenuTest() {
    kit.input.mouse().events = true;
    kit.input.mouse().menu = true;
    menu = std::make_unique<PullDownMenu>(kit, MainTree(), StandardColors);
    f5 = menu->commands().AddUserCommand(keys::kF5);
  }
  void Keys(const std::vector<uint16_t>& keys) {
    for (uint16_t k : keys) h.Key(k);
  }

  test::Headless h;
  Kit kit{h.machine};
  std::unique_ptr<PullDownMenu> menu;
  int f5 = 0;
};

TEST_F(MenuTest, TheProgramsTreeBuilds) {
  EXPECT_EQ(menu->status(), st::kOk);
  EXPECT_EQ(menu->last_command(), LastCommand::kNone);
}

TEST_F(MenuTest, BarIsDrawnInItsFrameWithHeaderAndPickLetters) {
  h.Key(keys::kF5);
  ASSERT_EQ(menu->Run(), LastCommand::kUserCommand);
  SCOPED_TRACE(h.Screen());
  // Style A frame on rows 2 and 4, columns 1 and 80.
  EXPECT_EQ(h.Char(2, 1), 0xD6);
  EXPECT_EQ(h.Char(4, 1), 0xD3);
  EXPECT_EQ(h.Char(2, 80), 0xB7);
  EXPECT_EQ(h.Char(4, 80), 0xBD);
  EXPECT_EQ(h.Char(3, 1), 0xBA);
  EXPECT_EQ(h.Char(3, 80), 0xBA);
  EXPECT_EQ(h.Char(2, 2), 0xC4);
  EXPECT_EQ(h.Attr(2, 1), 0x0E);
  // The header centred on the top edge: 78 inner columns, 12 characters.
  EXPECT_EQ(h.Text(2, 35, 12), " VuzOror II ");
  EXPECT_EQ(h.Attr(2, 35), 0x2F);
  // Bar items at their columns inside the window (column 2 is the window's first).
  const struct {
    const char* text;
    int col;
    int letter;
  } items[] = {{" OS Options ", 3, 2},   {" Print ", 15, 2},    {" Prog Change ", 22, 7},
               {" SysEx ", 35, 2},       {" BulkDump ", 42, 2}, {" Read/Save ", 53, 2},
               {" Midi Options ", 65, 2}};
  for (const auto& item : items) {
    const int length = static_cast<int>(std::string(item.text).size());
    EXPECT_EQ(h.Text(3, item.col, length), item.text);
    const bool first = item.col == 3;
    EXPECT_EQ(h.Attr(3, item.col), first ? 0x70 : 0x02) << item.text;
    EXPECT_EQ(h.Attr(3, item.col + item.letter - 1), first ? 0x7F : 0x0E) << item.text;
  }
  EXPECT_EQ(h.Char(3, 2), ' ');
  EXPECT_EQ(h.Attr(3, 79), 0x02);
}

TEST_F(MenuTest, SubmenusAreDrawnAtTheirWindowsWithTheirFrames) {
  struct Case {
    const char* name;
    std::vector<uint16_t> keys;
    Rect frame;
    FrameStyle style;
    const char* first_item;
  } cases[] = {
      {"OS Options", {keys::kDown}, {2, 4, 20, 17}, frames::kStyleB, "View File"},
      {"Print", {keys::kRight, keys::kDown}, {14, 4, 33, 10}, frames::kStyleA, "File to print"},
      {"SysEx",
       {keys::kRight, keys::kRight, keys::kRight, keys::kDown},
       {34, 4, 50, 7},
       frames::kStyleA,
       "SysEx & Catch"},
      {"Midi Options",
       {keys::kLeft, keys::kDown},
       {57, 4, 79, 10},
       frames::kStyleB,
       "Compare File (.HEX)"},
      {"View File", {keys::kDown, keys::kRight}, {16, 5, 34, 9}, frames::kStyleC, "Tree & Pick"},
      {"Adjust Printer",
       {keys::kRight, keys::kDown, keys::kEnd, keys::kRight},
       {23, 10, 34, 13},
       frames::kStyleA,
       "Linefeed"},
      {"Send Bulk Data",
       {keys::Letter('b'), keys::Letter('s')},
       {45, 6, 63, 10},
       frames::kStyleC,
       "Tree & Pick"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::Headless fresh;
    Kit k(fresh.machine);
    PullDownMenu m(k, MainTree(), StandardColors);
    m.commands().AddUserCommand(keys::kF5);
    for (uint16_t key : c.keys) fresh.Key(key);
    fresh.Key(keys::kF5);
    ASSERT_EQ(m.Run(), LastCommand::kUserCommand);
    SCOPED_TRACE(fresh.Screen());
    const Rect& f = c.frame;
    EXPECT_EQ(fresh.Char(f.top, f.left), c.style.upper_left());
    EXPECT_EQ(fresh.Char(f.bottom, f.left), c.style.lower_left());
    EXPECT_EQ(fresh.Char(f.top, f.right), c.style.upper_right());
    EXPECT_EQ(fresh.Char(f.bottom, f.right), c.style.lower_right());
    EXPECT_EQ(fresh.Char(f.top, f.left + 1), c.style.top());
    EXPECT_EQ(fresh.Char(f.bottom, f.left + 1), c.style.bottom());
    EXPECT_EQ(fresh.Char(f.top + 1, f.left), c.style.left());
    EXPECT_EQ(fresh.Char(f.top + 1, f.right), c.style.right());
    EXPECT_EQ(fresh.Attr(f.top, f.left), 0x0E);
    // The first item highlighted across the window's width, its pick letter brighter.
    const std::string first = c.first_item;
    EXPECT_EQ(fresh.Text(f.top + 1, f.left + 1, static_cast<int>(first.size())), first);
    EXPECT_EQ(fresh.Attr(f.top + 1, f.left + 1), 0x7F);
    EXPECT_EQ(fresh.Attr(f.top + 1, f.left + 2), 0x70);
    EXPECT_EQ(fresh.Attr(f.top + 1, f.right - 1), 0x70);
    // The second item plain, its pick letter in the pick-letter colour.
    EXPECT_EQ(fresh.Attr(f.top + 2, f.left + 1), 0x0E);
    EXPECT_EQ(fresh.Attr(f.top + 2, f.left + 2), 0x02);
  }
}

TEST_F(MenuTest, OsOptionsListsItsTwelveItemsOnTheirRows) {
  h.Key(keys::kDown).Key(keys::kF5);
  menu->Run();
  const char* texts[] = {"View File",      "Text Editor", "Log on Drive", "New File",
                         "Make Directory", "Copy File",   "Delete File",  "Rename File",
                         "Screen Size",    "Os Shell",    "Information",  "Quit VuzOror II"};
  for (int i = 0; i < 12; ++i) {
    const std::string text = texts[i];
    EXPECT_EQ(h.Text(5 + i, 3, static_cast<int>(text.size())), text) << h.Screen();
  }
}

TEST_F(MenuTest, PickLettersChooseItemsInEitherCase) {
  struct Case {
    std::string letters;
    int key;
  } cases[] = {
      {"oq", 26},  {"OQ", 26}, {"paf", 11}, {"pAL", 9},  {"c", 5},    {"C", 5},
      {"r", 7},    {"mh", 59}, {"ms", 64},  {"mvE", 47}, {"bsq", 53}, {"bf", 19},
      {"ovt", 21}, {"oi", 17}, {"otq", 13}, {"pr", 33},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.letters);
    std::vector<uint16_t> letters;
    for (char ch : c.letters) letters.push_back(keys::Letter(ch));
    ExpectKeysChoose(letters, c.key);
  }
}

// Both SysEx items have S as their letter: S highlights them in turn, Enter chooses.
TEST_F(MenuTest, ALetterSharedByItemsHighlightsThemInTurnAndEnterChooses) {
  struct Case {
    std::vector<uint16_t> keys;
    int key;
  } cases[] = {
      {{keys::Letter('s'), keys::Letter('s'), keys::kEnter}, 57},
      {{keys::Letter('s'), keys::Letter('s'), keys::Letter('S'), keys::kEnter}, 58},
      {{keys::Letter('s'), keys::Letter('s'), keys::Letter('s'), keys::Letter('s'), keys::kEnter},
       57},  // wraps round
      // Another key ends the round: the next S starts again at the first item.
      {{keys::Letter('s'), keys::Letter('s'), keys::Letter('s'), keys::kDown, keys::Letter('s'),
        keys::kEnter},
       57},
      {{keys::Letter('s'), keys::kDown, keys::Letter('s'), keys::Letter('s'), keys::kEnter}, 58},
  };
  for (const auto& c : cases) {
    ExpectKeysChoose(c.keys, c.key);
  }
}

TEST_F(MenuTest, TheFirstPressOfASharedLetterHighlightsWithoutChoosing) {
  Keys({keys::Letter('s'), keys::Letter('s'), keys::kF5});
  EXPECT_EQ(menu->Run(), LastCommand::kUserCommand);
  // The SysEx submenu (35,5)-(49,6): after S on the bar opened it, the next S highlighted its
  // first item and chose nothing.
  EXPECT_EQ(menu->CurrentPath(), (std::vector<int>{3, 0}));
  EXPECT_EQ(h.Text(5, 35, 13), "SysEx & Catch");
  EXPECT_EQ(h.Attr(5, 36), 0x70);  // highlighted
  EXPECT_EQ(h.Attr(6, 36), 0x02);  // plain
}

TEST_F(MenuTest, ArrowsHomeEndAndEnterWalkTheTree) {
  using K = std::vector<uint16_t>;
  struct Case {
    const char* name;
    K keys;
    int key;
  } cases[] = {
      {"enter opens submenus down to an item", {keys::kDown, keys::kEnter, keys::kEnter}, 21},
      {"right on the bar moves without opening", {keys::kRight, keys::kRight, keys::kEnter}, 5},
      {"left from the first bar item wraps to the last",
       {keys::kLeft, keys::kEnter, keys::kEnter, keys::kEnter},
       48},
      {"right from the last bar item wraps to the first",
       {keys::kLeft, keys::kRight, keys::kDown, keys::kUp, keys::kEnter},
       26},
      {"up and down wrap in a submenu",
       {keys::kDown, keys::kUp, keys::kDown, keys::kDown, keys::kEnter, keys::kEnter},
       28},
      {"right on an item without submenu opens the next bar item",
       {keys::kDown, keys::kDown, keys::kDown, keys::kRight, keys::kDown, keys::kEnter},
       30},
      {"left from a first-level submenu opens the previous bar item",
       {keys::kDown, keys::kLeft, keys::kUp, keys::kEnter},
       64},
      {"right into a bar item without submenu leaves the bar on it",
       {keys::kRight, keys::kDown, keys::kDown, keys::kRight, keys::kEnter},
       5},
      {"right on an item with a submenu opens it",
       {keys::kRight, keys::kDown, keys::kRight, keys::kEnter},
       41},
      {"left closes a second-level submenu back to its parent",
       {keys::kDown, keys::kRight, keys::kLeft, keys::kDown, keys::kEnter, keys::kEnd,
        keys::kEnter},
       27},
      {"esc closes one level at a time",
       {keys::kDown, keys::kRight, keys::kEsc, keys::kEsc, keys::kRight, keys::kEnter, keys::kDown,
        keys::kEnter},
       30},
      {"home and end", {keys::kDown, keys::kEnd, keys::kHome, keys::kEnd, keys::kEnter}, 26},
      {"home and end on the bar", {keys::kEnd, keys::kEnter, keys::kEnter, keys::kEnter}, 48},
      {"down on a bar item without submenu does nothing",
       {keys::kRight, keys::kRight, keys::kDown, keys::kEnter},
       5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectKeysChoose(c.keys, c.key);
  }
}

TEST_F(MenuTest, UserCommandsEndTheRunWithSubmenusOpen) {
  Keys({keys::kDown, keys::kRight, keys::kF5});
  EXPECT_EQ(menu->Run(), LastCommand::kUserCommand);
  EXPECT_EQ(menu->user_command(), f5);
  EXPECT_EQ(menu->chosen_key(), 0);
  // Both submenus are still on the screen.
  EXPECT_EQ(h.Char(4, 2), 0xD2);
  EXPECT_EQ(h.Char(5, 16), 0xDA);
  EXPECT_EQ(h.Text(6, 17, 11), "Tree & Pick");
  EXPECT_EQ((std::vector<int>{0, 0, 0}), menu->CurrentPath());
}

TEST_F(MenuTest, EscOrTheRightButtonOnTheBarEndsTheRun) {
  h.Key(keys::kEsc);
  EXPECT_EQ(menu->Run(), LastCommand::kEscape);
  menu->Erase();
  h.Key(keys::kDown).Key(keys::kEsc).Key(keys::kEsc);
  EXPECT_EQ(menu->Run(), LastCommand::kEscape);
  menu->Erase();
  h.Click(10, 10, pc::buttons::kRight);
  EXPECT_EQ(menu->Run(), LastCommand::kEscape);
  EXPECT_EQ(menu->chosen_key(), 0);
}

TEST_F(MenuTest, TheNextRunOpensWhereTheLastChoiceWas) {
  Keys({keys::kRight, keys::kRight, keys::kRight, keys::kRight, keys::kDown, keys::kDown,
        keys::kDown, keys::kEnter});
  ASSERT_EQ(menu->Run(), LastCommand::kSelect);
  ASSERT_EQ(menu->chosen_key(), 19);
  menu->Erase();
  EXPECT_EQ((std::vector<int>{4, 2}), menu->CurrentPath());
  // The BulkDump submenu opens again with F7 Delay highlighted.
  h.Key(keys::kF5);
  ASSERT_EQ(menu->Run(), LastCommand::kUserCommand);
  EXPECT_EQ(h.Text(7, 42, 8), "F7 Delay") << h.Screen();
  EXPECT_EQ(h.Attr(7, 43), 0x70);
  h.Key(keys::kEnter);
  EXPECT_EQ(menu->Run(), LastCommand::kSelect);
  EXPECT_EQ(menu->chosen_key(), 19);
  menu->Erase();
  // After Esc on the bar only the bar item is kept.
  h.Key(keys::kEsc).Key(keys::kEsc);
  EXPECT_EQ(menu->Run(), LastCommand::kEscape);
  menu->Erase();
  EXPECT_EQ((std::vector<int>{4}), menu->CurrentPath());
  h.Key(keys::kEnter).Key(keys::kEnter);
  EXPECT_EQ(menu->Run(), LastCommand::kSelect);
  EXPECT_EQ(menu->chosen_key(), 19);
  // A new menu starts on the first bar item.
  menu->Erase();
  PullDownMenu fresh(kit, MainTree(), StandardColors);
  h.Key(keys::kEnter).Key(keys::kEnter).Key(keys::kEnter);
  EXPECT_EQ(fresh.Run(), LastCommand::kSelect);
  EXPECT_EQ(fresh.chosen_key(), 21);
}

TEST_F(MenuTest, HelpRoutineRunsWithTheMenuOpenAndTheMenuGoesOn) {
  int calls = 0;
  bool submenu_shown = false;
  menu->SetHelpRoutine([&] {
    ++calls;
    submenu_shown = h.Text(5, 3, 9) == "View File";
    kit.screen.FastWrite("HELP HELP", 5, 3, 0x4F);
  });
  Keys({keys::kDown, keys::kF1, keys::kDown, keys::kEnter, keys::kEnter});
  EXPECT_EQ(menu->Run(), LastCommand::kSelect);
  EXPECT_EQ(menu->chosen_key(), 28);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(submenu_shown);
  EXPECT_EQ(h.Text(5, 3, 9), "View File");  // the menu is drawn again over the help's marks
  EXPECT_TRUE(h.tones.tones.empty());
}

TEST_F(MenuTest, MeaninglessKeysGoToTheErrorRoutineAndTheMenuGoesOn) {
  std::vector<int> errors;
  menu->SetErrorRoutine([&](int error, std::string_view message) {
    errors.push_back(error);
    EXPECT_FALSE(message.empty());
  });
  // 'x' is no pick letter on the bar, 'z' none in OS Options, F1 has no help routine, Tab
  // means nothing.
  Keys({keys::Letter('x'), keys::kDown, keys::Letter('z'), keys::kF1, keys::kTab, keys::kEnter,
        keys::kEnter});
  EXPECT_EQ(menu->Run(), LastCommand::kSelect);
  EXPECT_EQ(menu->chosen_key(), 21);
  EXPECT_EQ(errors, (std::vector<int>(4, PullDownMenu::kErrorBadKey)));
}

TEST_F(MenuTest, TheDefaultErrorRoutineBeeps) {
  h.Key(keys::kTab).Key(keys::kEsc);
  EXPECT_EQ(menu->Run(), LastCommand::kEscape);
  EXPECT_FALSE(h.tones.tones.empty());
}

TEST_F(MenuTest, EraseRestoresTheScreenExactly) {
  const std::vector<std::vector<uint16_t>> runs = {
      {keys::kF5},
      {keys::kDown, keys::kRight, keys::kF5},
      {keys::Letter('p'), keys::Letter('a'), keys::Letter('l')},
      {keys::kLeft, keys::kDown, keys::kDown, keys::kDown, keys::kRight, keys::kEnter},
  };
  for (const auto& run : runs) {
    test::Headless fresh;
    Kit k(fresh.machine);
    PullDownMenu m(k, MainTree(), StandardColors);
    m.commands().AddUserCommand(keys::kF5);
    FillPattern(fresh);
    const std::vector<pc::Cell> before = fresh.machine.video.cells();
    for (uint16_t key : run) fresh.Key(key);
    m.Run();
    EXPECT_NE(fresh.machine.video.cells(), before);
    m.Erase();
    EXPECT_EQ(fresh.machine.video.cells(), before) << fresh.Screen();
    // The next run draws over the same screen and its erase restores it again.
    fresh.Key(keys::kF5);
    m.Run();
    m.Erase();
    EXPECT_EQ(fresh.machine.video.cells(), before) << fresh.Screen();
  }
}

TEST_F(MenuTest, SubmenusCastASeeThroughShadow) {
  FillPattern(h);
  const std::vector<pc::Cell> before = h.machine.video.cells();
  const auto was = [&](int row, int col) {
    return before[static_cast<size_t>((row - 1) * 80 + col - 1)];
  };
  h.Key(keys::kDown).Key(keys::kF5);
  menu->Run();
  // OS Options' frame is (2,4)-(20,17): two columns at its right from row 5 to 18, and row 18
  // from column 4 to 22.
  for (int row = 5; row <= 18; ++row) {
    for (int col : {21, 22}) {
      EXPECT_EQ(h.Char(row, col), was(row, col).ch) << row << "," << col;
      EXPECT_EQ(h.Attr(row, col), 0x08) << row << "," << col;
    }
  }
  for (int col = 4; col <= 22; ++col) {
    EXPECT_EQ(h.Char(18, col), was(18, col).ch);
    EXPECT_EQ(h.Attr(18, col), 0x08);
  }
  EXPECT_EQ(h.machine.video.at(17, 2), was(18, 3));    // left of the shadow row
  EXPECT_EQ(h.machine.video.at(4, 22), was(5, 23));    // right of the shadow
  EXPECT_EQ(h.Char(4, 21), 0xC4);                      // the bar's bottom edge, untouched
  EXPECT_EQ(h.machine.video.at(18, 10), was(19, 11));  // below the shadow row
}

TEST_F(MenuTest, GrowingFrameWaitsTheStageDelayBetweenStages) {
  struct Case {
    const char* name;
    std::vector<uint16_t> keys;
    Rect frame;
    int delay_ms;
  } cases[] = {
      {"Text Editor, 3 ms", {keys::kDown, keys::kDown, keys::kRight}, {15, 6, 33, 10}, 3},
      {"View File, no delay", {keys::kDown, keys::kRight}, {16, 5, 34, 9}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::Headless fresh;
    Kit k(fresh.machine);
    PullDownMenu m(k, MainTree(), StandardColors);
    m.commands().AddUserCommand(keys::kF5);
    for (uint16_t key : c.keys) fresh.Key(key);
    fresh.Key(keys::kF5);
    const uint64_t start = fresh.clock.NowUs();
    ASSERT_EQ(m.Run(), LastCommand::kUserCommand);
    const auto stages = PullDownMenu::GrowingStages(c.frame);
    EXPECT_EQ(fresh.clock.NowUs() - start, (stages.size() - 1) * c.delay_ms * 1000u);
  }
  // 19 by 5 cells grow in 9 stages from the centre.
  EXPECT_EQ(PullDownMenu::GrowingStages({15, 6, 33, 10}).size(), 9u);
}

TEST_F(MenuTest, GrowingStagesGrowFromTheCentreToTheFrame) {
  const Rect frames_to_grow[] = {{15, 6, 33, 10}, {2, 4, 20, 17}, {23, 10, 34, 13}, {1, 1, 2, 2}};
  for (const Rect& f : frames_to_grow) {
    const auto stages = PullDownMenu::GrowingStages(f);
    ASSERT_FALSE(stages.empty());
    EXPECT_EQ(stages.back(), f);
    EXPECT_LE(stages.front().width(), 3);
    for (size_t i = 1; i < stages.size(); ++i) {
      const Rect& a = stages[i - 1];
      const Rect& b = stages[i];
      EXPECT_TRUE(b.left <= a.left && b.top <= a.top && b.right >= a.right && b.bottom >= a.bottom);
      EXPECT_FALSE(a == b);
    }
  }
}

TEST_F(MenuTest, MouseClicksChooseOpenAndClose) {
  struct Click {
    int row, col;
    uint8_t button = pc::buttons::kLeft;
  };
  struct Case {
    const char* name;
    std::vector<Click> clicks;
    LastCommand end;
    int key;
  } cases[] = {
      {"bar item without submenu", {{3, 25}}, LastCommand::kSelect, 5},
      {"bar item then submenu item", {{3, 16}, {6, 20}}, LastCommand::kSelect, 30},
      {"two levels", {{3, 5}, {10, 5}, {12, 20}}, LastCommand::kSelect, 35},
      {"another bar item with a submenu open", {{3, 5}, {3, 60}}, LastCommand::kSelect, 7},
      {"an item of the parent submenu", {{3, 5}, {5, 5}, {14, 4}}, LastCommand::kSelect, 24},
      {"frame clicks are ignored", {{3, 5}, {4, 2}, {17, 10}, {16, 4}}, LastCommand::kSelect, 26},
      {"outside closes, then right button ends",
       {{3, 5}, {20, 60}, {20, 60, pc::buttons::kRight}},
       LastCommand::kEscape,
       0},
      {"right button closes a submenu first",
       {{3, 5},
        {5, 5},
        {1, 1, pc::buttons::kRight},
        {1, 1, pc::buttons::kRight},
        {1, 1, pc::buttons::kRight}},
       LastCommand::kEscape,
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::Headless fresh;
    Kit k(fresh.machine);
    k.input.mouse().events = true;
    k.input.mouse().menu = true;
    PullDownMenu m(k, MainTree(), StandardColors);
    for (const Click& click : c.clicks) fresh.Click(click.row, click.col, click.button);
    EXPECT_EQ(m.Run(), c.end);
    EXPECT_EQ(m.chosen_key(), c.key);
    EXPECT_TRUE(fresh.input.Exhausted());
  }
}

TEST_F(MenuTest, ClicksAreLeftAloneWithoutMouseInput) {
  menu->commands().mouse_enabled = false;
  h.Click(3, 25).Key(keys::kEnter, 1).Key(keys::kEnter, 1).Key(keys::kEnter, 1);
  EXPECT_EQ(menu->Run(), LastCommand::kSelect);
  EXPECT_EQ(menu->chosen_key(), 21);
}

TEST_F(MenuTest, RunEndsInErrorWhenASubmenuCannotBeSaved) {
  std::vector<int> errors;
  menu->SetErrorRoutine([&](int error, std::string_view) { errors.push_back(error); });
  FillPattern(h);
  const std::vector<pc::Cell> before = h.machine.video.cells();
  kit.screen.SetSaveMemory(80 * 3 * 2);  // the bar's rows only
  h.Key(keys::kDown);
  EXPECT_EQ(menu->Run(), LastCommand::kError);
  EXPECT_EQ(errors, std::vector<int>{PullDownMenu::kErrorNoMemory});
  menu->Erase();
  EXPECT_EQ(h.machine.video.cells(), before);
}

TEST(MenuStatus, TreesThatCannotBeBuiltReportAStatusNumber) {
  struct Case {
    const char* name;
    void (*spoil)(MenuBar&);
    int status;
  } cases[] = {
      {"bar frame off the screen", [](MenuBar& b) { b.window.left = 1; }, st::kBadWindow},
      {"inverted bar window", [](MenuBar& b) { b.window.right = 1; }, st::kBadWindow},
      {"submenu frame below the screen",
       [](MenuBar& b) {
         b.items[0].window = {3, 5, 19, 25};
       },
       st::kBadWindow},
      {"second level off the right edge",
       [](MenuBar& b) {
         b.items[6].items[0].window = {70, 7, 80, 9};
       },
       st::kBadWindow},
      {"no bar items", [](MenuBar& b) { b.items.clear(); }, st::kNoItems},
      {"bar item past the window's end", [](MenuBar& b) { b.items[6].position = 70; },
       st::kItemOutside},
      {"submenu item below its window", [](MenuBar& b) { b.items[0].items[11].position = 13; },
       st::kItemOutside},
      {"submenu item wider than its window",
       [](MenuBar& b) { b.items[3].items[0].text = "SysEx & Catch too long"; }, st::kItemOutside},
      {"empty item text", [](MenuBar& b) { b.items[2].text.clear(); }, st::kItemOutside},
      {"bar items sharing cells", [](MenuBar& b) { b.items[1].position = 10; }, st::kItemsOverlap},
      {"two items on one row", [](MenuBar& b) { b.items[0].items[3].position = 3; },
       st::kItemsOverlap},
      {"pick letter past the text", [](MenuBar& b) { b.items[2].pick_letter = 14; },
       st::kBadPickLetter},
      {"submenu over the bar",
       [](MenuBar& b) {
         b.items[3].window = {35, 3, 49, 6};
       },
       st::kWindowOverlap},
      {"submenu frame on the bar's row",
       [](MenuBar& b) {
         b.items[3].window = {35, 4, 49, 6};
       },
       st::kWindowOverlap},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::Headless h;
    Kit kit(h.machine);
    MenuBar bar = MainTree();
    c.spoil(bar);
    PullDownMenu menu(kit, bar, StandardColors);
    EXPECT_EQ(menu.status(), c.status);
    const std::vector<pc::Cell> before = h.machine.video.cells();
    EXPECT_EQ(menu.Run(), LastCommand::kError);
    EXPECT_EQ(h.machine.video.cells(), before);
  }
}

TEST(MenuStatus, WindowsAreCheckedAgainstTheScreenTheyAreBuiltOn) {
  // A submenu reaching row 31 fits on a 50-row screen only.
  MenuBar bar = MainTree();
  bar.items[0].window = {3, 5, 19, 30};
  for (const bool tall : {false, true}) {
    test::Headless h;
    Kit kit(h.machine);
    ASSERT_TRUE(kit.screen.SetFont8x8(tall) || !tall);
    PullDownMenu menu(kit, bar, StandardColors);
    EXPECT_EQ(menu.status(), tall ? st::kOk : st::kBadWindow);
  }
}

}  // namespace
}  // namespace vz::toolkit
