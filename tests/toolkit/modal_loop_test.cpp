// The kit's modal input loop: commands reach the component's step in order, prefixes show
// through the indicator, user commands end the run, unbound keys reach the step.
#include "toolkit/modal_loop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/keys.h"
#include "support/headless.h"

namespace vz::toolkit {
namespace {

namespace keys = pc::keys;

enum class Cmd : int { kNone, kLeft, kRight, kBlockBegin, kQuit, kClick };

// A tiny component: a counter moved by Left/Right, typed letters collected, ^K B remembered,
// Esc ends it.
class Counter : public ModalComponent {
 public:
  int position = 0;
  std::string typed;
  std::vector<int> seen;
  int refreshes = 0;
  void BeforeRead() override { ++refreshes; }
  LoopStep Apply(const CommandTable::Result& read) override {
    seen.push_back(read.command);
    switch (static_cast<Cmd>(read.command)) {
      case Cmd::kLeft:
        --position;
        break;
      case Cmd::kRight:
        ++position;
        break;
      case Cmd::kQuit:
        return LoopStep::kStop;
      case Cmd::kNone:
        if (read.prefix == 0 && keys::Char(read.key) >= 0x20)
          typed += static_cast<char>(keys::Char(read.key));
        break;
      default:
        break;
    }
    return LoopStep::kContinue;
  }
};

CommandTable MakeTable() {
  CommandTable table;
  table.Bind(keys::kLeft, Cmd::kLeft);
  table.Bind(keys::kRight, Cmd::kRight);
  table.Bind(keys::Ctrl('K'), keys::Letter('B'), Cmd::kBlockBegin);
  table.Bind(keys::kEsc, Cmd::kQuit);
  table.Bind(keys::kMouseLeft, Cmd::kClick);
  return table;
}

TEST(ModalLoop, AppliesCommandsUntilTheComponentStops) {
  test::Headless h;
  Input input(h.machine);
  CommandTable table = MakeTable();
  std::vector<std::pair<bool, uint16_t>> indicator;
  table.SetPrefixIndicator(
      [](void* log, bool pending, uint16_t prefix) {
        static_cast<std::vector<std::pair<bool, uint16_t>>*>(log)->push_back({pending, prefix});
      },
      &indicator);
  h.Key(keys::kRight).Key(keys::kRight).Type("ab").Key(keys::kLeft);
  h.Key(keys::Ctrl('K')).Key(keys::Ctrl('B')).Key(keys::Ctrl('K')).Key(keys::Letter('z'));
  h.Key(keys::kEsc);
  Counter counter;
  ModalLoop loop(input, table);
  const auto last = loop.Run(counter);
  EXPECT_EQ(last.command, static_cast<int>(Cmd::kQuit));
  EXPECT_EQ(last.key, keys::kEsc);
  EXPECT_EQ(counter.position, 1);
  EXPECT_EQ(counter.typed, "ab");  // the z after an unknown prefix pair is no typed text
  const std::vector<int> expected = {2, 2, 0, 0, 1, 3, 0, 4};
  EXPECT_EQ(counter.seen, expected);
  EXPECT_EQ(counter.refreshes, 8);
  ASSERT_EQ(indicator.size(), 4u);
  EXPECT_TRUE(indicator[0].first);
  EXPECT_FALSE(indicator[1].first);
  EXPECT_EQ(indicator[2].second, keys::Ctrl('K'));
  EXPECT_TRUE(h.input.Exhausted());
}

TEST(ModalLoop, UserCommandsEndTheRunUnlessTheComponentTakesThem) {
  test::Headless h;
  Input input(h.machine);
  CommandTable table = MakeTable();
  const int f2 = table.AddUserCommand(keys::kF2);
  h.Key(keys::kRight).Key(keys::kF2);
  Counter counter;
  ModalLoop loop(input, table);
  EXPECT_EQ(loop.Run(counter).command, f2);
  EXPECT_TRUE(loop.EndedByUserCommand());
  EXPECT_EQ(counter.position, 1);
  EXPECT_EQ(counter.seen.size(), 1u);  // the user command never reached the step

  h.Key(keys::kF2).Key(keys::kEsc);
  ModalLoop taking(input, table, ModalLoopOptions{.stop_on_user_command = false});
  EXPECT_EQ(taking.Run(counter).command, static_cast<int>(Cmd::kQuit));
  EXPECT_FALSE(taking.EndedByUserCommand());
  EXPECT_EQ(counter.seen[1], f2);
}

TEST(ModalLoop, StepFunctionsAndMousePresses) {
  test::Headless h;
  Input input(h.machine);
  input.mouse().events = true;
  CommandTable table = MakeTable();
  table.mouse_enabled = true;
  h.Click(5, 9).Key(keys::kLeft, 20);
  int clicks = 0;
  int row = 0, col = 0;
  ModalLoop loop(input, table);
  const auto last = loop.Run([&](const CommandTable::Result& read) {
    if (read.command == static_cast<int>(Cmd::kClick)) {
      ++clicks;
      row = input.click_row();
      col = input.click_col();
      return LoopStep::kContinue;
    }
    return LoopStep::kStop;
  });
  EXPECT_EQ(last.command, static_cast<int>(Cmd::kLeft));
  EXPECT_EQ(loop.last().key, keys::kLeft);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(row, 5);
  EXPECT_EQ(col, 9);
}

}  // namespace
}  // namespace vz::toolkit
