// The menu's dispatch table against the menu tree: every item the user can choose has exactly
// one row, every hot key runs a row, and no row waits for an item that is not in the tree.
#include "shell/main_menu_commands.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "shell/main_menu_tree.h"

namespace vz::shell {
namespace {

void CollectLeaves(const std::vector<toolkit::MenuItem>& items, std::set<int>& keys) {
  for (const auto& item : items) {
    if (item.items.empty()) {
      keys.insert(item.key);
    } else {
      CollectLeaves(item.items, keys);
    }
  }
}

TEST(MenuDispatch, EveryChoosableItemHasExactlyOneRowAndNoRowIsOrphaned) {
  std::set<int> leaves;
  CollectLeaves(MainMenuTree().items, leaves);
  std::map<int, int> rows;
  for (const MenuCommand& command : MenuCommands()) {
    ++rows[command.item_key];
    EXPECT_NE(command.run, nullptr);
  }
  for (const int key : leaves) {
    SCOPED_TRACE(key);
    EXPECT_EQ(rows[key], 1);
    ASSERT_NE(FindMenuCommand(key), nullptr);
    EXPECT_EQ(FindMenuCommand(key)->item_key, key);
  }
  for (const auto& [key, count] : rows) EXPECT_TRUE(leaves.count(key)) << key;
  for (const HotKey& hot : kHotKeys) EXPECT_NE(FindMenuCommand(hot.item_key), nullptr);
  EXPECT_EQ(FindMenuCommand(999), nullptr);
}

TEST(MenuDispatch, OnlyTheCommandsThatSayOtherwiseRunWrapped) {
  namespace k = item_keys;
  for (const int bare : {k::kScreenSize, k::kOsShell, k::kInformation, k::kQuit, k::kHeading,
                         k::kSetFont}) {
    ASSERT_NE(FindMenuCommand(bare), nullptr);
    EXPECT_FALSE(FindMenuCommand(bare)->wrapped) << bare;
  }
  for (const int wrapped : {k::kSysExCatch, k::kSysExOnly, k::kReadSave, k::kBulkEnter}) {
    EXPECT_TRUE(FindMenuCommand(wrapped)->wrapped) << wrapped;
  }
}

}  // namespace
}  // namespace vz::shell
