// Keys and mouse presses read as one stream of codes.
#include "toolkit/input.h"

#include <gtest/gtest.h>

#include "pc/keys.h"
#include "pc/mouse.h"
#include "support/headless.h"

namespace vz::toolkit {
namespace {

namespace keys = pc::keys;

TEST(Input, PressesReadAsButtonCodesWithTheirCell) {
  struct Case {
    uint8_t buttons;
    uint16_t code;
  } cases[] = {{pc::buttons::kLeft, keys::kMouseLeft},
               {pc::buttons::kRight, keys::kMouseRight},
               {pc::buttons::kBoth, keys::kMouseBoth}};
  for (const auto& c : cases) {
    test::Headless h;
    Input input(h.machine);
    input.mouse().events = true;
    h.Click(4, 30, c.buttons);
    EXPECT_TRUE(input.KeyOrButtonWaiting());
    EXPECT_TRUE(input.KeyOrButtonWaiting());  // asking consumes nothing
    EXPECT_EQ(input.ReadKeyOrButton(), c.code);
    EXPECT_EQ(input.click_row(), 4);
    EXPECT_EQ(input.click_col(), 30);
    EXPECT_TRUE(IsButtonCode(c.code));
    EXPECT_FALSE(input.KeyOrButtonWaiting());
  }
  EXPECT_FALSE(IsButtonCode(keys::kEnter));
}

TEST(Input, KeysComeFirstAndPressesWaitWhileMouseEventsAreOff) {
  test::Headless h;
  Input input(h.machine);
  h.Click(2, 2).Key(keys::kEnter);
  EXPECT_TRUE(input.KeyOrButtonWaiting());
  EXPECT_EQ(input.ReadKeyOrButton(), keys::kEnter);
  EXPECT_FALSE(input.KeyOrButtonWaiting());  // the press is not read with events off
  input.mouse().events = true;
  EXPECT_TRUE(input.KeyOrButtonWaiting());
  EXPECT_EQ(input.ReadKeyOrButton(), keys::kMouseLeft);
}

TEST(Input, WaitsForALaterKeyAndFailsWhenNoneComes) {
  test::Headless h;
  Input input(h.machine);
  input.mouse().events = true;
  h.Key(keys::kEsc, 50);
  EXPECT_FALSE(input.KeyOrButtonWaiting());
  EXPECT_EQ(input.ReadKeyOrButton(), keys::kEsc);
  EXPECT_GT(h.display.presents, 0);  // the screen was shown while waiting
  EXPECT_THROW(input.ReadKeyOrButton(), test::ScriptExhausted);
}

TEST(Input, FlushEmptiesKeysAndPresses) {
  test::Headless h;
  Input input(h.machine);
  input.mouse().events = true;
  h.Key(keys::kUp).Key(keys::kDown).Click(1, 1);
  EXPECT_TRUE(input.KeyOrButtonWaiting());
  input.Flush();
  EXPECT_FALSE(input.KeyOrButtonWaiting());
}

TEST(Input, AbsentMouseGivesNoPresses) {
  test::Headless h(pc::Adapter::kVga, /*mouse_present=*/false);
  Input input(h.machine);
  input.mouse().events = true;
  h.Click(1, 1);
  EXPECT_FALSE(input.KeyOrButtonWaiting());
}

}  // namespace
}  // namespace vz::toolkit
