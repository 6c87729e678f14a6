// The card session every MIDI tool opens the card through: nothing without a card, the error
// line when it does not open, UART mode with the tool's handler, and the card given back on
// every way out, a thrown error included.
#include "midi_tools/card_session.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "console/console.h"
#include "midi_driver/midi_driver.h"
#include "support/fake_midi_link.h"
#include "support/headless.h"
#include "support/scripted_card.h"

namespace vz::tools {
namespace {

class CardSessionTest : public ::testing::Test {
 protected:
  test::Headless h;
  console::Console console{h.machine};
  test::ScriptedCard card{h.machine};
  midi::MidiDriver driver{h.machine};
  ToolCard settings{true, 0x330, 2};
};

TEST_F(CardSessionTest, WithoutACardNothingIsTouched) {
  {
    CardSession session(console, driver, {false, 0x330, 2});
    EXPECT_FALSE(session.Open());
    EXPECT_FALSE(session.holds_card());
  }
  EXPECT_TRUE(card.commands.empty());
  EXPECT_EQ(h.Text(1, 1, 10), "          ");
}

TEST_F(CardSessionTest, ACardThatDoesNotOpenGetsTheErrorLine) {
  card.version.clear();  // no version byte: the open fails
  CardSession session(console, driver, settings);
  EXPECT_FALSE(session.Open());
  EXPECT_FALSE(driver.is_open());
  EXPECT_NE(h.Screen().find("ERROR OPENING MIDI...0330 2"), std::string::npos) << h.Screen();
}

TEST_F(CardSessionTest, UartModeWithTheToolsHandlerThenTheCardIsGivenBackInOrder) {
  for (const auto handler : {midi::ByteHandler::kBuffer, midi::ByteHandler::kIgnore}) {
    card.commands.clear();
    {
      CardSession session(console, driver, settings);
      ASSERT_TRUE(session.Open());
      session.StartUart(handler);
      EXPECT_EQ(driver.handler(), handler);
      EXPECT_EQ(card.commands.back(), 0x3F);
      card.Receive({0x90, 0x40});
      h.machine.SafePoint();  // the bytes come in
    }
    EXPECT_FALSE(driver.is_open());
    EXPECT_EQ(driver.handler(), midi::ByteHandler::kIgnore);
    EXPECT_EQ(driver.ring().count(), 0u);
    // The reset of the release, then the close's own reset.
    ASSERT_GE(card.commands.size(), 2u);
    EXPECT_EQ(card.commands[card.commands.size() - 2], 0xFF);
    EXPECT_EQ(card.commands.back(), 0xFF);
  }
}

TEST_F(CardSessionTest, AnErrorThrownMidToolStillGivesTheCardBack) {
  try {
    CardSession session(console, driver, settings);
    ASSERT_TRUE(session.Open());
    session.StartUart(midi::ByteHandler::kBuffer);
    throw std::runtime_error("write error");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(driver.is_open());
  EXPECT_EQ(driver.handler(), midi::ByteHandler::kIgnore);
}

TEST_F(CardSessionTest, ReleaseTwiceGivesTheCardBackOnce) {
  CardSession session(console, driver, settings);
  ASSERT_TRUE(session.Open());
  session.Release();
  const size_t commands = card.commands.size();
  session.Release();
  EXPECT_EQ(card.commands.size(), commands);
  EXPECT_FALSE(session.holds_card());
}

}  // namespace
}  // namespace vz::tools
