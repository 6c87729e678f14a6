#include <gtest/gtest.h>

#include "pc/keys.h"
#include "support/headless.h"

namespace vz::pc {
namespace {

TEST(Video, TallModeDependsOnAdapter) {
  struct Case {
    Adapter adapter;
    bool accepted;
    int rows;
  } cases[] = {{Adapter::kVga, true, 50},
               {Adapter::kEga, true, 43},
               {Adapter::kCga, false, 25},
               {Adapter::kMono, false, 25}};
  for (const auto& c : cases) {
    Video video(c.adapter);
    EXPECT_EQ(video.SetFont8x8(true), c.accepted);
    EXPECT_EQ(video.rows(), c.rows);
    EXPECT_EQ(video.cells().size(), static_cast<size_t>(c.rows * 80));
  }
}

TEST(Video, ShrinkingAdapterLeavesTallMode) {
  Video video(Adapter::kVga);
  ASSERT_TRUE(video.SetFont8x8(true));
  video.SetAdapter(Adapter::kEga);
  EXPECT_EQ(video.rows(), 43);
  video.SetAdapter(Adapter::kCga);
  EXPECT_FALSE(video.font8x8());
  EXPECT_EQ(video.rows(), 25);
}

TEST(Keyboard, HoldsFifteenKeysOldestFirst) {
  Keyboard kb;
  for (uint16_t k = 1; k <= 16; ++k) EXPECT_EQ(kb.Push(k), k <= 15);
  EXPECT_EQ(kb.Pop(), 1);
  EXPECT_EQ(kb.Peek(), 2);
}

TEST(Keys, LettersAndControls) {
  EXPECT_EQ(keys::Letter('y'), 0x1579);
  EXPECT_EQ(keys::Letter('Y'), 0x1559);
  EXPECT_EQ(keys::Ctrl('k'), 0x250B);
  EXPECT_EQ(keys::Alt('x'), keys::kAltX);
  EXPECT_EQ(keys::Alt('h'), keys::kAltH);
  EXPECT_EQ(keys::ForChar(':'), 0x273A);
  EXPECT_EQ(keys::ForChar('\\'), 0x2B5C);
}

TEST(Mouse, ShowHideCounterAndPresses) {
  Mouse mouse;
  mouse.SetPresent(true);
  mouse.Reset(25, 80);
  EXPECT_FALSE(mouse.visible());
  mouse.Show();
  EXPECT_TRUE(mouse.visible());
  mouse.Show();  // never above zero
  mouse.Hide();
  EXPECT_FALSE(mouse.visible());
  mouse.Show();
  EXPECT_TRUE(mouse.visible());

  mouse.SetButtons(buttons::kLeft);
  mouse.SetButtons(buttons::kBoth);  // right pressed while left held: both
  mouse.SetButtons(0);
  ASSERT_TRUE(mouse.PressWaiting());
  EXPECT_EQ(mouse.TakePress(), buttons::kLeft);
  EXPECT_EQ(mouse.TakePress(), buttons::kBoth);
  EXPECT_FALSE(mouse.PressWaiting());

  mouse.SetRange(0, 9, 0, 79);
  mouse.MoveTo(30, 100);
  EXPECT_EQ(mouse.row(), 9);
  EXPECT_EQ(mouse.col(), 79);
}

TEST(Mouse, TextPointerMasks) {
  Mouse mouse;
  mouse.SetTextPointer(0x0000, 0x8C0E);
  EXPECT_EQ(mouse.PointerCell(0x1F41), 0x8C0E);
}

TEST(Machine, ReadKeyFailsWhenScriptRunsOutAndDelayUsesClock) {
  test::Headless h;
  h.Key(keys::kEnter);
  EXPECT_EQ(h.machine.ReadKey(), keys::kEnter);
  EXPECT_THROW(h.machine.ReadKey(), test::ScriptExhausted);
  const uint64_t before = h.machine.NowUs();
  h.machine.DelayMs(1000);
  EXPECT_EQ(h.machine.NowUs() - before, 1'000'000u);
}

TEST(Machine, KeyWaitingNeverConsumes) {
  test::Headless h;
  h.Key(keys::kF1);
  EXPECT_TRUE(h.machine.KeyWaiting());
  EXPECT_TRUE(h.machine.KeyWaiting());
  EXPECT_EQ(h.machine.ReadKey(), keys::kF1);
  EXPECT_FALSE(h.machine.KeyWaiting());
}

TEST(Machine, TimedKeyArrivesAfterItsDelay) {
  test::Headless h;
  h.Key(keys::kEsc, 500);
  EXPECT_FALSE(h.machine.KeyWaiting());
  h.machine.DelayMs(500);
  EXPECT_TRUE(h.machine.KeyWaiting());
}

TEST(Mouse, KeepsWhereThePressTakenLastCameUp) {
  Mouse mouse;
  mouse.SetPresent(true);
  mouse.Reset(25, 80);
  mouse.MoveTo(2, 3);
  mouse.SetButtons(buttons::kLeft);
  mouse.MoveTo(4, 9);
  mouse.SetButtons(buttons::kBoth);  // right joins: a second press, both still held
  mouse.MoveTo(6, 1);
  ASSERT_EQ(mouse.TakePress(), buttons::kLeft);
  EXPECT_FALSE(mouse.press_released());
  mouse.SetButtons(buttons::kLeft);  // right up, left held: not over yet
  EXPECT_FALSE(mouse.press_released());
  mouse.MoveTo(7, 7);
  mouse.SetButtons(0);
  EXPECT_TRUE(mouse.press_released());
  EXPECT_EQ(mouse.release_row(), 7);
  EXPECT_EQ(mouse.release_col(), 7);
  ASSERT_EQ(mouse.TakePress(), buttons::kBoth);  // queued before the release: ended there too
  EXPECT_EQ(mouse.press_row(), 4);
  EXPECT_TRUE(mouse.press_released());
  EXPECT_EQ(mouse.release_row(), 7);
  mouse.MoveTo(1, 1);
  mouse.SetButtons(buttons::kLeft);
  mouse.MoveTo(1, 2);
  mouse.SetButtons(0);
  mouse.MoveTo(3, 3);
  mouse.SetButtons(buttons::kLeft);  // a second click still held when the first is read
  ASSERT_EQ(mouse.TakePress(), buttons::kLeft);
  EXPECT_TRUE(mouse.press_released());
  EXPECT_EQ(mouse.release_col(), 2);
  ASSERT_EQ(mouse.TakePress(), buttons::kLeft);
  EXPECT_FALSE(mouse.press_released());
}

}  // namespace
}  // namespace vz::pc
