// The pick list: drawing with headers and scroll bar, scrolling, the endings, the mouse and
// the status numbers of lists that cannot be created.
#include "toolkit/pick_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/standard_colors.h"
#include "pc/keys.h"
#include "support/headless.h"

namespace vz::toolkit {
namespace {

namespace keys = pc::keys;
namespace st = component_status;
using console::StandardColors;

// " Row 01" .. " Row 20": twenty rows in a window four rows high, as the font list has.
std::string RowText(int n) {
  return std::string(" Row ") + (n < 10 ? "0" : "") + std::to_string(n);
}
constexpr Rect kFontWindow{10, 7, 31, 10};

class PickListTest : public ::testing::Test {
 protected:
  PickListTest() {
    kit.input.mouse().events = true;
    kit.input.mouse().pick_list = true;
  }
  // A list like the font list: 20 items of width 21, a header and a scroll bar.
  std::unique_ptr<PickList> FontLikeList() {
    auto list = std::make_unique<PickList>(kit, kFontWindow, StandardColors, 21, 20, RowText);
    list->SetHeader(" Font for printer ");
    list->SetScrollBar(true);
    return list;
  }
  std::string Item(int row) const { return h.Text(row, 10, 21); }
  static std::string Padded(int n) {
    std::string s = RowText(n);
    s.resize(21, ' ');
    return s;
  }

  test::Headless h;
  Kit kit{h.machine};
};

TEST_F(PickListTest, DrawsFrameHeaderItemsAndScrollBar) {
  auto list = FontLikeList();
  ASSERT_EQ(list->status(), st::kOk);
  h.Key(keys::kEsc);
  EXPECT_EQ(list->Run(), LastCommand::kEscape);
  SCOPED_TRACE(h.Screen());
  // The frame one cell outside the window.
  EXPECT_EQ(h.Char(6, 9), 0xDA);
  EXPECT_EQ(h.Char(11, 9), 0xC0);
  EXPECT_EQ(h.Char(8, 9), 0xB3);
  EXPECT_EQ(h.Char(11, 32), 0xD9);
  EXPECT_EQ(h.Attr(6, 9), 0x0E);
  // The header centred on the top edge: 22 inner columns, 18 characters.
  EXPECT_EQ(h.Text(6, 12, 18), " Font for printer ");
  EXPECT_EQ(h.Attr(6, 12), 0x2F);
  EXPECT_EQ(h.Char(6, 11), 0xC4);
  // The first item highlighted over its width, the others plain, the 22nd column blank.
  EXPECT_EQ(Item(7), Padded(1));
  EXPECT_EQ(h.Attr(7, 10), 0x70);
  EXPECT_EQ(h.Attr(7, 30), 0x70);
  EXPECT_EQ(h.Attr(7, 31), 0x02);
  EXPECT_EQ(Item(10), Padded(4));
  EXPECT_EQ(h.Attr(10, 10), 0x02);
  // The scroll bar on the right edge: arrows at the ends, the slider at the top of the track.
  EXPECT_EQ(h.Char(7, 32), 0x18);
  EXPECT_EQ(h.Attr(7, 32), 0x2E);
  EXPECT_EQ(h.Char(10, 32), 0x19);
  EXPECT_EQ(h.Char(8, 32), 0xB2);
  EXPECT_EQ(h.Attr(8, 32), 0x0E);
  EXPECT_EQ(h.Char(9, 32), 0xB0);
  EXPECT_EQ(h.Attr(9, 32), 0x7A);
  EXPECT_EQ(list->current(), 1);
}

TEST_F(PickListTest, KeysMoveAndScrollThroughTheItems) {
  struct Case {
    const char* name;
    std::vector<uint16_t> keys;
    int current;
    int first_shown;
  } cases[] = {
      {"down within the window", {keys::kDown, keys::kDown}, 3, 1},
      {"down past the window scrolls",
       {keys::kDown, keys::kDown, keys::kDown, keys::kDown, keys::kDown},
       6,
       3},
      {"up at the first stays", {keys::kUp}, 1, 1},
      {"page down", {keys::kPgDn}, 5, 5},
      {"page down twice then up", {keys::kPgDn, keys::kPgDn, keys::kPgUp}, 5, 5},
      {"end", {keys::kEnd}, 20, 17},
      {"end then page up", {keys::kEnd, keys::kPgUp}, 16, 13},
      {"page down at the end stays", {keys::kEnd, keys::kPgDn}, 20, 17},
      {"ctrl-pgdn then home", {keys::kCtrlPgDn, keys::kHome}, 1, 1},
      {"ctrl-pgup from the middle", {keys::kPgDn, keys::kDown, keys::kCtrlPgUp}, 1, 1},
      {"down at the last stays", {keys::kCtrlPgDn, keys::kDown}, 20, 17},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::Headless fresh;
    Kit k(fresh.machine);
    PickList list(k, kFontWindow, StandardColors, 21, 20, RowText);
    for (uint16_t key : c.keys) fresh.Key(key);
    fresh.Key(keys::kEnter);
    EXPECT_EQ(list.Run(), LastCommand::kSelect);
    EXPECT_EQ(list.current(), c.current);
    EXPECT_EQ(list.first_shown(), c.first_shown);
    EXPECT_EQ(list.CurrentText(), RowText(c.current));
    // The window shows four items from the first shown, the chosen one highlighted.
    const int row = 7 + c.current - c.first_shown;
    EXPECT_EQ(fresh.Text(7, 10, 7), RowText(c.first_shown)) << fresh.Screen();
    EXPECT_EQ(fresh.Text(row, 10, 7), RowText(c.current));
    EXPECT_EQ(fresh.Attr(row, 10), 0x70);
  }
}

TEST_F(PickListTest, SliderFollowsTheHighlight) {
  auto list = FontLikeList();
  h.Key(keys::kEnd).Key(keys::kEsc);
  list->Run();
  EXPECT_EQ(h.Char(8, 32), 0xB0);
  EXPECT_EQ(h.Char(9, 32), 0xB2);
}

TEST_F(PickListTest, LettersJumpToTheNextItemStartingWithThem) {
  const std::vector<std::string> fruit = {"Apple", " banana", "Blueberry", "cherry", "  7 up"};
  const auto text = [&](int n) { return fruit[static_cast<size_t>(n - 1)]; };
  struct Case {
    std::vector<uint16_t> keys;
    int current;
    bool beeped;
  } cases[] = {
      {{keys::Letter('b')}, 2, false},
      {{keys::Letter('B'), keys::Letter('b')}, 3, false},
      {{keys::Letter('b'), keys::Letter('b'), keys::Letter('b')}, 2, false},  // round again
      {{keys::Letter('C')}, 4, false},
      {{keys::ForChar('7')}, 5, false},  // leading blanks skipped
      {{keys::Letter('z')}, 1, true},
      {{keys::kF9}, 1, true},
  };
  for (const auto& c : cases) {
    test::Headless fresh;
    Kit k(fresh.machine);
    PickList list(k, {30, 5, 45, 9}, StandardColors, 12, 5, text);
    for (uint16_t key : c.keys) fresh.Key(key);
    fresh.Key(keys::kEnter);
    EXPECT_EQ(list.Run(), LastCommand::kSelect);
    EXPECT_EQ(list.current(), c.current);
    EXPECT_EQ(!fresh.tones.tones.empty(), c.beeped);
  }
}

TEST_F(PickListTest, MouseHighlightsThenChoosesAndScrolls) {
  auto list = FontLikeList();
  h.Click(9, 15);   // item 3: highlighted only
  h.Click(10, 32);  // the down arrow: item 4
  h.Click(9, 32);   // the track below the slider: a page on, item 8
  h.Click(7, 12);   // the first row now shows item 5: highlighted
  h.Click(1, 1);    // outside: nothing
  h.Click(7, 12);   // the highlighted item: chosen
  EXPECT_EQ(list->Run(), LastCommand::kSelect);
  EXPECT_EQ(list->current(), 5);
  EXPECT_EQ(list->first_shown(), 5);
}

TEST_F(PickListTest, RightButtonAndEscEndWithoutChoiceAndUserCommandsEndTheRun) {
  auto list = FontLikeList();
  h.Key(keys::kDown).Click(5, 5, pc::buttons::kRight);
  EXPECT_EQ(list->Run(), LastCommand::kEscape);
  const int f5 = list->commands().AddUserCommand(keys::kF5);
  h.Key(keys::kF5);
  EXPECT_EQ(list->Run(), LastCommand::kUserCommand);
  EXPECT_EQ(list->last_user_command(), f5);
  EXPECT_EQ(list->last_command(), LastCommand::kUserCommand);
}

TEST_F(PickListTest, MouseIgnoredWhenTheListTakesNoMouseInput) {
  kit.input.mouse().pick_list = false;
  auto list = FontLikeList();
  h.Click(9, 15).Key(keys::kEnter);
  EXPECT_EQ(list->Run(), LastCommand::kSelect);
  EXPECT_EQ(list->current(), 1);
}

TEST_F(PickListTest, StartsOnTheInitialItem) {
  auto list = FontLikeList();
  list->SetCurrent(15);
  h.Key(keys::kEnter);
  EXPECT_EQ(list->Run(), LastCommand::kSelect);
  EXPECT_EQ(list->current(), 15);
  EXPECT_EQ(list->first_shown(), 12);
  EXPECT_EQ(Item(10), Padded(15));
}

TEST_F(PickListTest, TwoHeadersOnTopAndBottomOrBothOnTop) {
  const auto delay = [](int n) {
    std::string s = std::to_string(n - 1);
    return std::string(3 - s.size(), ' ') + s;
  };
  PickList list(kit, {60, 6, 63, 23}, StandardColors, 3, 128, delay);
  list.SetHeader("Byte");
  list.SetSecondHeader(" MS ");
  list.SetScrollBar(true);
  h.Key(keys::kDown).Key(keys::kEnter);
  ASSERT_EQ(list.Run(), LastCommand::kSelect);
  EXPECT_EQ(list.CurrentText(), "  1");
  EXPECT_EQ(h.Text(5, 60, 4), "Byte");
  EXPECT_EQ(h.Attr(5, 60), 0x2F);
  EXPECT_EQ(h.Text(24, 60, 4), " MS ");
  EXPECT_EQ(h.Char(24, 59), 0xC0);
  EXPECT_EQ(h.Text(6, 60, 3), "  0");
  EXPECT_EQ(h.Char(6, 64), 0x18);
  EXPECT_EQ(h.Char(23, 64), 0x19);
  list.Erase();

  PickList top(kit, {20, 10, 39, 12}, StandardColors, 20, 3, RowText);
  top.SetHeader("LEFT");
  top.SetSecondHeader("RIGHT", FrameEdge::kTop);
  h.Key(keys::kEsc);
  top.Run();
  EXPECT_EQ(h.Text(9, 20, 4), "LEFT");
  EXPECT_EQ(h.Text(9, 35, 5), "RIGHT");
  EXPECT_EQ(h.Char(9, 40), 0xBF);
  EXPECT_EQ(h.Char(13, 25), 0xC4);
}

TEST_F(PickListTest, EraseRestoresTheScreenExactly) {
  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) {
      h.machine.video.at(r - 1, c - 1) = {static_cast<uint8_t>('A' + (r + c) % 26),
                                          static_cast<uint8_t>(r * 3 + c)};
    }
  }
  const std::vector<pc::Cell> before = h.machine.video.cells();
  auto list = FontLikeList();
  h.Key(keys::kEnd).Key(keys::kEsc);
  list->Run();
  EXPECT_NE(h.machine.video.cells(), before);
  list->Erase();
  EXPECT_EQ(h.machine.video.cells(), before);
  list->Erase();  // a second erase changes nothing
  EXPECT_EQ(h.machine.video.cells(), before);
}

TEST_F(PickListTest, StatusNumberWhenTheListCannotBeCreated) {
  struct Case {
    const char* name;
    Rect window;
    int item_width;
    int count;
    int status;
  } cases[] = {
      {"frame off the left edge", {1, 5, 20, 10}, 10, 5, st::kBadWindow},
      {"frame off the top", {5, 1, 20, 10}, 10, 5, st::kBadWindow},
      {"frame off the right edge", {70, 5, 80, 10}, 10, 5, st::kBadWindow},
      {"frame off the bottom", {10, 20, 30, 25}, 10, 5, st::kBadWindow},
      {"inverted", {30, 5, 20, 10}, 10, 5, st::kBadWindow},
      {"items wider than the window", {10, 5, 19, 10}, 11, 5, st::kBadItemWidth},
      {"items of no width", {10, 5, 19, 10}, 0, 5, st::kBadItemWidth},
      {"no items", {10, 5, 19, 10}, 10, 0, st::kNoItems},
      {"fits exactly", {2, 2, 79, 24}, 78, 5, st::kOk},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::Headless fresh;
    Kit k(fresh.machine);
    const std::vector<pc::Cell> before = fresh.machine.video.cells();
    PickList list(k, c.window, StandardColors, c.item_width, c.count, RowText);
    EXPECT_EQ(list.status(), c.status);
    if (c.status != st::kOk) {
      EXPECT_EQ(list.Run(), LastCommand::kError);
      EXPECT_EQ(fresh.machine.video.cells(), before);
    }
  }
  PickList no_routine(kit, kFontWindow, StandardColors, 21, 20, nullptr);
  EXPECT_EQ(no_routine.status(), st::kNoItems);
}

TEST_F(PickListTest, RunEndsInErrorWhenTheScreenCannotBeSaved) {
  kit.screen.SetSaveMemory(10);
  auto list = FontLikeList();
  EXPECT_EQ(list->Run(), LastCommand::kError);
  EXPECT_EQ(h.Char(6, 9), ' ');
}

}  // namespace
}  // namespace vz::toolkit
