// Key-to-command tables: single keys, prefix keys, user commands and reading from input.
#include "toolkit/command_table.h"

#include <gtest/gtest.h>

#include <vector>

#include "pc/keys.h"
#include "support/headless.h"

namespace vz::toolkit {
namespace {

namespace keys = pc::keys;

enum class Cmd : int { kNone, kUp, kBlockBegin, kBlockEnd, kFind, kClick };

TEST(CommandTable, SingleAndPrefixBindings) {
  CommandTable table;
  table.Bind(keys::kUp, Cmd::kUp);
  table.Bind(keys::Ctrl('K'), keys::Letter('B'), Cmd::kBlockBegin);
  table.Bind(keys::Ctrl('K'), keys::Letter('k'), Cmd::kBlockEnd);
  table.Bind(keys::Ctrl('Q'), keys::Letter('F'), Cmd::kFind);

  EXPECT_EQ(table.Lookup(keys::kUp), static_cast<int>(Cmd::kUp));
  EXPECT_EQ(table.Lookup(keys::kDown), CommandTable::kNone);
  EXPECT_TRUE(table.IsPrefix(keys::Ctrl('K')));
  EXPECT_FALSE(table.IsPrefix(keys::Ctrl('B')));
  struct Case {
    uint16_t prefix, second;
    Cmd expected;
  } cases[] = {
      {keys::Ctrl('K'), keys::Letter('B'), Cmd::kBlockBegin},
      {keys::Ctrl('K'), keys::Letter('b'), Cmd::kBlockBegin},
      {keys::Ctrl('K'), keys::Ctrl('B'), Cmd::kBlockBegin},
      {keys::Ctrl('K'), keys::Letter('K'), Cmd::kBlockEnd},
      {keys::Ctrl('Q'), keys::Letter('f'), Cmd::kFind},
      {keys::Ctrl('Q'), keys::Letter('B'), Cmd::kNone},
      {keys::Ctrl('K'), keys::kEnter, Cmd::kNone},  // Enter is ^M's character but not a letter
  };
  for (const auto& c : cases) {
    EXPECT_EQ(table.Lookup(c.prefix, c.second), static_cast<int>(c.expected))
        << std::hex << c.prefix << " " << c.second;
  }
}

TEST(CommandTable, UserCommandsAreNumberedAndKeptPerKey) {
  CommandTable table;
  table.Bind(keys::kF2, Cmd::kUp);
  const int f2 = table.AddUserCommand(keys::kF2);  // replaces the component's binding
  const int f3 = table.AddUserCommand(keys::kF3);
  EXPECT_EQ(f2, CommandTable::kFirstUserCommand);
  EXPECT_EQ(f3, CommandTable::kFirstUserCommand + 1);
  EXPECT_EQ(table.AddUserCommand(keys::kF2), f2);  // registering again changes nothing
  EXPECT_TRUE(table.IsUserCommand(table.Lookup(keys::kF3)));
  EXPECT_FALSE(table.IsUserCommand(static_cast<int>(Cmd::kFind)));
  EXPECT_EQ(table.Lookup(keys::kF2), f2);
}

struct IndicatorLog {
  std::vector<std::pair<bool, uint16_t>> calls;
  static void Record(void* self, bool pending, uint16_t prefix) {
    static_cast<IndicatorLog*>(self)->calls.push_back({pending, prefix});
  }
};

TEST(CommandTable, ReadsCommandsFromKeysAndClicks) {
  test::Headless h;
  Input input(h.machine);
  CommandTable table;
  table.Bind(keys::kUp, Cmd::kUp);
  table.Bind(keys::Ctrl('K'), keys::Letter('B'), Cmd::kBlockBegin);
  table.Bind(keys::kMouseLeft, Cmd::kClick);
  IndicatorLog log;
  table.SetPrefixIndicator(&IndicatorLog::Record, &log);

  h.Key(keys::Ctrl('K')).Key(keys::Letter('b')).Key(keys::kUp).Key(keys::kF9);
  auto r = table.Read(input);
  EXPECT_EQ(r.command, static_cast<int>(Cmd::kBlockBegin));
  EXPECT_EQ(r.prefix, keys::Ctrl('K'));
  ASSERT_EQ(log.calls.size(), 2u);
  EXPECT_TRUE(log.calls[0].first);
  EXPECT_FALSE(log.calls[1].first);
  EXPECT_EQ(table.Read(input).command, static_cast<int>(Cmd::kUp));
  r = table.Read(input);
  EXPECT_EQ(r.command, CommandTable::kNone);
  EXPECT_EQ(r.key, keys::kF9);

  // Clicks count only with the table's mouse support and the kit's mouse events both on.
  input.mouse().events = true;
  table.mouse_enabled = true;
  h.Click(7, 12).Key(keys::kUp, 20);  // keys waiting are read before presses
  r = table.Read(input);
  EXPECT_EQ(r.command, static_cast<int>(Cmd::kClick));
  EXPECT_EQ(input.click_row(), 7);
  EXPECT_EQ(input.click_col(), 12);
  EXPECT_EQ(table.Read(input).command, static_cast<int>(Cmd::kUp));

  table.mouse_enabled = false;
  h.Click(3, 3).Key(keys::kUp);
  EXPECT_EQ(table.Read(input).command, static_cast<int>(Cmd::kUp));
}

}  // namespace
}  // namespace vz::toolkit
